#include "host/desktop/notice_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "host/app/translation.h"
#include "host/desktop/qt_text.h"

namespace host::desktop {
namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // A wrapped label would take the narrowest width it can: its text on one line, up to lines of
  // about sixty characters.
  const auto metrics = label->fontMetrics();
  label->setMinimumWidth(std::min(metrics.horizontalAdvance(text) + metrics.averageCharWidth(),
                                  metrics.averageCharWidth() * 60));
  return label;
}

}  // namespace

NoticeDialog::NoticeDialog(const Alert& alert, QWidget* parent,
                           std::optional<std::size_t> escapeAnswer)
    : QDialog(parent) {
  setWindowModality(Qt::WindowModal);
  const auto message = outsideText(alert.messageText);
  setWindowTitle(message);
  setAccessibleName(message);

  auto* icon = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()
                      ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this)
                      .pixmap(iconSize, iconSize));
  auto* headline = plainLabel(message, this);
  auto bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);

  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(headline, 0, 1);
  if (!alert.informativeText.empty()) {
    auto* informative = plainLabel(outsideText(alert.informativeText), this);
    setAccessibleDescription(informative->text());
    grid->addWidget(informative, 1, 1);
  }

  auto titles = alert.buttons;
  // An alert with no button gets the platform's one.
  if (titles.empty()) titles.push_back(host::translated("OK"));
  auto* buttons = new QDialogButtonBox(this);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto* button = buttons->addButton(buttonTitle(titles[i]), QDialogButtonBox::ActionRole);
    connect(button, &QPushButton::clicked, this, [this, i] { answer(i); });
    if (i == 0) {
      button->setDefault(true);
      button->setFocus();
    }
    // The pane's "Cancel" as given, the host's own in the user's language.
    if (titles[i] == "Cancel" || titles[i] == host::translated("Cancel")) escapeAnswer_ = i;
  }
  if (!escapeAnswer_ && titles.size() == 1) escapeAnswer_ = 0;
  if (escapeAnswer && *escapeAnswer < titles.size()) escapeAnswer_ = escapeAnswer;
  grid->addWidget(buttons, 2, 0, 1, 2);
}

std::size_t NoticeDialog::run() {
  exec();
  // The keyboard goes back to the window underneath, also where no window manager hands it on.
  if (auto* window = parentWidget()) window->activateWindow();
  return answer_.value_or(escapeAnswer_.value_or(0));
}

void NoticeDialog::reject() {
  // Escape, or the dialog's close button: the answer of the button that stands for them, if any.
  if (!answer_ && escapeAnswer_) answer_ = escapeAnswer_;
  QDialog::reject();
}

void NoticeDialog::answer(std::size_t index) {
  answer_ = index;
  accept();
}

std::size_t NoticePresenter::runModal(const Alert& alert) {
  NoticeDialog dialog(alert, window_);
  return dialog.run();
}

}  // namespace host::desktop
