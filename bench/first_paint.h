// For the window programs of window_startup_bench: prints "painted" on standard output once the
// widget has been drawn for the first time, and ends the program.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace bench {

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

}  // namespace bench
