// The installer's automation mode: events in, one answer each, as JSON lines.
//
// Reads one JSON event per line from the input and writes exactly one JSON answer per event, on
// one line, flushed, in order. Nothing else is written to the output. Packaging pipelines and the
// tests drive the installer through it, so the event and answer formats are a contract:
//
//   {"do":"continue"} {"do":"back"} {"do":"quit"} {"do":"info"} {"do":"ok"}
//   {"do":"type","field":"login"|"password","text":T}   one change per code point of T
//   {"do":"erase","field":F,"count":N}                  one change per code point removed
//   {"do":"paste","field":F,"text":T}                    replaces the text: one change
//   {"do":"click","control":"needHelp"}
//   {"do":"wait"}         answered once the keychain write a grant started has ended (at once
//                         when none is running)
//
// A line longer than kMaxLineBytes or holding a NUL byte is refused, and so is a type or paste
// whose text holds a NUL: the entries never take one.
//
// An answer holds step, title, login, passwordLength, status, statusChanges, continueEnabled,
// backEnabled, opened, stored, summary, notice and error. "stored" is null until the keychain
// write of the last grant has ended, then true or false; "summary" holds the summary's
// paragraphs on the summary step and is null elsewhere. In this mode addresses to open are only
// recorded, and an alert holds the input as a modal loop would: while it is up, every event but ok
// is refused.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/app/installer.h"
#include "host/app/line_reader.h"

namespace host {

class ScriptSession final : public Workspace, public AlertPresenter {
 public:
  // Longer lines are refused without being held whole.
  static constexpr std::size_t kMaxLineBytes = 1024 * 1024;

  ScriptSession(std::istream& input, std::ostream& output)
      : lines_(input, kMaxLineBytes), output_(output) {}

  // Handles events until the end of the input or a quit event.
  void run(Installer& installer);

  bool openURL(const std::string& url) override;
  std::size_t runModal(const Alert& alert) override;

 private:
  void beginEvent();
  // False once the session is over. A refused line (too long, a NUL byte) is answered with
  // its refusal and not read as an event.
  bool handleLine(const std::string& line, const char* refusal);
  std::optional<std::string> handleEvent(const std::string& line, bool& quit);
  void answer(const std::optional<std::string>& error);
  // False at the end of the input; else the line, and why it is refused or null.
  bool readLine(std::string& line, const char*& refusal);

  LineReader lines_;
  std::ostream& output_;
  Installer* installer_ = nullptr;
  std::vector<std::string> statusChanges_;
  std::vector<std::string> opened_;
  std::optional<Alert> notice_;
  bool answered_ = false;
  bool inputEnded_ = false;
};

}  // namespace host
