// Keeps a password entry's text in the window while the user shows it. In password mode Qt gives
// no copy, cut, drag or selection of the text; shown, Qt would give all four. The guard swallows
// the copy and cut keys, takes the X11 primary selection back at once should the entry have set
// it, and Qt's drag stays off; the context menu is off in both modes.
#pragma once

#include <QLineEdit>
#include <QObject>

namespace host::desktop {

class ShownSecretGuard final : public QObject {
 public:
  explicit ShownSecretGuard(QLineEdit& entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit& entry_;
};

}  // namespace host::desktop
