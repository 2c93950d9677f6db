// The signals that end the installer's window: SIGTERM, SIGINT and SIGHUP.
//
// The handler only writes the signal's number to a pipe; Qt's event loop reads it and hands it
// to the window, which closes as on any other way out. Once the program has put everything
// away (the pane destroyed), raiseReceived() ends the process as killed by that signal.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace host::desktop {

class QuitSignals final {
 public:
  // `onSignal` runs on the main thread, from Qt's event loop, with the signal's number.
  explicit QuitSignals(std::function<void(int)> onSignal);
  // Puts back what the signals did before: the default action, or the program's own handler.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The first signal received, or 0.
  int received() const { return received_; }
  // Ends the process by the signal received, through what it did before (in the end its default
  // action); returns without one.
  void raiseReceived() const;

 private:
  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int received_ = 0;
};

}  // namespace host::desktop
