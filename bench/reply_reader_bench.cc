// The reply reader on a reply of one mebibyte, per byte, against the JSON library's own parse of
// the same bytes. The reader checks the bytes first (no NUL, valid UTF-8), then makes a pass that
// builds nothing to refuse deep nesting before the library builds the value; the library's parse
// is the last of those steps alone.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/summary.h"
#include "support/utf8.h"
#include "verification/exchange.h"

namespace {

constexpr std::size_t kReplyBytes = 1024 * 1024;

// A granting object padded with what a service's JSON is made of: members, strings with escapes
// and text beyond ASCII, numbers, literals and nesting.
const std::string& largeReply() {
  static const std::string reply = [] {
    std::string text = R"({"access":true,"records":[)";
    const std::string record =
        R"({"id":123456,"name":"Jos\u00e9 \"printer\" caf)"
        "\xC3\xA9"
        R"(","ratio":-0.125e2,"tags":["a","b\/c",null,false],"nested":{"ok":true}})";
    while (text.size() + record.size() + 3 < kReplyBytes) text += record + ",";
    text.back() = ']';
    text += "}";
    text.resize(kReplyBytes - 1, ' ');
    return text + "\n";
  }();
  return reply;
}

void perByte(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largeReply().size()));
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(largeReply().size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VerdictForReply(benchmark::State& state) {
  const std::optional<std::string> reply = largeReply();
  for (auto _ : state) {
    auto verdict = verification::verdictForReply(reply);
    benchmark::DoNotOptimize(verdict);
  }
  if (verification::verdictForReply(reply).outcome != verification::VerifyOutcome::granted) {
    state.SkipWithError("the padded reply is not read as a grant");
  }
  perByte(state);
}

void BM_JsonLibraryParse(benchmark::State& state) {
  const std::string& reply = largeReply();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(reply);
    benchmark::DoNotOptimize(value);
  }
  perByte(state);
}

// The reader's own steps before the library's parse, each alone, to show where its time goes.
void BM_Utf8Check(benchmark::State& state) {
  const std::string& reply = largeReply();
  for (auto _ : state) {
    bool valid = support::isValidUtf8(reply);
    benchmark::DoNotOptimize(valid);
  }
  perByte(state);
}

// A pass of the library's reader that builds nothing, as the reader's nesting guard makes.
class BuildsNothing final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

void BM_PassThatBuildsNothing(benchmark::State& state) {
  const std::string& reply = largeReply();
  for (auto _ : state) {
    BuildsNothing sax;
    bool read = nlohmann::json::sax_parse(reply, &sax);
    benchmark::DoNotOptimize(read);
  }
  perByte(state);
}

BENCHMARK(BM_VerdictForReply)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK(BM_JsonLibraryParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Utf8Check)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();
BENCHMARK(BM_PassThatBuildsNothing)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  return bench::runBenchmarks(
      argc, argv,
      {{"reply reader on 1 MiB against the JSON library's parse", "BM_VerdictForReply",
        "BM_JsonLibraryParse", std::nullopt},
       {"  of which its UTF-8 check", "BM_Utf8Check", "BM_JsonLibraryParse", std::nullopt},
       {"  and its pass that builds nothing", "BM_PassThatBuildsNothing", "BM_JsonLibraryParse",
        std::nullopt}});
}
