// The installer's graphical window from the start of its process to the pane's first painted
// frame, for window_startup_bench: the host's own steps (Qt, the bundle loaded, the window built,
// Continue pressed at once, as by a person who presses Enter as soon as the window shows), then
// "painted" on standard output once the pane's login field has been drawn, and the end.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "host/app/installer.h"
#include "host/desktop/desktop_workspace.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/notice_dialog.h"

namespace {

// Says so on the first paint of the widget, and ends the program.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);  // quit() would first ask the windows to close
      });
    }
    return false;
  }

 private:
  QWidget& widget_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  host::desktop::DesktopWorkspace workspace;
  host::desktop::NoticePresenter notices;
  host::Installer installer(workspace, notices);
  installer.loadPane(PANE_BUNDLE);
  host::desktop::InstallerWindow window(installer);
  notices.setWindow(&window);
  window.continueButton().click();
  FirstPaint painted(*window.paneWidgets().widgetFor("login"));
  window.show();
  return QApplication::exec();
}
