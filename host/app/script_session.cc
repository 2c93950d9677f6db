/*
 * Drives an Installer from JSON lines and writes back its state after each one. run() alternates
 * readLine(), which lets the pane catch up and finds lines to refuse, and handleLine(), which
 * carries out the event and answers it. An alert comes up in the middle of an event: runModal()
 * then answers that event itself and reads lines in a loop of its own until ok or the end of the
 * input. answered_ and inputEnded_ carry what happened there back to the outer loop, so that no
 * event is answered twice.
 */
#include "host/app/script_session.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "host/app/translation.h"
#include "support/utf8.h"

namespace host {
namespace {

using nlohmann::json;

// Events are flat objects; anything nested deeper is refused while it is read.
constexpr int kMaxEventDepth = 8;

struct TooDeep {};

// Gives a discarded value, which is no object, for broken JSON and for an event nested too deep
// alike, so callers need only is_object().
json parseEvent(const std::string& line) {
  try {
    return json::parse(
        line,
        [](int depth, json::parse_event_t, json&) {
          // The event itself is reported at depth 0 and an array directly in it at depth 1, so the
          // ninth array nested in it is the first to throw.
          if (depth > kMaxEventDepth) throw TooDeep{};
          return true;
        },
        false);
  } catch (const TooDeep&) {
    return json::value_t::discarded;
  }
}

// The pointer leads into `event` and holds only as long as that does; null stands for a missing
// member and for one that is no string.
const std::string* stringMember(const json& event, const char* name) {
  const auto found = event.find(name);
  return found != event.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                    : nullptr;
}

const char* kEntryFieldIds[] = {"login", "password"};

// Only the two ids above pass, so an event cannot edit another text field such as the status. On
// null, `error` says why.
TextField* entryField(Installer& installer, const json& event, std::optional<std::string>& error) {
  const auto* name = stringMember(event, "field");
  if (name == nullptr || (*name != kEntryFieldIds[0] && *name != kEntryFieldIds[1])) {
    error = host::translated("\"field\" must be \"login\" or \"password\"");
    return nullptr;
  }
  if (installer.step() != InstallerStep::pane) {
    error = host::translated("the entry fields are not shown on this step");
    return nullptr;
  }
  auto* field = installer.paneView().find<TextField>(*name);
  if (field == nullptr)
    error = filledIn(host::translated("the pane's view has no field \"{1}\""), {*name});
  return field;
}

// An entry takes no NUL from the user (see TextField); the event says so instead of failing
// silently half way.
const char* textHoldsNul() { return host::translated("\"text\" must not hold a NUL character"); }

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Each code point is one keystroke at the end of the field, so the whole event is linear in the
// text's length: the pieces are views into the event, which no edit touches.
std::optional<std::string> type(TextField& field, const json& event) {
  const auto* text = stringMember(event, "text");
  if (text == nullptr) return host::translated("\"text\" must be a string");
  if (holdsNul(*text)) return textHoldsNul();
  for (const auto piece : support::codePoints(*text)) field.userInsertText(piece);
  return std::nullopt;
}

// The count is compared with the field before the first deletion, so too large a count erases
// nothing: 5 on a field holding "j" is refused and the "j" stays.
std::optional<std::string> erase(TextField& field, const json& event) {
  const auto count = event.find("count");
  // -1 and 2.0 are not read as unsigned numbers and are refused here; 0 passes and erases nothing.
  if (count == event.end() || !count->is_number_unsigned()) {
    return host::translated("\"count\" must be a whole number, 0 or more");
  }
  if (count->get<std::uint64_t>() > support::codePointCount(field.stringValue())) {
    return host::translated("the field holds fewer characters");
  }
  for (auto n = count->get<std::uint64_t>(); n > 0; --n) field.userDeleteBackward();
  return std::nullopt;
}

std::optional<std::string> paste(TextField& field, const json& event) {
  const auto* text = stringMember(event, "text");
  if (text == nullptr) return host::translated("\"text\" must be a string");
  if (holdsNul(*text)) return textHoldsNul();
  field.userReplaceText(*text);
  return std::nullopt;
}

std::optional<std::string> click(Installer& installer, const json& event) {
  const auto* control = stringMember(event, "control");
  if (control == nullptr || *control != "needHelp") {
    return host::translated("\"control\" must be \"needHelp\"");
  }
  if (installer.step() != InstallerStep::pane) {
    return host::translated("the help label is not shown on this step");
  }
  auto* label = installer.paneView().find(*control);
  if (label == nullptr) return host::translated("the pane's view has no control \"needHelp\"");
  label->click();
  return std::nullopt;
}

std::optional<std::string> info(Installer& installer) {
  if (installer.step() != InstallerStep::pane) {
    return host::translated("the info button is not shown on this step");
  }
  auto* button = installer.paneView().find<Button>("info");
  if (button == nullptr) return host::translated("the pane's view has no info button");
  // If the pane shows an alert here, runModal() answers this event and reads further lines before
  // performClick() returns.
  button->performClick();
  return std::nullopt;
}

// The pane bounds each keychain run itself; this bound only keeps a pane that never reports the
// end from holding the session for ever.
constexpr auto kLongestWriteWait = std::chrono::seconds(60);
constexpr auto kWriteWaitSlice = std::chrono::milliseconds(20);

bool writeRunning(const Installer& installer) {
  const auto& write = installer.credentialWrite();
  return write && write->state == CredentialWriteState::running;
}

// Polls: each hostIsIdle() lets the pane take in the end of the write, and steady_clock keeps the
// limit independent of changes to the system time.
std::optional<std::string> waitForWrite(Installer& installer) {
  const auto giveUp = std::chrono::steady_clock::now() + kLongestWriteWait;
  while (writeRunning(installer) && std::chrono::steady_clock::now() < giveUp) {
    installer.hostIsIdle();
    // Looked at again so that a write that has just ended is answered without another 20 ms.
    if (writeRunning(installer)) std::this_thread::sleep_for(kWriteWaitSlice);
  }
  if (writeRunning(installer)) return "the keychain write has not ended";
  return std::nullopt;
}

json storedMember(const Installer& installer) {
  const auto& write = installer.credentialWrite();
  if (!write || write->state == CredentialWriteState::running) return nullptr;
  return write->state == CredentialWriteState::stored;
}

std::string fieldText(Installer& installer, const char* id) {
  const auto* field = installer.paneView().find<TextField>(id);
  return field != nullptr ? field->stringValue() : std::string();
}

}  // namespace

void ScriptSession::run(Installer& installer) {
  installer_ = &installer;
  if (auto* status = installer.paneView().find<TextField>("status")) {
    // Each text the status shows is collected, since one event can change it more than once and
    // the field itself keeps only the last. The observer holds `this`, so the session must live as
    // long as the status can still change.
    status->setDisplayObserver([this](const Control& control) {
      statusChanges_.push_back(static_cast<const TextField&>(control).stringValue());
    });
  }
  std::string line;
  for (const char* refusal; readLine(line, refusal) && handleLine(line, refusal);) {
  }
}

bool ScriptSession::readLine(std::string& line, const char*& refusal) {
  refusal = nullptr;
  const auto status = lines_.next(line);
  if (status == LineReader::Status::end) {
    inputEnded_ = true;
    return false;
  }
  // A line has come, a notice's "ok" included: before it is handled, the pane takes in what has
  // ended since the last one (the silent waits took in the rest) and may prepare its exit check.
  // Nothing of the kind runs at the end of the input, so a run that ends there loads nothing more.
  installer_->hostIsIdle();
  switch (status) {
    case LineReader::Status::end:
      break;
    case LineReader::Status::tooLong:
      refusal = host::translated("the line is longer than 1 MiB");
      break;
    case LineReader::Status::line:
      // The JSON reader would take a NUL for the end of the input and what comes before it for
      // the whole line.
      if (line.find('\0') != std::string::npos) {
        refusal = host::translated("the line holds a NUL byte");
      }
      break;
  }
  return true;
}

// Runs after readLine() has called hostIsIdle(), so a status change made there is not counted for
// the new event.
void ScriptSession::beginEvent() {
  statusChanges_.clear();
  opened_.clear();
  answered_ = false;
}

bool ScriptSession::handleLine(const std::string& line, const char* refusal) {
  beginEvent();
  bool quit = false;
  const auto error = refusal != nullptr ? refusal : handleEvent(line, quit);
  if (inputEnded_) return false;  // the input ended inside a modal alert
  // After a notice closed by ok, this is the answer to the ok: runModal() began that event and
  // left it unanswered, while the event that showed the notice had its answer before.
  if (!answered_) answer(error);
  return !quit;
}

std::optional<std::string> ScriptSession::handleEvent(const std::string& line, bool& quit) {
  const auto event = parseEvent(line);
  if (!event.is_object()) return host::translated("not a JSON object");
  const auto* action = stringMember(event, "do");
  if (action == nullptr) return host::translated("\"do\" must name the event");
  if (notice_) return host::translated("a notice is open: only \"ok\" is accepted");
  Installer& installer = *installer_;
  if (installer.exitCheckRunning()) {
    return host::translated("the pane's exit check is running: nothing reaches the pane");
  }
  if (*action == "continue") {
    // Only a press that is not taken is an error; a pane that refuses to be left shows that in its
    // status, with a null error.
    if (!installer.pressContinue()) return host::translated("Continue is disabled");
  } else if (*action == "back") {
    if (!installer.pressBack()) return host::translated("Go Back is disabled");
  } else if (*action == "type" || *action == "erase" || *action == "paste") {
    std::optional<std::string> error;
    auto* field = entryField(installer, event, error);
    if (field == nullptr) return error;
    if (*action == "type") return type(*field, event);
    if (*action == "erase") return erase(*field, event);
    return paste(*field, event);
  } else if (*action == "click") {
    return click(installer, event);
  } else if (*action == "info") {
    return info(installer);
  } else if (*action == "wait") {
    return waitForWrite(installer);
  } else if (*action == "ok") {
    // An ok that closes a notice is read by runModal() and does not get here.
    return host::translated("no notice is open");
  } else if (*action == "quit") {
    quit = true;
  } else {
    return filledIn(host::translated("unknown event \"{1}\""), {*action});
  }
  return std::nullopt;
}

bool ScriptSession::openURL(const std::string& url) {
  opened_.push_back(url);
  return true;
}

// Runs inside the event that showed the alert. notice_ is set before the first answer, which thus
// shows it, and reset before the return, so the answer to ok shows none. The result is 0 for ok
// and for the end of the input alike.
std::size_t ScriptSession::runModal(const Alert& alert) {
  notice_ = alert;
  answer(std::nullopt);  // the event that showed the alert is answered while the alert is up
  std::string line;
  for (const char* refusal; readLine(line, refusal);) {
    beginEvent();
    if (refusal != nullptr) {
      answer(refusal);
      continue;
    }
    const auto event = parseEvent(line);
    const auto* action = event.is_object() ? stringMember(event, "do") : nullptr;
    if (action != nullptr && *action == "ok") break;
    answer(event.is_object() ? host::translated("a notice is open: only \"ok\" is accepted")
                             : host::translated("not a JSON object"));
  }
  notice_.reset();
  return 0;
}

// The password is given only by its number of code points: "sésame" counts 6, though it has 7
// bytes.
void ScriptSession::answer(const std::optional<std::string>& error) {
  Installer& installer = *installer_;
  json notice = nullptr;
  if (notice_) {
    notice = {{"message", notice_->messageText},
              {"informative", notice_->informativeText},
              {"buttons", notice_->buttons}};
  }
  const auto* status = installer.paneView().find<TextField>("status");
  const json reply = {
      {"step", stepName(installer.step())},
      {"title", installer.stepTitle()},
      {"login", fieldText(installer, "login")},
      {"passwordLength", support::codePointCount(fieldText(installer, "password"))},
      {"status", status != nullptr ? status->stringValue() : std::string()},
      {"statusChanges", statusChanges_},
      {"continueEnabled", installer.continueEnabled()},
      {"backEnabled", installer.backEnabled()},
      {"opened", opened_},
      {"stored", storedMember(installer)},
      {"summary", installer.step() == InstallerStep::summary ? json(installer.summaryParagraphs())
                                                             : json(nullptr)},
      {"notice", notice},
      {"error", error ? json(*error) : json(nullptr)},
  };
  // The indent of -1 keeps the answer on one line, with line breaks inside texts escaped. Bytes
  // that are not UTF-8 are replaced, where dump() would throw by default. The flush lets a caller
  // wait for this answer before it sends the next event.
  output_ << reply.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
  answered_ = true;
}

}  // namespace host
