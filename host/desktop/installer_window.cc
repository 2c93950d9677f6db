#include "host/desktop/installer_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "host/app/button_key_title.h"
#include "host/app/fallback_workspace.h"
#include "host/app/summary_text.h"
#include "host/app/translation.h"
#include "host/desktop/accessibility.h"
#include "host/desktop/drawn_icons.h"
#include "host/desktop/held_press.h"
#include "host/desktop/input_hold.h"
#include "host/desktop/notice_dialog.h"
#include "host/desktop/qt_text.h"

namespace host::desktop {
namespace {

constexpr std::chrono::milliseconds kIdleInterval{200};

// With the key table's letters marked, whatever the language.
QString continueTitle() {
  return QString::fromStdString(
      buttonTitleWithKey(host::translated("&Continue"), KeyEffect::continueButton));
}
// Alt+L, as in the terminal window, whose Alt+C is Continue's on every step.
QString closeTitle() {
  return QString::fromStdString(
      buttonTitleWithKey(host::translated("C&lose"), KeyEffect::closeButton));
}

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
  installAccessibleInterfaces();
  markMainWindow(*this);
  setWindowTitle(QString::fromUtf8(Installer::installerTitle()));
  setWindowIcon(installerIcon());

  stepList_ = new StepList(
      {QString::fromUtf8(Installer::introductionTitle()), outsideText(installer.paneTitle()),
       QString::fromUtf8(Installer::summaryTitle())},
      this);

  // The header band: the installer's icon and the step's title, on the palette's base colour.
  auto* header = new QFrame(this);
  markPanel(*header);  // named after the step whose title it shows (refresh)
  header_ = header;
  header->setBackgroundRole(QPalette::Base);
  header->setAutoFillBackground(true);
  header->setFrameShape(QFrame::StyledPanel);
  auto* headerRow = new QHBoxLayout(header);
  const int line = fontMetrics().height();
  auto* headerIcon = new QLabel(header);
  headerIcon->setPixmap(installerIcon().pixmap(QSize(line * 2, line * 2), devicePixelRatioF()));
  headerIcon->setFixedSize(line * 2, line * 2);
  headerIcon->setAccessibleName(QString::fromUtf8(Installer::installerTitle()));
  stepTitle_ = new QLabel(header);
  stepTitle_->setTextFormat(Qt::PlainText);
  stepTitle_->setWordWrap(true);
  auto titleFont = stepTitle_->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  stepTitle_->setFont(titleFont);
  headerRow->addWidget(headerIcon);
  headerRow->addSpacing(line / 2);
  headerRow->addWidget(stepTitle_, 1);

  content_ = new QStackedWidget(this);
  content_->addWidget(stepText(Installer::introductionText(), content_));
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
  unopenedNotice_ = new QLabel(panePage);
  unopenedNotice_->setTextFormat(Qt::PlainText);
  unopenedNotice_->setWordWrap(true);
  // What the terminal window's notice says.
  unopenedNotice_->setText(QString::fromUtf8(FallbackWorkspace::messageText()) +
                           QStringLiteral(". ") +
                           QString::fromUtf8(FallbackWorkspace::informativeText()));
  unopenedNotice_->hide();
  paneColumn->addWidget(unopenedNotice_);
  // Never broken: an address cut after "https://" reads as two. The window grows to show it.
  unopenedAddress_ = new QLabel(panePage);
  unopenedAddress_->setTextFormat(Qt::PlainText);
  unopenedAddress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  unopenedAddress_->hide();
  paneColumn->addWidget(unopenedAddress_);
  paneColumn->addStretch(1);
  content_->addWidget(panePage);
  // Its text follows the keychain write (see refresh).
  summaryText_ = stepText("", content_);
  content_->addWidget(summaryText_);

  cancelButton_ = new QPushButton(QString::fromUtf8(host::translated("Cancel")), this);
  backButton_ = new QPushButton(QString::fromStdString(buttonTitleWithKey(
                                    host::translated("&Go Back"), KeyEffect::backButton)),
                                this);
  continueButton_ = new QPushButton(continueTitle(), this);
  cancelButton_->setAutoDefault(true);
  backButton_->setAutoDefault(true);
  continueButton_->setAutoDefault(true);
  continueButton_->setDefault(true);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { askToQuit(); });
  const auto holding = [this] { return hold_ != nullptr; };
  connectClickPressedWhileTakingInput(*backButton_, holding, [this] { press(false); });
  connectClickPressedWhileTakingInput(*continueButton_, holding, [this] { pressStepButton(); });

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(cancelButton_);
  buttonRow->addStretch(1);
  buttonRow->addWidget(backButton_);
  buttonRow->addWidget(continueButton_);
  auto* stepColumn = new QVBoxLayout;
  stepColumn->addWidget(content_, 1);
  stepColumn->addLayout(buttonRow);
  auto* body = new QHBoxLayout;
  body->addWidget(stepList_);
  body->addSpacing(line / 2);
  body->addLayout(stepColumn, 1);
  auto* root = new QVBoxLayout(this);
  root->addWidget(header);
  root->addSpacing(line / 2);
  root->addLayout(body, 1);

  auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quitKey, &QShortcut::activated, this, [this] { askToQuit(); });

  installer_.setWhileBlocked([this] { return hold_ == nullptr || hold_->pump(); });
  // A press shows the Installer's state once it returns; the write ends while the window waits.
  installer_.setCredentialWriteObserver([this] {
    if (hold_ == nullptr) refresh();
  });
  installer_.setPreparesWhenIdle(true);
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

InstallerWindow::~InstallerWindow() {
  installer_.setCredentialWriteObserver({});
  installer_.setWhileBlocked({});
}

void InstallerWindow::chainTabOrder() {
  QWidget* previous = nullptr;
  auto chain = paneWidgets_->focusChain();
  chain.push_back(cancelButton_);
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
  // The pane's step is not done while the summary says its login was not stored.
  stepList_->setFailed(stepIndex(InstallerStep::pane),
                       onSummary() && summaryTellsAFailure(installer_.credentialWrite()));
  stepTitle_->setText(outsideText(installer_.stepTitle()));
  // Set only when it changes: each setting tells screen readers of a new name.
  if (header_->accessibleName() != stepTitle_->text())
    header_->setAccessibleName(stepTitle_->text());
  content_->setCurrentIndex(static_cast<int>(stepIndex(step)));
  QStringList summary;
  for (const auto& paragraph : installer_.summaryParagraphs()) summary << outsideText(paragraph);
  summaryText_->setText(summary.join(QStringLiteral("\n\n")));
  showInErrorColour(*summaryText_, summaryTellsAFailure(installer_.credentialWrite()));
  if (stepChanged) {
    unopenedNotice_->hide();
    unopenedAddress_->hide();
  }
  paneWidgets_->updateLinks();
  chainTabOrder();  // a label may have become a link

  backButton_->setEnabled(installer_.backEnabled());
  continueButton_->setText(onSummary() ? closeTitle() : continueTitle());
  continueButton_->setEnabled(onSummary() || installer_.continueEnabled());
  cancelButton_->setEnabled(true);
  cancelButton_->setVisible(!onSummary());
  fitMinimumSize();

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
    // Cancel and Escape ask as on every step; quitting ends the exchange, as Ctrl+Q does.
    hold.askToQuitOn(*cancelButton_, [this, &hold] {
      if (userWantsToQuit()) hold.noteQuit();
    });
    // Every press is dropped until the verdict: the buttons say so.
    showWaiting(true);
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
  showWaiting(false);
  refresh();
  if (installer_.step() == InstallerStep::pane) takeTheRefusedPassword();
}

void InstallerWindow::showWaiting(bool waiting) {
  paneWidgets_->setWaiting(waiting);
  if (!waiting) return;  // refresh() enables the buttons as the Installer says
  // Cancel stays live: it asks whether to quit, as it does on every step.
  for (auto* button : {backButton_, continueButton_}) button->setEnabled(false);
}

void InstallerWindow::takeTheRefusedPassword() {
  // Typing again replaces the refused password rather than adding to it.
  auto* password = paneWidgets_->secureEntry();
  if (password == nullptr || password->text().isEmpty()) return;
  password->setFocus(Qt::OtherFocusReason);
  password->selectAll();
}

void InstallerWindow::fitMinimumSize() {
  // Qt gives a window no more than its layout's minimum, which leaves out the height wrapped
  // texts need at that width: the minimum is made to hold every text whole.
  auto* top = layout();
  top->activate();
  const int width = top->minimumSize().width();
  const int height = top->hasHeightForWidth() ? top->totalHeightForWidth(width) : 0;
  setMinimumSize(width, std::max(height, top->minimumSize().height()));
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
    // A button that does not take Enter itself (the show-password toggle): pressed, as the push
    // buttons are.
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        button != nullptr && qobject_cast<QPushButton*>(button) == nullptr) {
      button->click();
      return;
    }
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
  if (hold_ != nullptr) {
    hold_->askToQuitNow();
    return;
  }
  if (onSummary()) {
    end(0);
    return;
  }
  if (userWantsToQuit()) end(1);
}

bool InstallerWindow::userWantsToQuit() {
  const auto answer = NoticeDialog(installer_.quitQuestion(), this, Installer::kStayAnswer).run();
  return answer == Installer::kQuitAnswer && !ended_;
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
  unopenedAddress_->setText(outsideText(url));
  unopenedNotice_->show();
  unopenedAddress_->show();
  unopenedAddress_->setMinimumWidth(unopenedAddress_->sizeHint().width());
  fitMinimumSize();
}

}  // namespace host::desktop
