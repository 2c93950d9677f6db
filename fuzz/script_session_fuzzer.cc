// The automation mode on any input, driving an installer around a small in-memory pane: every
// line read gets exactly one answer, each a JSON object on a line of its own, the login never
// takes a NUL, and nothing crashes, throws or hangs, whatever the events, their nesting or their
// bytes. The seeds and fuzz/script_session.dict lead it to edits and erases of fields longer
// than the small-string buffer, where the text lives on the heap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "host/app/installer.h"
#include "host/app/script_session.h"
#include "host/app/test_pane.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The lines std::getline finds in the text.
std::size_t lineCount(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines + (!text.empty() && text.back() != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream input(text);
  std::ostringstream output;
  host::ScriptSession session(input, output);
  host::Installer installer(session, session);
  auto pane = std::make_unique<host::testing::TestPane>(installer);
  // The first byte picks how the pane answers, so that both ways through its exit are taken.
  pane->exitAnswer = size > 0 && (data[0] & 1) != 0;
  auto view = host::loadView(host::testing::kTestViewDescription, *pane);
  installer.attachPane(host::LoadedPlugin{"fuzz", std::move(pane), std::move(view)});
  session.run(installer);

  std::istringstream answers(output.str());
  std::size_t answered = 0;
  for (std::string line; std::getline(answers, line); ++answered) {
    const auto answer = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    require(answer.is_object() && answer.contains("step") && answer.contains("error"));
    const auto login = answer.find("login");
    require(login != answer.end() && login->is_string() &&
            login->get_ref<const std::string&>().find('\0') == std::string::npos);
  }
  // A quit ends the session early; without one, every line is answered.
  require(answered <= lineCount(text));
  if (text.find("quit") == std::string::npos) require(answered == lineCount(text));
  return 0;
}
