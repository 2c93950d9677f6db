#include "host/terminal/run_installer_window.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "host/app/fallback_workspace.h"
#include "host/app/installer.h"
#include "host/app/summary_text.h"
#include "host/app/translation.h"
#include "host/terminal/finalcut.h"
#include "host/terminal/installer_window.h"
#include "host/terminal/notice_dialog.h"
#include "host/terminal/quit_signals.h"
#include "host/terminal/terminal_application.h"
#include "host/terminal/utf8_locale.h"

namespace host::terminal {
namespace {

std::string capability(const char* value) { return value != nullptr ? value : ""; }

// What undoes the toolkit's changes to the terminal, for a quit signal that cannot wait for it.
std::string terminalResetSequence() {
  using finalcut::FTermcap;
  using finalcut::Termcap;
  return capability(TCAP(t_exit_attribute_mode)) + capability(TCAP(t_orig_pair)) +
         // Every mouse-reporting mode the toolkit may have switched on.
         "\033[?1006l\033[?1015l\033[?1003l\033[?1002l\033[?1000l" +
         capability(TCAP(t_cursor_normal)) + capability(TCAP(t_keypad_local)) +
         capability(TCAP(t_exit_ca_mode));
}

int error(const std::string& message, int status) {
  std::cerr << "installer-host: " << message << '\n';
  return status;
}

}  // namespace

int runInstallerWindow(const std::filesystem::path& bundle, WatchedWorkspace& workspace,
                       WindowRunHooks hooks) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return error(host::translated("the installer window needs a terminal on standard input and "
                                  "output; use --script to drive the installer from a program"),
                 2);
  }
  NoticePresenter notices;
  FallbackWorkspace shownWorkspace(workspace, notices);
  // Ended before the process ends, on every way out but a signal during an exchange: the pane
  // then waits for the keychain runs it started.
  auto installer = std::make_unique<Installer>(shownWorkspace, notices);
  installer->setLog(std::move(hooks.log));
  installer->setUserLogPath(hooks.userLogPath);
  try {
    installer->loadPane(bundle);
  } catch (const std::exception& failure) {
    return error(failure.what(), 1);
  }
  termios original{};
  if (tcgetattr(STDIN_FILENO, &original) != 0) {
    return error(host::translated("cannot read the terminal's settings"), 1);
  }

  int status = 0;
  {
    Utf8LocaleForSetup locale;
    // The user's palette stays as it is: a process killed outright could not put it back.
    finalcut::FStartOptions::getInstance().color_change = false;
    std::string programName = "installer-host";
    char* arguments[] = {programName.data(), nullptr};
    TerminalApplication application(1, arguments, *installer);
    // The help page's opener is never waited for: the address is shown once it has failed.
    application.setIdleWork([&workspace, &shownWorkspace] {
      for (const auto& url : workspace.endedInFailure()) shownWorkspace.showUnopened(url);
    });
    application.initTerminal();
    locale.restoreEnvironment();
    if (finalcut::FApplication::isQuit()) return 1;  // the toolkit says why as it ends
    QuitSignals::install(terminalResetSequence(), original);

    InstallerWindow window(&application, *installer);
    finalcut::FWidget::setMainWidget(&window);
    installer->setWhileBlocked([&window] { return window.whileBlocked(); });
    window.show();
    if (hooks.shown) hooks.shown();
    status = application.exec();
    installer->setWhileBlocked({});
  }
  // The pane waits for its last keychain run as it goes, and reports how the write ended.
  installer->unloadPane();
  if (status == kExitVerifiedAndStored)
    status = exitStatusFromSummary(installer->credentialWrite());
  installer.reset();
  QuitSignals::raisePending();
  return status;
}

}  // namespace host::terminal
