// The installer's steps and buttons: an introduction, the plug-in pane, and a summary.
//
// The front ends (the automation mode, the terminal window and the graphical window) press the
// buttons and show what this reports; the pane is driven only from here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/plugin_loader.h"

namespace host {

enum class InstallerStep { introduction, pane, summary };

const char* stepName(InstallerStep step);
// The step's place in the list of steps a window shows, from 0 for the introduction.
std::size_t stepIndex(InstallerStep step);

class Installer final : public PaneHost {
 public:
  // In the user's language (host::translated).
  static const char* installerTitle();
  static const char* introductionTitle();
  static const char* summaryTitle();
  // What the introduction says, the same in both windows (the summary: summary_text.h).
  static const char* introductionText();

  Installer(Workspace& workspace, AlertPresenter& alertPresenter);

  // Loads the pane bundle; throws PluginLoadError or ViewLoadError.
  void loadPane(const std::filesystem::path& bundlePath);
  // Takes a pane created by other means, such as a test's.
  void attachPane(LoadedPlugin plugin);

  InstallerStep step() const { return step_; }
  std::string stepTitle() const;
  // The pane's title, as the list of steps shows it.
  std::string paneTitle() const;
  bool continueEnabled() const;
  bool backEnabled() const;

  // Each presses a button; false when that button is disabled, or while the pane's exit check
  // runs, and nothing happened.
  bool pressContinue();
  bool pressBack();

  // True from the moment a press asks the pane whether it may be left until its answer. The
  // check's exchange holds the main thread, while a window goes on answering its window system
  // (and with it accessibility clients): no press, click or edit reaches the pane meanwhile.
  bool exitCheckRunning() const { return exitCheckRunning_; }

  // The front end calls this each time it is about to wait for the user (see
  // InstallerPane::hostIsIdle): on every turn of its event loop, or before reading each event.
  void hostIsIdle();

  // The last keychain write a granted exit started, as the pane last reported it; nothing when
  // the pane reported none.
  const std::optional<CredentialWrite>& credentialWrite() const { return credentialWrite_; }
  // Called after each of the pane's reports, so that a window shows the summary anew. It may come
  // inside a press (the grant reports the write's start) as well as while the host is idle.
  void setCredentialWriteObserver(std::function<void()> observer) {
    credentialWriteObserver_ = std::move(observer);
  }
  // The summary's paragraphs as they stand (see summary_text.h).
  std::vector<std::string> summaryParagraphs() const;
  // Deletes the pane, which waits (bounded) for its last keychain run and reports how it ended.
  // The front ends call it before they work out their exit status.
  void unloadPane();

  View& paneView() const { return *plugin_->view.view; }
  const ViewSize& paneViewSize() const { return plugin_->view.size; }

  void setNextEnabled(bool enabled) override { paneNextEnabled_ = enabled; }
  Workspace& workspace() override { return workspace_; }
  AlertPresenter& alertPresenter() override { return alertPresenter_; }

  // The front end's part while the pane's exchange holds the main thread (see PaneHost): by
  // default nothing is done and the wait goes on.
  void setWhileBlocked(std::function<bool()> hook) { whileBlocked_ = std::move(hook); }
  bool whileBlocked() override { return whileBlocked_ ? whileBlocked_() : true; }
  void credentialWriteChanged(const CredentialWrite& write) override;

  // Where the lines of the administrator's log go (see PaneHost::log); by default nowhere.
  void setLog(std::function<void(std::string_view)> sink) { log_ = std::move(sink); }
  void log(std::string_view line) override {
    if (log_) log_(line);
  }

  // Where the per-user log is, for the summary to say; empty: it says nothing of a log.
  void setUserLogPath(std::string path) { userLogPath_ = std::move(path); }
  const std::string& userLogPath() const { return userLogPath_; }

  // The windows set this once they wait for a person (see PaneHost); the automation mode does not.
  void setPreparesWhenIdle(bool prepares) { preparesWhenIdle_ = prepares; }
  bool preparesWhenIdle() const override { return preparesWhenIdle_; }

 private:
  void enterPane(InstallerSectionDirection direction);
  void leavePane(InstallerSectionDirection direction, InstallerStep to);

  Workspace& workspace_;
  AlertPresenter& alertPresenter_;
  std::function<bool()> whileBlocked_;
  std::function<void(std::string_view)> log_;
  std::optional<LoadedPlugin> plugin_;
  InstallerStep step_ = InstallerStep::introduction;
  bool paneNextEnabled_ = false;
  bool exitCheckRunning_ = false;
  std::optional<CredentialWrite> credentialWrite_;
  std::function<void()> credentialWriteObserver_;
  bool preparesWhenIdle_ = false;
  std::string userLogPath_;
};

}  // namespace host
