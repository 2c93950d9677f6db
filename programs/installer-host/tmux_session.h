// A program run in a terminal of its own, for end-to-end tests: a private tmux server with one
// window, keys typed into it, and its screen read back, as a person at that terminal would.
//
// The program runs under a small shell that records the terminal's settings before it starts
// and after it ends, and its exit status, so that tests can tell whether it put the terminal
// back as it found it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class TmuxSession {
 public:
  struct Options {
    int width = 100;
    int height = 30;
    // "NAME=value" entries set for the program only.
    std::vector<std::string> environment;
  };

  // Starts `command` (argv[0] an absolute path). Throws std::runtime_error when tmux cannot.
  TmuxSession(const std::vector<std::string>& command, const Options& options);
  // Ends the terminal, which hangs up on the program, and waits for the program to end: nothing
  // it does on its way out (a file it leaves, a run it waits for) outlasts the session.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux's names ("Enter", "Tab", "C-q", "M-c", "Escape"), one at a time: each is sent
  // once the program has read the one before, so that it takes each as a key of its own.
  void press(const std::vector<std::string>& keys);
  // Keys sent in one go, as a fast typist, a paste or an auto-typing tool gives them: the program
  // reads them at once. Entries that are no key name are typed as text, mouseClick's included.
  void pressTogether(const std::vector<std::string>& keys);
  // Text typed as it is, one character at a time.
  void type(const std::string& text);
  // Text typed while the program is busy and not reading: sent without waiting for it.
  void typeAhead(const std::string& text);
  // Waits until the program has read everything typed so far; false when it has not within the
  // wait. For text typed ahead while the program reads only to drop what comes.
  bool waitUntilRead(std::chrono::milliseconds wait = std::chrono::seconds(10));

  // A click of the primary mouse button at that cell (1-based), as the terminal reports it to a
  // program that asked for mouse events.
  void click(int column, int row);
  // What the terminal reports for that click, to be sent inside a burst of pressTogether.
  static std::string mouseClick(int column, int row);
  struct Cell {
    int column;
    int row;
  };
  // Where `text` begins on the screen, in the lowest row that shows it, or nothing.
  std::optional<Cell> locate(const std::string& text);

  std::string screen();
  // The screen with its colours and attributes as escape sequences.
  std::string styledScreen();
  // Waits until the screen shows `text`; false when it does not within the wait.
  bool waitFor(const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(30));
  bool waitForAbsence(const std::string& text,
                      std::chrono::milliseconds wait = std::chrono::seconds(30));

  void resize(int width, int height);
  // A tmux format variable of the window's pane, such as "#{alternate_on}".
  std::string paneFormat(const std::string& format);

  // The process id of the program while it runs.
  std::optional<pid_t> programPid();
  // The program's exit status once it has ended ("143" after SIGTERM, as the shell reports it).
  std::optional<std::string> exitStatus(std::chrono::milliseconds wait = std::chrono::seconds(30));
  // The terminal's settings (stty -g) before the program started and after it ended.
  std::string settingsBefore();
  std::string settingsAfter();

 private:
  std::vector<std::string> run(const std::vector<std::string>& arguments);
  void send(const std::vector<std::string>& sendKeysArguments);

  std::string socket_;
  std::filesystem::path folder_;
  int terminal_ = -1;  // the terminal's device, opened only to look at its input queue
};

}  // namespace testing_support
