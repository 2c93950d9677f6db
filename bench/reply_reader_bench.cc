// The reply reader per byte against the JSON library's own parse of the same bytes, at each size
// from the smallest grant to the largest reply taken (15 B to 1 MiB). The reader checks the bytes
// first (no NUL, valid UTF-8), then has the library build the value while it counts the nesting;
// the library's parse is that last step alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/summary.h"
#include "support/utf8.h"
#include "verification/exchange.h"

namespace {

// A granting object of `bytes` bytes, padded with what a service's JSON is made of: members,
// strings with escapes and text beyond ASCII, numbers, literals and nesting.
std::string replyOf(std::size_t bytes) {
  std::string text = R"({"access":true)";
  if (bytes <= text.size() + 1) return text + "}";
  text += R"(,"records":[)";
  const std::string record =
      R"({"id":123456,"name":"Jos\u00e9 \"printer\" caf)"
      "\xC3\xA9"
      R"(","ratio":-0.125e2,"tags":["a","b\/c",null,false],"nested":{"ok":true}})";
  do {
    text += record + ",";
  } while (text.size() + record.size() + 3 < bytes);
  text.back() = ']';
  text += "}";
  if (text.size() + 1 < bytes) text.resize(bytes - 1, ' ');
  return text + "\n";
}

struct Size {
  const char* name;
  std::size_t bytes;
};
constexpr Size kSizes[] = {
    {"15B", 15}, {"1KiB", 1024}, {"64KiB", 64 * 1024}, {"1MiB", 1024 * 1024}};

void perByte(benchmark::State& state, const std::string& reply) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(reply.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void verdictForReply(benchmark::State& state, const std::string& text) {
  const std::optional<std::string> reply = text;
  for (auto _ : state) {
    auto verdict = verification::verdictForReply(reply);
    benchmark::DoNotOptimize(verdict);
  }
  if (verification::verdictForReply(reply).outcome != verification::VerifyOutcome::granted) {
    state.SkipWithError("the padded reply is not read as a grant");
  }
  perByte(state, text);
}

void jsonLibraryParse(benchmark::State& state, const std::string& reply) {
  for (auto _ : state) {
    auto value = nlohmann::json::parse(reply);
    benchmark::DoNotOptimize(value);
  }
  perByte(state, reply);
}

// The reader's own check before the library's parse, alone, to show its share.
void utf8Check(benchmark::State& state, const std::string& reply) {
  for (auto _ : state) {
    bool valid = support::isValidUtf8(reply);
    benchmark::DoNotOptimize(valid);
  }
  perByte(state, reply);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Comparison> comparisons;
  for (const auto& [name, bytes] : kSizes) {
    const std::string reply = replyOf(bytes);
    const std::string suffix = std::string("/") + name;
    for (const auto& [prefix, run] : {std::pair{"BM_VerdictForReply", &verdictForReply},
                                      std::pair{"BM_JsonLibraryParse", &jsonLibraryParse},
                                      std::pair{"BM_Utf8Check", &utf8Check}}) {
      benchmark::RegisterBenchmark(
          (prefix + suffix).c_str(),
          [run = run, reply](benchmark::State& state) { run(state, reply); })
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(10)
          ->ReportAggregatesOnly();
    }
    comparisons.push_back(
        {"reply reader on " + std::to_string(reply.size()) + " B against the JSON library's parse",
         "BM_VerdictForReply" + suffix, "BM_JsonLibraryParse" + suffix, 1.2});
    comparisons.push_back({"  of which its UTF-8 check", "BM_Utf8Check" + suffix,
                           "BM_JsonLibraryParse" + suffix, std::nullopt});
  }
  return bench::runBenchmarks(argc, argv, comparisons);
}
