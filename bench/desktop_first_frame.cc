// The installer's graphical window from the start of its process to the pane's first painted
// frame, for window_startup_bench: the host's own steps (Qt, the bundle loaded, the window built,
// Continue pressed at once, as by a person who presses Enter as soon as the window shows), then
// "painted" on standard output once the pane's login field has been drawn, and the end.
#include <QApplication>

#include "bench/first_paint.h"
#include "host/app/installer.h"
#include "host/desktop/desktop_workspace.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/notice_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  host::desktop::DesktopWorkspace workspace;
  host::desktop::NoticePresenter notices;
  host::Installer installer(workspace, notices);
  installer.loadPane(PANE_BUNDLE);
  host::desktop::InstallerWindow window(installer);
  notices.setWindow(&window);
  window.continueButton().click();
  bench::FirstPaint painted(*window.paneWidgets().widgetFor("login"));
  window.show();
  return QApplication::exec();
}
