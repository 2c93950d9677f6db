/*
 * Moves the installer between introduction, pane and summary as the front ends press Continue and
 * Go Back. A press is first checked against the current step and a running exit check; entering
 * the pane then tells it so, while leaving it asks the pane first and moves on only if it agrees.
 * The pane calls back through the same object, to enable Continue, to log or to report a keychain
 * write, so calls can arrive in the middle of a press.
 */
#include "host/app/installer.h"

#include "host/app/summary_text.h"
#include "host/app/translation.h"

namespace host {

const char* stepName(InstallerStep step) {
  switch (step) {
    case InstallerStep::introduction:
      return "introduction";
    case InstallerStep::pane:
      return "pane";
    case InstallerStep::summary:
      return "summary";
  }
  return "";
}

std::size_t stepIndex(InstallerStep step) {
  switch (step) {
    case InstallerStep::introduction:
      return 0;
    case InstallerStep::pane:
      return 1;
    case InstallerStep::summary:
      return 2;
  }
  return 0;
}

const char* Installer::installerTitle() { return host::translated("BRELM Printers Installer"); }
const char* Installer::introductionTitle() { return host::translated("Introduction"); }
const char* Installer::summaryTitle() { return host::translated("Summary"); }
const char* Installer::introductionText() {
  return host::translated(
      "Welcome. This installer sets up printing for the organisation's members on this "
      "computer. Press Continue to go on.");
}

Installer::Installer(Workspace& workspace, AlertPresenter& alertPresenter)
    : workspace_(workspace), alertPresenter_(alertPresenter) {}

void Installer::loadPane(const std::filesystem::path& bundlePath) {
  // The new plug-in is loaded before attachPane drops the old one, so a load that throws leaves
  // the attached pane and the step in place.
  attachPane(loadPlugin(bundlePath, *this));
}

void Installer::attachPane(LoadedPlugin plugin) {
  // Destroys the old plug-in as a whole first; assigning over a held value would go through
  // LoadedPlugin's move assignment instead.
  plugin_.reset();
  plugin_ = std::move(plugin);
  step_ = InstallerStep::introduction;
}

std::string Installer::stepTitle() const {
  switch (step_) {
    case InstallerStep::introduction:
      return introductionTitle();
    case InstallerStep::pane:
      return paneTitle();
    case InstallerStep::summary:
      return summaryTitle();
  }
  return {};
}

std::string Installer::paneTitle() const { return plugin_ ? plugin_->pane->title() : ""; }

bool Installer::continueEnabled() const {
  switch (step_) {
    case InstallerStep::introduction:
      // Keeps enterPane, which uses plugin_ unchecked, from being reached from the introduction
      // with no pane.
      return plugin_.has_value();
    case InstallerStep::pane:
      return paneNextEnabled_;
    case InstallerStep::summary:
      return false;  // the last step: nothing follows
  }
  return false;
}

bool Installer::backEnabled() const { return step_ != InstallerStep::introduction; }

bool Installer::pressContinue() {
  // A press made from inside the exit check, through whileBlocked, stops here, so checks never
  // nest.
  if (exitCheckRunning_ || !continueEnabled()) return false;
  switch (step_) {
    case InstallerStep::introduction:
      enterPane(InstallerDirectionForward);
      break;
    case InstallerStep::pane:
      leavePane(InstallerDirectionForward, InstallerStep::summary);
      break;
    case InstallerStep::summary:
      break;
  }
  // True means that the press was taken, not that the step changed: the pane may have refused to
  // be left.
  return true;
}

bool Installer::pressBack() {
  if (exitCheckRunning_ || !backEnabled()) return false;
  switch (step_) {
    case InstallerStep::introduction:
      break;
    case InstallerStep::pane:
      leavePane(InstallerDirectionBackward, InstallerStep::introduction);
      break;
    case InstallerStep::summary:
      enterPane(InstallerDirectionBackward);
      break;
  }
  return true;
}

void Installer::hostIsIdle() {
  if (plugin_) plugin_->pane->hostIsIdle();
}

std::vector<std::string> Installer::summaryParagraphs() const {
  return host::summaryParagraphs(credentialWrite_, userLogPath_);
}

void Installer::unloadPane() { plugin_.reset(); }

void Installer::credentialWriteChanged(const CredentialWrite& write) {
  // Stored before the observer runs, so that a summary it builds already shows this report.
  credentialWrite_ = write;
  if (credentialWriteObserver_) credentialWriteObserver_();
}

void Installer::enterPane(InstallerSectionDirection direction) {
  // Set before didEnterPane, so that a call back from the pane finds it as the current step.
  step_ = InstallerStep::pane;
  log(direction == InstallerDirectionForward ? "step: the pane, from the introduction"
                                             : "step: the pane, back from the summary");
  plugin_->pane->didEnterPane(direction);
}

void Installer::leavePane(InstallerSectionDirection direction, InstallerStep to) {
  log(direction == InstallerDirectionForward ? "step: Continue on the pane, its exit check runs"
                                             : "step: Go Back on the pane, its exit check runs");
  // Held until the answer, however the check ends.
  struct Hold {
    Installer& installer;
    explicit Hold(Installer& held) : installer(held) {
      installer.exitCheckRunning_ = true;
      installer.paneView().holdUserInput(true);
    }
    // A destructor, so that input and buttons come back even when the exit check throws.
    ~Hold() {
      installer.paneView().holdUserInput(false);
      installer.exitCheckRunning_ = false;
    }
  };
  // Declared outside the block because the hold must end before the step changes and the outcome
  // is logged.
  bool leave = false;
  {
    const Hold hold(*this);
    leave = plugin_->pane->shouldExitPane(direction);
  }
  if (leave) {
    step_ = to;
    log(std::string("step: the ") + stepName(to));
  } else {
    log("step: the pane stays: its exit check answered no");
  }
}

}  // namespace host
