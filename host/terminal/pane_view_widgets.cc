/*
 * Makes a toolkit widget for each button and text field of a view and keeps the two in step. User
 * actions travel through the widget's callback to the control and then to the userActed hook;
 * program changes travel through the control's display observer to the widget and then to
 * programChanged. The pairs stand in bound_ in the view's order, which layout, visibility, links
 * and focus all walk.
 */
#include "host/terminal/pane_view_widgets.h"

#include "host/terminal/text_conversion.h"

namespace host::terminal {
namespace {

// The cast is unchecked: pass only controls bound as text fields, by bindEntry() or bindLabel().
const TextField& asField(const Control& control) { return static_cast<const TextField&>(control); }

}  // namespace

PaneViewWidgets::PaneViewWidgets(finalcut::FWidget& parent, View& view, int height, Hooks hooks)
    : parent_(parent), height_(height), hooks_(std::move(hooks)) {
  // A text field that can't be edited becomes a label; a control that is neither button nor text
  // field gets no widget.
  for (const auto& control : view.controls()) {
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
}

PaneViewWidgets::~PaneViewWidgets() {
  // The observers capture this object and its widgets, so a control that changes later must no
  // longer reach them.
  for (const auto& bound : bound_) bound.control->setDisplayObserver({});
}

void PaneViewWidgets::bindEntry(TextField& field, bool secure) {
  auto* edit = new finalcut::FLineEdit(&parent_);
  edit->unsetShadow();
  if (secure) {
    edit->setInputType(finalcut::FLineEdit::InputType::Password);
    // With several secure fields, the last one bound is kept.
    secureEntry_ = edit;
  }
  // Nothing typed may drive the terminal: keys below U+0020 never make text, DEL and the C1
  // controls are kept out here.
  edit->setInputFilter(L"[^\\x7F-\\x9F]");
  // What the program sets is shown as outside text; the field keeps its own value until the
  // user edits it.
  const auto shown = [secure](const TextField& control) {
    return secure ? toFString(control.stringValue()) : toShownText(control.stringValue());
  };
  edit->setText(shown(field));
  // Each edit is one change, also one that leaves the text as it was (a character typed over
  // the same one in overwrite mode).
  edit->addCallback("changed", [this, &field, edit] {
    // The field takes the text before the hook runs, so whatever the hook reads from it is already
    // the new value.
    field.userReplaceText(toUtf8(edit->getText()));
    hooks_.userActed();
  });
  edit->addCallback("activate", [this, edit] { hooks_.entryActivated(*edit); });
  field.setDisplayObserver([this, edit, shown](const Control& control) {
    const auto text = shown(asField(control));
    // Only a differing text is written and redrawn, but programChanged runs either way.
    if (text != edit->getText()) {
      edit->setText(text);
      edit->redraw();
    }
    hooks_.programChanged();
  });
  bound_.push_back({&field, edit});
}

void PaneViewWidgets::bindLabel(TextField& field) {
  auto* label = new TextLabel(&parent_);
  label->setWrapping(true);
  label->setText(toShownText(field.stringValue()));
  // Decided once, when the label is bound: a label that becomes empty later doesn't turn into the
  // status line, nor does a second empty one.
  if (field.stringValue().empty() && statusLine_ == nullptr) {
    statusLine_ = label;
    statusControl_ = &field;
  }
  field.setDisplayObserver([this, label](const Control& control) {
    // The status line takes its own path so that mark and colour are worked out anew with each
    // text.
    if (label == statusLine_) {
      showStatusLine();
    } else {
      label->setText(toShownText(asField(control).stringValue()));
    }
    hooks_.programChanged();
  });
  bound_.push_back({&field, label});
}

void PaneViewWidgets::setWaiting(bool waiting) {
  waiting_ = waiting;
  showStatusLine();
  hooks_.programChanged();  // the mark may take the line to one more row
}

void PaneViewWidgets::showStatusLine() {
  if (statusLine_ == nullptr) return;
  const auto& said = asField(*statusControl_).stringValue();
  // The same text can change its look: "Failed" is plain while waiting and gets the mark and the
  // error colour once setWaiting(false) is called. An empty text has neither.
  const bool error = !said.empty() && !waiting_;
  // The mark says it where the terminal shows no colour.
  statusLine_->setText((error ? finalcut::FString(L"\u2717 ") : finalcut::FString()) +
                       toShownText(said));
  statusLine_->setErrorLook(error);
}

void PaneViewWidgets::bindButton(Button& button) {
  auto* widget = new finalcut::FButton(toShownText(button.title()), &parent_);
  widget->unsetShadow();
  widget->addCallback("clicked", [this, &button] {
    button.performClick();
    hooks_.userActed();
  });
  bound_.push_back({&button, widget});
}

// Computed afresh from the current frames and texts, without moving anything, so height() and
// needsPlacing() can ask at any time. A label with a frame one row high whose text wraps to three
// reports 3; other widgets report their frame's height.
FlowedView PaneViewWidgets::flow() const {
  std::vector<Box> frames;
  std::vector<int> rows;
  for (const auto& bound : bound_) {
    const auto& frame = bound.control->frame();
    frames.push_back({frame.x, frame.y, frame.width, frame.height});
    const auto* label = dynamic_cast<const TextLabel*>(bound.widget);
    rows.push_back(label != nullptr ? int(label->rowsAt(std::size_t(frame.width))) : frame.height);
  }
  return flowDown(std::move(frames), rows, height_);
}

void PaneViewWidgets::placeAt(const finalcut::FPoint& origin) {
  // Kept for needsPlacing() to compare with. Its frames have the same indexes as bound_; a frame
  // at (2, 4) with the origin at (3, 5) lands at (5, 9).
  placed_ = flow();
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    const auto& frame = placed_.frames[i];
    bound_[i].widget->setGeometry(
        finalcut::FPoint{origin.getX() + frame.x, origin.getY() + frame.y},
        finalcut::FSize{std::size_t(frame.width), std::size_t(frame.height)}, false);
  }
}

void PaneViewWidgets::setShown(bool shown) {
  for (const auto& bound : bound_) {
    if (shown && bound.widget->isHidden()) {
      bound.widget->show();
    } else if (!shown && !bound.widget->isHidden()) {
      bound.widget->hide();
    }
  }
}

// Recognizers are counted only here, so one added or removed shows up on the label at the next
// call. Labels already in the right state are left alone.
void PaneViewWidgets::updateLinks() {
  for (const auto& bound : bound_) {
    auto* label = dynamic_cast<TextLabel*>(bound.widget);
    if (label == nullptr) continue;
    const bool clickable = bound.control->gestureRecognizerCount() > 0;
    if (clickable == label->isLink()) continue;
    if (!clickable) {
      label->setLinkAction({});
      continue;
    }
    // Copied so that the action holds the control itself and not a reference into bound_.
    Control* control = bound.control;
    label->setLinkAction([this, control] {
      control->click();
      hooks_.userActed();
    });
  }
}

finalcut::FWidget* PaneViewWidgets::firstFocusable() const { return focusableAfter(nullptr); }

// A null widget starts the search at the beginning. The search doesn't wrap round: after the last
// focusable widget, or for a widget that isn't in the view, the result is null.
finalcut::FWidget* PaneViewWidgets::focusableAfter(const finalcut::FWidget* widget) const {
  bool passed = widget == nullptr;
  for (const auto& bound : bound_) {
    if (!passed) {
      passed = bound.widget == widget;
      continue;
    }
    if (bound.widget->acceptFocus() && bound.widget->isEnabled() && bound.widget->isShown()) {
      return bound.widget;
    }
  }
  return nullptr;
}

}  // namespace host::terminal
