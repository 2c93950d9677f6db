// The pane's title looked up under a LANGUAGE of 128 KiB against the same lookup under a
// LANGUAGE of one name. Only the first names of the list are consulted, so the long list may
// cost little more than the short one; a lookup that reads the whole list grows with its
// length (quadratically, once it also checks each name against those before it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/summary.h"
#include "host/contract/bundle.h"

namespace {

namespace fs = std::filesystem;

// A bundle of strings tables in a temporary folder, removed at exit.
struct TableBundle {
  TableBundle() {
    char pattern[] = "/tmp/localized-string-bench-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "Contents");
    std::ofstream(root / "Contents/Info.json") << R"({"executable":"x.so","mainView":"V"})";
    for (const auto& [localization, title] :
         {std::pair{"en", "BRELM Account"}, std::pair{"fr", "Compte BRELM"}}) {
      fs::create_directories(root / "Contents/Resources" / (std::string(localization) + ".lproj"));
      std::ofstream(root / "Contents/Resources" / (std::string(localization) + ".lproj") /
                    "Localizable.strings")
          << "\"PaneTitle\" = \"" << title << "\";";
    }
  }
  ~TableBundle() { fs::remove_all(root); }
  fs::path root;
};

const TableBundle& tableBundle() {
  static const TableBundle bundle;
  return bundle;
}

// Distinct names no table has, then French: each name differs from those before it.
std::string longLanguageList() {
  std::string list;
  for (int i = 0; list.size() < 128 * 1024; ++i) {
    list += std::string(list.empty() ? "" : ":") + char('a' + i / 676 % 26) +
            char('a' + i / 26 % 26) + char('a' + i % 26) + "_" + char('A' + i / 26 % 26) +
            char('A' + i % 26);
  }
  return list + ":fr";
}

void lookUpUnder(benchmark::State& state, const std::string& language) {
  const auto bundle = host::Bundle::atPath(tableBundle().root);
  setenv("LANGUAGE", language.c_str(), 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  for (auto _ : state) {
    auto title = bundle->localizedString("PaneTitle");
    benchmark::DoNotOptimize(title);
  }
}

void BM_TitleUnderLongLanguage(benchmark::State& state) { lookUpUnder(state, longLanguageList()); }

void BM_TitleUnderOneLanguage(benchmark::State& state) { lookUpUnder(state, "fr"); }

BENCHMARK(BM_TitleUnderLongLanguage)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK(BM_TitleUnderOneLanguage)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  // 32 tables tried in vain before the English one, against one found at once.
  return bench::runBenchmarks(argc, argv,
                              {{"title lookup under a LANGUAGE of 128 KiB against one name",
                                "BM_TitleUnderLongLanguage", "BM_TitleUnderOneLanguage", 100.0}});
}
