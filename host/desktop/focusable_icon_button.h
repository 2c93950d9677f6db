// Lets the keyboard reach a button Qt puts inside an entry for one of its actions (the password's
// show-password toggle): Qt gives such a button no focus and draws no focus on it, so it could be
// used with the pointer alone. Made reachable by Tab, it shows the style's focus frame while it
// has the focus, and Space presses it as any button.
#pragma once

#include <QAbstractButton>
#include <QObject>

namespace host::desktop {

class FocusableIconButton final : public QObject {
 public:
  explicit FocusableIconButton(QAbstractButton& button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractButton& button_;
};

}  // namespace host::desktop
