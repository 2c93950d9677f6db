// The window while a press of its buttons runs: the pane's exit check may hold the main thread
// for as long as its exchange with the service lasts.
//
// While a hold lives, Qt may run only through pump(), which paints and answers the window system
// (exposures, resizes, the window manager's pings) and delivers no user input: keys, clicks and
// the like are dropped, except that Ctrl+Q or closing the window note that the user quit. What
// arrived meanwhile is dropped when the press ends, so that nothing typed during the wait acts on a
// step the user has not seen yet. A busy cursor shows over the window.
#pragma once

#include <QObject>
#include <QWidget>

namespace host::desktop {

class InputHold final : public QObject {
 public:
  explicit InputHold(QWidget& window);
  ~InputHold() override;
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  // Paints what changed and answers the window system; false once the user has quit.
  bool pump();
  // Paints the window now, laid out as it is to be seen, before the main thread is held.
  void paintNow();
  // Takes what arrived during the wait from the queue, dropping the user's input; to be called
  // once the press has ended.
  void dropWhatCameMeanwhile();

  void noteQuit() { quit_ = true; }
  bool quitNoted() const { return quit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool quit_ = false;
};

}  // namespace host::desktop
