#include "host/desktop/accessibility.h"

#include <QAccessibleWidget>
#include <QLineEdit>

#include "host/desktop/link_label.h"

namespace host::desktop {
namespace {

constexpr const char* kSecretProperty = "holdsSecret";

class LinkLabelAccessible final : public QAccessibleWidget {
 public:
  explicit LinkLabelAccessible(LinkLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QAccessible::Role role() const override {
    return label()->isLink() ? QAccessible::Link : QAccessible::StaticText;
  }
  QAccessible::State state() const override {
    auto state = QAccessibleWidget::state();
    state.linked = label()->isLink();
    return state;
  }
  QString text(QAccessible::Text kind) const override {
    const auto own = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && own.isEmpty()) return label()->text();
    return own;
  }
  QStringList actionNames() const override {
    return label()->isLink() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && label()->isLink()) label()->activate();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  LinkLabel* label() const { return static_cast<LinkLabel*>(widget()); }
};

class SecretEntryAccessible final : public QAccessibleWidget {
 public:
  explicit SecretEntryAccessible(QLineEdit* entry)
      : QAccessibleWidget(entry, QAccessible::EditableText) {}

  QAccessible::State state() const override {
    auto state = QAccessibleWidget::state();
    state.editable = true;
    state.passwordEdit = true;
    state.focusable = true;
    return state;
  }
  // The name and description only: no value, and no text interface.
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Value ? QString() : QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* windowInterfaces(const QString& className, QObject* object) {
  if (className == QLatin1String("QLabel")) {
    if (auto* label = dynamic_cast<LinkLabel*>(object)) return new LinkLabelAccessible(label);
  }
  if (className == QLatin1String("QLineEdit") && object->property(kSecretProperty).toBool()) {
    return new SecretEntryAccessible(static_cast<QLineEdit*>(object));
  }
  return nullptr;
}

}  // namespace

void installAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(windowInterfaces);
    return true;
  }();
  (void)installed;
}

void markSecret(QLineEdit& entry) { entry.setProperty(kSecretProperty, true); }

}  // namespace host::desktop
