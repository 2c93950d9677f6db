// The installer's graphical window: a header band with the installer's icon and the step's
// title, the numbered steps on the left, the step's content on the right, Cancel at the bottom
// left and Go Back and Continue at the bottom right.
//
// Everything the user does goes to the Installer, and after each event the window shows the
// Installer's state again: the current step, its title, the pane's view on the pane step, and
// the buttons enabled as the Installer says. On the summary the step's button closes the
// installer. While a press leaves the pane (its exit check may wait on the network) the window
// holds the user's input and keeps painting, through the Installer's while-blocked hook; its
// buttons are drawn disabled then and the status line shows a busy indicator. After a refusal the
// password entry has the focus, its text selected, so that typing replaces it.
//
// While the window waits for the user, the pane is told a few times a second that the host is
// idle, so that it can take in what ended beside it (a keychain run to reap).
//
// Quitting: the window's close button, Cancel, Ctrl+Q and Escape ask first, except on the
// summary (where Cancel is not shown), and except while the pane waits on the service, when the
// close button and Ctrl+Q end the installer at once and Cancel and Escape still ask. The end
// handler gets the exit status: 0 when closed from the summary (which becomes 3 once the pane has
// gone, if the keychain write did not store: see summary_text.h), 1 when quit before it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "host/app/installer.h"
#include "host/desktop/pane_view_widgets.h"
#include "host/desktop/step_list.h"

namespace host::desktop {

class InputHold;

class InstallerWindow final : public QWidget {
 public:
  explicit InstallerWindow(Installer& installer);
  ~InstallerWindow() override;

  // Called once, with the exit status, when the installer is to end.
  void setEndHandler(std::function<void(int status)> handler) { endHandler_ = std::move(handler); }
  // Ends the installer as a quit signal asks: at once, or as soon as a press running lets it.
  void endBySignal(int number);

  // The help page could not be opened here: the window says so and shows its address.
  void showUnopenedAddress(const std::string& url);

  // The step's buttons and what the pane shows, for the tests.
  QPushButton& cancelButton() const { return *cancelButton_; }
  QPushButton& backButton() const { return *backButton_; }
  QPushButton& continueButton() const { return *continueButton_; }
  const PaneViewWidgets& paneWidgets() const { return *paneWidgets_; }
  QLabel& unopenedAddress() const { return *unopenedAddress_; }
  // The summary's text: what became of the keychain write.
  QLabel& summaryText() const { return *summaryText_; }
  const StepList& stepList() const { return *stepList_; }
  QWidget& content() const { return *content_; }
  QLabel& stepTitle() const { return *stepTitle_; }
  bool ended() const { return ended_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void press(bool forward);
  void pressStepButton();
  void askToQuit();
  bool userWantsToQuit();
  void end(int status);
  // Shows the Installer's state; moves the focus into the step when the step changed.
  void refresh();
  void focusStep();
  void chainTabOrder();
  void showWaiting(bool waiting);
  void takeTheRefusedPassword();
  void fitMinimumSize();
  bool onSummary() const { return installer_.step() == InstallerStep::summary; }

  Installer& installer_;
  InstallerStep shownStep_;
  std::function<void(int)> endHandler_;
  bool ended_ = false;
  InputHold* hold_ = nullptr;
  int signalStatus_ = 0;
  QTimer idle_;

  QWidget* header_ = nullptr;
  StepList* stepList_ = nullptr;
  QLabel* stepTitle_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QLabel* unopenedNotice_ = nullptr;
  QLabel* unopenedAddress_ = nullptr;
  QLabel* summaryText_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* continueButton_ = nullptr;
  std::unique_ptr<PaneViewWidgets> paneWidgets_;
};

}  // namespace host::desktop
