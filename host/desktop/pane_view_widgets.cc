#include "host/desktop/pane_view_widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QValidator>
#include <algorithm>
#include <set>

#include "host/app/translation.h"
#include "host/desktop/accessibility.h"
#include "host/desktop/caps_lock.h"
#include "host/desktop/drawn_icons.h"
#include "host/desktop/focusable_icon_button.h"
#include "host/desktop/held_press.h"
#include "host/desktop/modified_key_guard.h"
#include "host/desktop/qt_text.h"
#include "host/desktop/shown_secret_guard.h"

namespace host::desktop {
namespace {

const TextField& asField(const Control& control) { return static_cast<const TextField&>(control); }

// What the input method is told of the password, shown or not: a predicting or learning input
// method is to keep nothing of it.
constexpr Qt::InputMethodHints kSecretHints =
    Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

// Takes the NUL characters out of what is typed or pasted: no entry holds one.
class NoNulValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    const auto before = input.left(position).count(QChar(0));
    input.remove(QChar(0));
    position -= int(before);
    return Acceptable;
  }
};

// Shows the warning while the entry has the focus and Caps Lock is on: asked as the entry takes
// the focus and after each key it gets (Caps Lock's own among them).
class CapsLockWatch final : public QObject {
 public:
  CapsLockWatch(QLineEdit& entry, QLabel& warning) : QObject(&entry), warning_(warning) {
    entry.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::WindowActivate:
        warning_.setVisible(static_cast<QWidget*>(watched)->hasFocus() && capsLockOn() == true);
        break;
      case QEvent::FocusOut:
        warning_.hide();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QLabel& warning_;
};

bool isInformationButton(const Button& button) { return button.title() == "i"; }

QString captionName(const QString& caption) {
  auto name = caption.trimmed();
  if (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name;
}

}  // namespace

PaneViewWidgets::PaneViewWidgets(QWidget& container, View& view, Hooks hooks)
    : hooks_(std::move(hooks)) {
  int viewWidth = 0;
  for (const auto& control : view.controls()) {
    viewWidth = std::max(viewWidth, control->frame().x + control->frame().width);
    if (auto* button = dynamic_cast<Button*>(control.get())) {
      bindButton(*button);
    } else if (auto* field = dynamic_cast<TextField*>(control.get())) {
      if (!field->isEditable()) {
        bindLabel(*field);
      } else {
        bindEntry(*field, dynamic_cast<SecureTextField*>(field) != nullptr);
      }
    }
  }
  nameEntriesByTheirCaptions();
  layOut(container, viewWidth);
}

PaneViewWidgets::~PaneViewWidgets() {
  for (const auto& bound : bound_) bound.control->setDisplayObserver({});
}

void PaneViewWidgets::bindEntry(TextField& field, bool secure) {
  auto* edit = new QLineEdit;
  // Before anything that would have Qt make its interface for screen readers, which it keeps.
  if (secure) markSecret(*edit);
  edit->setValidator(new NoNulValidator(edit));
  new ModifiedKeyGuard(*edit);
  if (secure) {
    // No characters shown; Qt then offers no copy, cut or drag of the text, and gives
    // accessibility clients no text of it.
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(kSecretHints);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    addShowPasswordToggle(*edit);
    secureEntry_ = edit;
  }
  edit->setText(fromUtf8(field.stringValue()));
  // textEdited comes once for each edit of the user's (a key, a deletion, a paste, a cut, an
  // undo) and never for text the program sets. Each is one change, also when it leaves the text
  // as it was (all of it selected and the same character typed). An edit the field refuses (the
  // user's input is held) is taken back, so that the entry shows what the pane reads.
  const auto userEdited = [this, &field, edit](const QString& text) {
    if (!field.userReplaceText(toUtf8(text))) edit->setText(fromUtf8(field.stringValue()));
    hooks_.userActed();
  };
  QObject::connect(edit, &QLineEdit::textEdited, edit, userEdited);
  // An accessibility client edits the entry as the program does, with no textEdited. Each text
  // change comes after the textEdited of its edit, if any, and the program only ever shows what
  // the field holds: so a new text the field does not hold yet is such an edit.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [&field, userEdited](const QString& text) {
    if (toUtf8(text) != field.stringValue()) userEdited(text);
  });
  field.setDisplayObserver([this, edit](const Control& control) {
    const auto text = fromUtf8(asField(control).stringValue());
    if (text != edit->text()) edit->setText(text);
    hooks_.programChanged();
  });
  if (secure) addCapsLockWarning(*edit);
  bound_.push_back({&field, edit, edit});
}

void PaneViewWidgets::addCapsLockWarning(QLineEdit& entry) {
  capsLockWarning_ = new QLabel(QString::fromUtf8(host::translated("Caps Lock is on")));
  capsLockWarning_->setTextFormat(Qt::PlainText);
  auto policy = capsLockWarning_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  capsLockWarning_->setSizePolicy(policy);
  capsLockWarning_->hide();
  capsLockWatch_ = new CapsLockWatch(entry, *capsLockWarning_);
}

void PaneViewWidgets::addShowPasswordToggle(QLineEdit& entry) {
  const auto colour = entry.palette().color(QPalette::Text);
  showPassword_ =
      new QAction(eye(colour, false), QString::fromUtf8(host::translated("Show password")), &entry);
  showPassword_->setCheckable(true);
  entry.addAction(showPassword_, QLineEdit::TrailingPosition);
  // The button Qt made for the action, the entry's only one: in the Tab order after the entry.
  if (const auto buttons = entry.findChildren<QAbstractButton*>(); buttons.size() == 1) {
    new FocusableIconButton(*buttons.front());
    showPasswordButton_ = buttons.front();
  }
  new ShownSecretGuard(entry);
  QObject::connect(showPassword_, &QAction::toggled, &entry, [this, &entry, colour](bool shown) {
    // Shown, the guard holds back what password mode does, and the accessible interface gives
    // no text in either mode.
    entry.setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // Qt's normal mode clears the hints that keep the text from the input method.
    entry.setInputMethodHints(kSecretHints);
    showPassword_->setIcon(eye(colour, shown));
    showPassword_->setText(QString::fromUtf8(shown ? host::translated("Hide password")
                                                   : host::translated("Show password")));
  });
}

void PaneViewWidgets::bindLabel(TextField& field) {
  auto* label = new LinkLabel;
  const bool statusLine = field.stringValue().empty() && statusLine_ == nullptr;
  // Before anything that would have Qt make its interface for screen readers, which it keeps.
  if (statusLine) markStatusLine(*label);
  label->setWordWrap(true);
  label->setText(outsideText(field.stringValue()));
  QWidget* placed = label;
  if (statusLine) {
    label->setAccessibleName(QString::fromUtf8(host::translated("Status")));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumHeight(label->fontMetrics().lineSpacing() * 2);
    placed = new QWidget;
    auto* row = new QHBoxLayout(placed);
    row->setContentsMargins(0, 0, 0, 0);
    statusMark_ = new StatusMark(placed);
    row->addWidget(statusMark_, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    statusLine_ = label;
  }
  field.setDisplayObserver([this, label, statusLine](const Control& control) {
    const auto text = outsideText(asField(control).stringValue());
    if (text != label->text()) {
      const auto before = label->text();
      label->setText(text);
      if (statusLine) {
        showStatusState();
        // Screen readers hear of the change as text replaced; the description says the same
        // to those that read it.
        announceStatusChange(*label, before);
        label->setAccessibleDescription(text);
      }
    }
    hooks_.programChanged();
  });
  bound_.push_back({&field, label, placed});
}

void PaneViewWidgets::setWaiting(bool waiting) {
  waiting_ = waiting;
  showStatusState();
}

void PaneViewWidgets::showStatusState() {
  if (statusLine_ == nullptr) return;
  const bool empty = statusLine_->text().isEmpty();
  statusMark_->setState(empty      ? StatusMark::State::none
                        : waiting_ ? StatusMark::State::busy
                                   : StatusMark::State::error);
  statusLine_->setErrorLook(!empty && !waiting_);
}

void PaneViewWidgets::bindButton(Button& button) {
  auto* widget = new QPushButton;
  widget->setAutoDefault(true);  // Enter presses it while it has the focus
  if (isInformationButton(button)) {
    widget->setIcon(informationMark(widget->palette()));
    widget->setAccessibleName(QString::fromUtf8(host::translated("Information")));
    widget->setToolTip(QString::fromUtf8(host::translated("Information")));
  } else {
    widget->setText(buttonTitle(button.title()));
  }
  connectClickPressedWhileTakingInput(
      *widget, [&button] { return button.userInputHeld(); },
      [this, &button] {
        button.performClick();
        hooks_.userActed();
      });
  bound_.push_back({&button, widget, widget});
}

void PaneViewWidgets::nameEntriesByTheirCaptions() {
  for (const auto& entry : bound_) {
    auto* edit = qobject_cast<QLineEdit*>(entry.widget);
    if (edit == nullptr) continue;
    const auto& at = entry.control->frame();
    QLabel* caption = nullptr;
    int captionEnd = -1;
    for (const auto& other : bound_) {
      auto* label = qobject_cast<QLabel*>(other.widget);
      const auto& frame = other.control->frame();
      const int end = frame.x + frame.width;
      if (label == nullptr || frame.y != at.y || end > at.x || end <= captionEnd) continue;
      caption = label;
      captionEnd = end;
    }
    if (caption == nullptr) continue;
    caption->setBuddy(edit);
    edit->setAccessibleName(captionName(caption->text()));
  }
}

void PaneViewWidgets::layOut(QWidget& container, int viewWidth) {
  std::set<int> columnStarts;
  int rows = 0;
  for (const auto& bound : bound_) {
    columnStarts.insert(bound.control->frame().x);
    rows = std::max(rows, bound.control->frame().y + bound.control->frame().height);
  }
  const std::vector<int> columns(columnStarts.begin(), columnStarts.end());
  auto* grid = new QGridLayout(&container);
  grid->setContentsMargins(0, 0, 0, 0);
  std::set<int> usedRows;
  for (const auto& bound : bound_) {
    const auto& frame = bound.control->frame();
    const auto first = std::lower_bound(columns.begin(), columns.end(), frame.x);
    const auto end = std::lower_bound(first, columns.end(), frame.x + frame.width);
    const int column = int(first - columns.begin());
    const int span = std::max(1, int(end - first));
    const int rowSpan = std::max(1, frame.height);
    const bool button = qobject_cast<QPushButton*>(bound.widget) != nullptr;
    grid->addWidget(bound.placed, frame.y, column, rowSpan, span,
                    button ? Qt::AlignRight | Qt::AlignVCenter : Qt::Alignment());
    for (int row = frame.y; row < frame.y + rowSpan; ++row) usedRows.insert(row);
    if (qobject_cast<QLineEdit*>(bound.widget) != nullptr) grid->setColumnStretch(column, 1);
  }
  // The Caps Lock warning on the row under the secure entry, when the description leaves it free.
  for (const auto& bound : bound_) {
    if (bound.widget != secureEntry_ || capsLockWarning_ == nullptr) continue;
    const auto& frame = bound.control->frame();
    const int below = frame.y + std::max(1, frame.height);
    if (usedRows.contains(below)) continue;
    const auto first = std::lower_bound(columns.begin(), columns.end(), frame.x);
    const auto end = std::lower_bound(first, columns.end(), frame.x + frame.width);
    grid->addWidget(capsLockWarning_, below, int(first - columns.begin()), 1,
                    std::max(1, int(end - first)));
    usedRows.insert(below);
  }
  // With no room for it, the warning goes: left without a parent, it would be leaked, and shown
  // as a window of its own.
  if (capsLockWarning_ != nullptr && capsLockWarning_->parent() == nullptr) {
    delete capsLockWatch_;
    delete capsLockWarning_;
    capsLockWatch_ = nullptr;
    capsLockWarning_ = nullptr;
  }
  // A row of the description with nothing on it stays as a gap of half a line.
  const int gap = container.fontMetrics().height() / 2;
  for (int row = 0; row < rows; ++row) {
    if (!usedRows.contains(row)) grid->setRowMinimumHeight(row, gap);
  }
  grid->setRowStretch(rows, 1);
  // Wide windows give the fields room, up to half as wide again as described.
  container.setMaximumWidth(container.fontMetrics().averageCharWidth() * viewWidth * 3 / 2);
}

void PaneViewWidgets::updateLinks() {
  for (const auto& bound : bound_) {
    auto* label = dynamic_cast<LinkLabel*>(bound.widget);
    if (label == nullptr) continue;
    const bool clickable = bound.control->gestureRecognizerCount() > 0;
    if (clickable == label->isLink()) continue;
    if (!clickable) {
      label->setLinkAction({});
      continue;
    }
    Control* control = bound.control;
    label->setLinkAction([this, control] {
      control->click();
      hooks_.userActed();
    });
  }
}

std::vector<QWidget*> PaneViewWidgets::focusChain() const {
  std::vector<QWidget*> chain;
  for (const auto& bound : bound_) {
    if (bound.widget->focusPolicy() & Qt::TabFocus) chain.push_back(bound.widget);
    if (bound.widget == secureEntry_ && showPasswordButton_ != nullptr) {
      chain.push_back(showPasswordButton_);
    }
  }
  return chain;
}

QWidget* PaneViewWidgets::widgetFor(std::string_view identifier) const {
  for (const auto& bound : bound_) {
    if (bound.control->identifier() == identifier) return bound.widget;
  }
  return nullptr;
}

}  // namespace host::desktop
