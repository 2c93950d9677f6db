// The window while a press of its buttons runs: the pane's exit check may hold the main thread
// for as long as its exchange with the service lasts.
//
// While a hold lives, Qt may run only through pump(), which paints and answers the window system
// (exposures, resizes, the window manager's pings) and delivers no user input: keys, clicks and
// the like are dropped, except that Ctrl+Q or closing the window note that the user quit, and
// that Escape or a click of the window's Cancel ask whether to quit (askToQuitOn): the question
// takes input while it is open, the window underneath still none. What
// arrived meanwhile is dropped when the press ends, so that nothing typed during the wait acts on a
// step the user has not seen yet. A busy cursor shows over the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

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
  // Takes what arrived during the wait from the queue, dropping the user's input and a question
  // not asked yet; to be called once the press has ended.
  void dropWhatCameMeanwhile();

  // Escape, or a click of `cancel`, calls `ask` from the event loop a moment later, while the
  // hold lives; input for the windows `ask` opens passes while it runs.
  void askToQuitOn(QWidget& cancel, std::function<void()> ask);
  // Calls that `ask` now (Cancel pressed by other means, such as a screen reader), unless it
  // runs already.
  void askToQuitNow();

  void noteQuit() { quit_ = true; }
  bool quitNoted() const { return quit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool asksToQuit(QObject* watched, const QEvent* event) const;
  bool forTheQuestion(QObject* watched) const;
  void closeTheQuestion() const;

  QWidget& window_;
  bool quit_ = false;
  QWidget* cancel_ = nullptr;
  std::function<void()> ask_;
  bool asking_ = false;
  bool questionQueued_ = false;
  bool pressEnded_ = false;
};

}  // namespace host::desktop
