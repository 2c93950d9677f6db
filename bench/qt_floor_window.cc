// The toolkit's own floor for window_startup_bench: a minimal Qt Widgets program showing one
// window with the same kinds of widgets as the installer's (a column of labels, a title, labels,
// two line edits, one of them for a password, a link-like label and three push buttons), which
// prints "painted" once its first line edit has been drawn, and ends.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Floor");
  auto* steps = new QVBoxLayout;
  for (const char* step : {"One", "Two", "Three"}) steps->addWidget(new QLabel(step));
  auto* grid = new QGridLayout;
  auto* login = new QLineEdit;
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel("Login:"), 0, 0);
  grid->addWidget(login, 0, 1);
  grid->addWidget(new QLabel("Password:"), 1, 0);
  grid->addWidget(password, 1, 1);
  grid->addWidget(new QLabel("Status"), 2, 0, 1, 2);
  grid->addWidget(new QLabel("A link"), 3, 0);
  grid->addWidget(new QPushButton("i"), 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(new QPushButton("Back"));
  buttons->addWidget(new QPushButton("Next"));
  auto* column = new QVBoxLayout;
  column->addWidget(new QLabel("Title"));
  column->addLayout(grid);
  column->addLayout(buttons);
  auto* root = new QHBoxLayout(&window);
  root->addLayout(steps);
  root->addLayout(column, 1);
  bench::FirstPaint painted(*login);
  window.show();
  return QApplication::exec();
}
