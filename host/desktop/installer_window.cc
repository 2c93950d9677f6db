#include "host/desktop/installer_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "host/desktop/held_press.h"
#include "host/desktop/input_hold.h"
#include "host/desktop/notice_dialog.h"
#include "host/desktop/qt_text.h"

namespace host::desktop {
namespace {

constexpr const char* kIntroductionText =
    "Welcome. This installer sets up printing for the organisation's members on this "
    "computer. Press Continue to go on.";
constexpr const char* kSummaryText =
    "The account was verified. Press Close to close the installer, or Go Back to change the "
    "account.";
constexpr const char* kContinue = "&Continue";
constexpr std::chrono::milliseconds kIdleInterval{200};
constexpr const char* kClose = "&Close";

QLabel* stepText(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

InstallerWindow::InstallerWindow(Installer& installer)
    : installer_(installer), shownStep_(installer.step()) {
  setWindowTitle(QString::fromUtf8(Installer::kInstallerTitle));

  stepList_ = new StepList(
      {QString::fromUtf8(Installer::kIntroductionTitle), outsideText(installer.paneTitle()),
       QString::fromUtf8(Installer::kSummaryTitle)},
      this);
  stepTitle_ = new QLabel(this);
  stepTitle_->setTextFormat(Qt::PlainText);
  auto titleFont = stepTitle_->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  stepTitle_->setFont(titleFont);

  content_ = new QStackedWidget(this);
  content_->addWidget(stepText(kIntroductionText, content_));
  auto* panePage = new QWidget(content_);
  auto* paneColumn = new QVBoxLayout(panePage);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  auto* paneView = new QWidget(panePage);
  PaneViewWidgets::Hooks hooks;
  hooks.userActed = [this] { refresh(); };
  hooks.programChanged = [this] {
    // Text set while a press runs must be seen before the main thread may be held.
    if (hold_ != nullptr) hold_->paintNow();
  };
  paneWidgets_ = std::make_unique<PaneViewWidgets>(*paneView, installer.paneView(), hooks);
  paneColumn->addWidget(paneView);
  unopenedAddress_ = new QLabel(panePage);
  unopenedAddress_->setTextFormat(Qt::PlainText);
  unopenedAddress_->setWordWrap(true);
  unopenedAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  unopenedAddress_->hide();
  paneColumn->addWidget(unopenedAddress_);
  paneColumn->addStretch(1);
  content_->addWidget(panePage);
  content_->addWidget(stepText(kSummaryText, content_));

  backButton_ = new QPushButton(QStringLiteral("&Go Back"), this);
  continueButton_ = new QPushButton(QString::fromUtf8(kContinue), this);
  backButton_->setAutoDefault(true);
  continueButton_->setAutoDefault(true);
  continueButton_->setDefault(true);
  const auto holding = [this] { return hold_ != nullptr; };
  connectClickPressedWhileTakingInput(*backButton_, holding, [this] { press(false); });
  connectClickPressedWhileTakingInput(*continueButton_, holding, [this] { pressStepButton(); });

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(backButton_);
  buttonRow->addWidget(continueButton_);
  auto* stepColumn = new QVBoxLayout;
  stepColumn->addWidget(stepTitle_);
  stepColumn->addSpacing(fontMetrics().height() / 2);
  stepColumn->addWidget(content_, 1);
  stepColumn->addLayout(buttonRow);
  auto* root = new QHBoxLayout(this);
  root->addWidget(stepList_);
  root->addLayout(stepColumn, 1);

  auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quitKey, &QShortcut::activated, this, [this] { askToQuit(); });

  installer_.setWhileBlocked([this] { return hold_ == nullptr || hold_->pump(); });
  // Not while a press runs: the pane is inside its exit check then, not idle.
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (hold_ == nullptr) installer_.hostIsIdle();
  });
  idle_.start(kIdleInterval);
  chainTabOrder();
  refresh();

  // Room for the pane's view beside the steps at the desktop's font, within the screen.
  const auto metrics = fontMetrics();
  QSize wanted(metrics.averageCharWidth() * 120, metrics.height() * 26);
  wanted = wanted.expandedTo(sizeHint());
  if (const auto* display = screen()) wanted = wanted.boundedTo(display->availableSize() * 9 / 10);
  resize(wanted);
}

InstallerWindow::~InstallerWindow() { installer_.setWhileBlocked({}); }

void InstallerWindow::chainTabOrder() {
  QWidget* previous = nullptr;
  auto chain = paneWidgets_->focusChain();
  chain.push_back(backButton_);
  chain.push_back(continueButton_);
  for (auto* widget : chain) {
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
}

void InstallerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  focusStep();
}

void InstallerWindow::refresh() {
  const auto step = installer_.step();
  const bool stepChanged = step != shownStep_;
  shownStep_ = step;

  stepList_->setCurrent(stepIndex(step));
  stepTitle_->setText(outsideText(installer_.stepTitle()));
  content_->setCurrentIndex(static_cast<int>(stepIndex(step)));
  if (stepChanged) unopenedAddress_->hide();
  paneWidgets_->updateLinks();
  chainTabOrder();  // a label may have become a link

  backButton_->setEnabled(installer_.backEnabled());
  continueButton_->setText(QString::fromUtf8(onSummary() ? kClose : kContinue));
  continueButton_->setEnabled(onSummary() || installer_.continueEnabled());

  auto* focused = focusWidget();
  const bool focusLost = focused == nullptr || !focused->isEnabled() || !focused->isVisible();
  if (stepChanged || focusLost) focusStep();
}

void InstallerWindow::focusStep() {
  QWidget* target = nullptr;
  if (installer_.step() == InstallerStep::pane) {
    const auto chain = paneWidgets_->focusChain();
    if (!chain.empty()) target = chain.front();
  }
  if (target == nullptr && continueButton_->isEnabled()) target = continueButton_;
  if (target == nullptr) target = backButton_;
  target->setFocus(Qt::OtherFocusReason);
}

void InstallerWindow::pressStepButton() {
  if (onSummary()) {
    end(0);
  } else {
    press(true);
  }
}

void InstallerWindow::press(bool forward) {
  // A press while one runs (an accessibility client's press action, which the hold does not see
  // as input) is dropped: the installer would take none, and the hold must stay the outer one's.
  if (ended_ || hold_ != nullptr) return;
  const auto pressButton = [this, forward] {
    if (forward) {
      installer_.pressContinue();
    } else {
      installer_.pressBack();
    }
  };
  // Only leaving the pane can hold the main thread (its exit check's exchange); any other press
  // returns at once, and keys typed meanwhile are the user's next ones.
  if (installer_.step() != InstallerStep::pane) {
    pressButton();
    refresh();
    return;
  }
  bool quit = false;
  {
    InputHold hold(*this);
    hold_ = &hold;
    pressButton();
    hold.dropWhatCameMeanwhile();
    quit = hold.quitNoted();
    hold_ = nullptr;
  }
  if (quit) {
    // Nothing is stored without a verdict; the installer ends at once.
    end(signalStatus_ != 0 ? signalStatus_ : 1);
    return;
  }
  refresh();
}

void InstallerWindow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    event->accept();
    askToQuit();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter in an entry: Continue once it is live, until then the next entry.
    event->accept();
    auto* entry = qobject_cast<QLineEdit*>(focusWidget());
    if (continueButton_->isEnabled()) {
      continueButton_->click();
    } else if (entry != nullptr) {
      focusNextChild();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void InstallerWindow::closeEvent(QCloseEvent* event) {
  if (ended_) {
    event->accept();
    return;
  }
  event->ignore();
  askToQuit();
}

void InstallerWindow::askToQuit() {
  if (ended_) return;
  if (onSummary()) {
    end(0);
    return;
  }
  Alert question{"Quit the installer?", "Nothing more will be set up.", {}};
  question.addButtonWithTitle("Quit");
  question.addButtonWithTitle("Cancel");
  const auto answer = NoticeDialog(question, this).run();
  if (answer == 0 && !ended_) end(1);
}

void InstallerWindow::endBySignal(int number) {
  signalStatus_ = 128 + number;
  if (hold_ != nullptr) {
    hold_->noteQuit();
    return;
  }
  end(signalStatus_);
}

void InstallerWindow::end(int status) {
  if (ended_) return;
  ended_ = true;
  if (endHandler_) endHandler_(status);
}

void InstallerWindow::showUnopenedAddress(const std::string& url) {
  unopenedAddress_->setText(
      QStringLiteral("No application on this computer could open the help page. Its address: ") +
      outsideText(url));
  unopenedAddress_->show();
}

}  // namespace host::desktop
