// Test support: runs a test's steps against a private keychain again, once, on a fresh one, when
// (and only when) the keychain's program ended on its own during them: KeePassXC 2.7.4 now and
// then ends while it creates an item, for secret-tool too, which is no fault of the code under
// test. Any other failure, or a second end, fails the test as usual.
//
//   onLiveKeychain([&] { return keychain_->stillRuns(); },
//                  [&] { keychain_.reset(); keychain_.emplace(Keychain::keepassxc); },
//                  [&] { ...the test's steps... });
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

namespace testing_support {

// Runs `steps`, holding back what they report on this thread (where the tests assert). Should
// `stillRuns` then say that the keychain has ended, says so on standard output (with the failures
// held back) and in the test's properties, calls `restart` for a fresh keychain and runs `steps`
// once more, reported as usual. Otherwise reports what was held back as it came.
inline void onLiveKeychain(const std::function<bool()>& stillRuns,
                           const std::function<void()>& restart,
                           const std::function<void()>& steps) {
  ::testing::TestPartResultArray held;
  {
    const ::testing::ScopedFakeTestPartResultReporter holding(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &held);
    steps();
  }
  if (!stillRuns()) {
    std::cout << "[  RETRY   ] the keychain's program ended on its own during the test; running "
                 "it again once on a fresh keychain. What the first run reported:\n";
    for (int i = 0; i < held.size(); ++i) std::cout << held.GetTestPartResult(i) << "\n";
    ::testing::Test::RecordProperty("keychain_ended_and_test_ran_again", "true");
    restart();
    steps();
    return;
  }
  for (int i = 0; i < held.size(); ++i) {
    const auto& result = held.GetTestPartResult(i);
    const char* file = result.file_name() ? result.file_name() : "";
    const int line = result.line_number() < 0 ? 0 : result.line_number();
    switch (result.type()) {
      case ::testing::TestPartResult::kSuccess:
        break;
      case ::testing::TestPartResult::kNonFatalFailure:
        ADD_FAILURE_AT(file, line) << result.message();
        break;
      case ::testing::TestPartResult::kFatalFailure:
        [&] { GTEST_FAIL_AT(file, line) << result.message(); }();
        break;
      case ::testing::TestPartResult::kSkip:
        [&] { GTEST_SKIP() << result.message(); }();
        break;
    }
  }
}

}  // namespace testing_support
