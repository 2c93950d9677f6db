#include "host/desktop/run_installer_window.h"

#include <QApplication>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/app/installer.h"
#include "host/app/summary_text.h"
#include "host/desktop/desktop_workspace.h"
#include "host/desktop/drawn_icons.h"
#include "host/desktop/installer_window.h"
#include "host/desktop/notice_dialog.h"
#include "host/desktop/quit_signals.h"

namespace host::desktop {

int runInstallerWindow(const std::filesystem::path& bundle, const DisplayChoice& display,
                       WindowRunHooks hooks) {
  std::vector<std::string> words = {"installer-host"};
  if (!display.platform.empty()) {
    words.push_back("-platform");
    words.push_back(display.platform);
  }
  std::vector<char*> arguments;
  for (auto& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  int count = int(words.size());
  QApplication application(count, arguments.data());
  QApplication::setApplicationDisplayName(QString::fromUtf8(Installer::installerTitle()));
  // The desktop entry's name: docks tie the window to its launcher by it (the Wayland app id,
  // and StartupWMClass in the entry for X11's window class).
  QGuiApplication::setDesktopFileName(QStringLiteral("brelm-printers-installer"));
  QApplication::setWindowIcon(installerIcon());

  int status = 1;
  int signalNumber = 0;
  {
    DesktopWorkspace workspace;
    NoticePresenter notices;
    // The installer, and the pane with it, goes before the process ends.
    Installer installer(workspace, notices);
    installer.setLog(std::move(hooks.log));
    installer.setUserLogPath(hooks.userLogPath);
    try {
      installer.loadPane(bundle);
    } catch (const std::exception& failure) {
      std::cerr << "installer-host: " << failure.what() << '\n';
      return 1;
    }
    {
      InstallerWindow window(installer);
      notices.setWindow(&window);
      // The opener ends after the pane heard that the page was handed over: the log learns it
      // here.
      workspace.setFailureHandler([&window, &installer](const std::string& url) {
        installer.log("help page: the desktop's opener could not open " + url +
                      "; its address is shown instead");
        window.showUnopenedAddress(url);
      });
      window.setEndHandler([](int ended) { QCoreApplication::exit(ended); });
      QuitSignals quitSignals([&window](int number) { window.endBySignal(number); });
      window.show();
      if (hooks.shown) hooks.shown();
      status = QApplication::exec();
      signalNumber = quitSignals.received();
      notices.setWindow(nullptr);
      workspace.setFailureHandler({});
    }
    // The pane waits for its last keychain run as it goes, and reports how the write ended.
    installer.unloadPane();
    if (status == kExitVerifiedAndStored)
      status = exitStatusFromSummary(installer.credentialWrite());
  }
  // The signals' earlier handling is back (the log's closing line, then the default action).
  if (signalNumber != 0) raise(signalNumber);
  return status;
}

}  // namespace host::desktop
