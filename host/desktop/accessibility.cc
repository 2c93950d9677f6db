#include "host/desktop/accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

#include "host/desktop/link_label.h"

namespace host::desktop {
namespace {

constexpr const char* kSecretProperty = "holdsSecret";
constexpr const char* kStatusProperty = "isStatusLine";
constexpr const char* kDecorationProperty = "onlyDraws";
constexpr const char* kRoleProperty = "accessibleRole";

// Role, state and actions ask isLink() on each call, so a label that becomes a link after this
// interface was made is still reported correctly.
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
    // An accessible name set on the widget wins; without one the visible text serves as the name.
    if (kind == QAccessible::Name && own.isEmpty()) return label()->text();
    return own;
  }
  QStringList actionNames() const override {
    return label()->isLink() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    // Checks isLink() again, because the label may have changed since the client listed its
    // actions.
    if (name == pressAction() && label()->isLink()) label()->activate();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  LinkLabel* label() const { return static_cast<LinkLabel*>(widget()); }
};

// Built on the plain widget interface instead of Qt's line edit one, so that no text interface
// exists whatever the echo mode. The plain one knows nothing of editing, hence the states set by
// hand.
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

// Plain text, read only: the text interface's reading side, no selection and no caret.
class StatusLineAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit StatusLineAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: the caller gets a void pointer, which must point at the text interface's
    // part of this object, not at its start.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override { return QAccessibleWidget::text(kind); }

  QString text(int startOffset, int endOffset) const override {
    // The end offset is exclusive: 2 and 5 give the three characters from index 2.
    return shown().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(shown().size()); }
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // Reports the whole text as a single run without attributes.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  QString shown() const { return static_cast<QLabel*>(widget())->text(); }
};

// Only the accessible state says invisible; the widget is still painted.
class DecorationAccessible final : public QAccessibleWidget {
 public:
  explicit DecorationAccessible(QWidget* widget) : QAccessibleWidget(widget) {}
  QAccessible::State state() const override {
    auto state = QAccessibleWidget::state();
    state.invisible = true;
    return state;
  }
};

QAccessibleInterface* windowInterfaces(const QString& className, QObject* object) {
  if (object->property(kDecorationProperty).toBool() && object->isWidgetType()) {
    return new DecorationAccessible(static_cast<QWidget*>(object));
  }
  if (const auto role = object->property(kRoleProperty); role.isValid() && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
  }
  if (className == QLatin1String("QLabel")) {
    // The status line never becomes a link: the pane gives it no click recognizer.
    if (object->property(kStatusProperty).toBool()) {
      return new StatusLineAccessible(static_cast<QLabel*>(object));
    }
    if (auto* label = dynamic_cast<LinkLabel*>(object)) return new LinkLabelAccessible(label);
  }
  if (className == QLatin1String("QLineEdit") && object->property(kSecretProperty).toBool()) {
    return new SecretEntryAccessible(static_cast<QLineEdit*>(object));
  }
  return nullptr;
}

}  // namespace

void installAccessibleInterfaces() {
  // The initializer of a static runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(windowInterfaces);
    return true;
  }();
  (void)installed;
}

void markSecret(QLineEdit& entry) { entry.setProperty(kSecretProperty, true); }

void markStatusLine(QLabel& label) { label.setProperty(kStatusProperty, true); }

// Call it after the label has its new text. The event replaces everything from offset 0: going
// from "Ready" to "Done" reports "Ready" removed and "Done" inserted.
void announceStatusChange(QLabel& label, const QString& before) {
  QAccessibleTextUpdateEvent changed(&label, 0, before, label.text());
  QAccessible::updateAccessibility(&changed);
}

void markDecoration(QWidget& widget) { widget.setProperty(kDecorationProperty, true); }

void markMainWindow(QWidget& window) {
  window.setProperty(kRoleProperty, int(QAccessible::Window));
}

void markPanel(QWidget& part) { part.setProperty(kRoleProperty, int(QAccessible::Grouping)); }

}  // namespace host::desktop
