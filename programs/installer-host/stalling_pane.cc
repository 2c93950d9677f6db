// A pane bundle for the terminal window's tests, standing in for the BRELM pane while its exit
// check waits on a silent server: the check holds the host's main thread and calls the host's
// whileBlocked hook every 20 ms, as the transport does, until the file the login names exists
// (the server answers: the file's text, if any, is the refusal shown) or the hook says the user
// has quit (the transport gives up). When the pane is deleted it leaves a file beside that one,
// named as it with ".ended" added, so that a test can tell the host ended it before exiting. Each
// exit check adds a line to the file named as it with ".checks" added, as it starts, so that a
// test can count them. When a file named as it with ".linger" added exists as the answer comes,
// the check leaves a ".answered" file and then holds the host without calling the hook any more,
// as the end of an exchange does, until the test removes the ".linger" file.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "host/contract/plugin_abi.h"

namespace {

using namespace std::chrono_literals;

class StallingPane final : public host::InstallerPane, public host::TextFieldDelegate {
 public:
  using InstallerPane::InstallerPane;
  ~StallingPane() override {
    if (!loginText_.empty()) std::ofstream(loginText_ + ".ended").flush();
  }

  // Markup and a hotkey mark, which the windows show as written.
  std::string title() const override { return "<b>Stalling</b> & Account"; }
  void didEnterPane(host::InstallerSectionDirection) override { setNextEnabled(true); }

  bool shouldExitPane(host::InstallerSectionDirection) override {
    show("Loading...");
    const auto login = login_.lock();
    const auto release = login ? login->stringValue() : std::string();
    if (!release.empty()) std::ofstream(release + ".checks", std::ios::app) << "check\n";
    int calls = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (!std::filesystem::exists(release) && std::chrono::steady_clock::now() < giveUp) {
      ++calls;
      if (!paneHost().whileBlocked()) {
        show("Unexcepted error: Code 1");  // what the BRELM pane shows for a failed transport
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    const auto linger = release + ".linger";
    if (std::filesystem::exists(linger)) {
      std::ofstream(release + ".answered").flush();
      while (std::filesystem::exists(linger) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(20ms);
      }
    }
    std::ifstream in(release, std::ios::binary);
    const std::string refusal{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    show(refusal.empty() ? "Answered after " + std::to_string(calls) + " waits" : refusal);
    return false;
  }

  bool connectOutlet(std::string_view outlet,
                     const std::shared_ptr<host::Control>& control) override {
    if (outlet == "brelmLogin") login_ = std::dynamic_pointer_cast<host::TextField>(control);
    if (outlet == "testDebug") status_ = std::dynamic_pointer_cast<host::TextField>(control);
    return true;
  }
  // Each action (the info button's) adds a line to the file named as the login with ".actions"
  // added.
  host::Button::Action action(std::string_view) override {
    return [this](host::Control&) {
      const auto login = login_.lock();
      if (login && !login->stringValue().empty()) {
        std::ofstream(login->stringValue() + ".actions", std::ios::app) << "action\n";
      }
    };
  }
  host::TextFieldDelegate* textFieldDelegate() override { return this; }
  void controlTextDidChange(const host::Notification& notification) override {
    const auto login = login_.lock();
    if (login && notification.object == login.get()) loginText_ = login->stringValue();
  }

 private:
  void show(std::string text) {
    if (const auto status = status_.lock()) status->setStringValue(std::move(text));
  }

  std::weak_ptr<host::TextField> login_;
  std::weak_ptr<host::TextField> status_;
  std::string loginText_;  // the view is gone by the time the pane is deleted
};

}  // namespace

extern "C" __attribute__((visibility("default"))) host::InstallerPane* InstallerPluginCreatePane(
    host::PaneHost* host) {
  return host != nullptr ? new StallingPane(*host) : nullptr;
}
