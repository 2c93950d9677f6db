// The terminal toolkit's own floor for terminal_window_bench: a minimal FINAL CUT program showing
// one dialog with the same kinds of widgets as the installer's window in the terminal (labels,
// two line edits, one of them for a password, and three buttons), which runs until it is ended.
#include "host/terminal/finalcut.h"

int main(int argc, char** argv) {
  finalcut::FApplication application(argc, argv);
  finalcut::FDialog dialog(&application);
  dialog.setText("Floor");
  dialog.setGeometry(finalcut::FPoint{1, 1}, finalcut::FSize{80, 20});
  finalcut::FLabel steps("One\nTwo\nThree", &dialog);
  steps.setGeometry(finalcut::FPoint{2, 2}, finalcut::FSize{10, 3});
  finalcut::FLabel title("Title", &dialog);
  title.setGeometry(finalcut::FPoint{20, 2}, finalcut::FSize{20, 1});
  finalcut::FLineEdit login(&dialog);
  login.setLabelText("Login");
  login.setGeometry(finalcut::FPoint{32, 4}, finalcut::FSize{30, 1});
  finalcut::FLineEdit password(&dialog);
  password.setLabelText("Password");
  password.setInputType(finalcut::FLineEdit::InputType::Password);
  password.setGeometry(finalcut::FPoint{32, 6}, finalcut::FSize{30, 1});
  finalcut::FLabel status("Status", &dialog);
  status.setGeometry(finalcut::FPoint{20, 8}, finalcut::FSize{40, 1});
  finalcut::FButton info("i", &dialog);
  info.setGeometry(finalcut::FPoint{20, 10}, finalcut::FSize{5, 1});
  finalcut::FButton back("Back", &dialog);
  back.setGeometry(finalcut::FPoint{50, 16}, finalcut::FSize{10, 1});
  finalcut::FButton next("Next", &dialog);
  next.setGeometry(finalcut::FPoint{62, 16}, finalcut::FSize{10, 1});
  finalcut::FWidget::setMainWidget(&dialog);
  dialog.show();
  return application.exec();
}
