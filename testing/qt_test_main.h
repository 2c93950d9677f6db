// QTEST_MAIN for this project's Qt tests, on Qt Widgets: the same program, which also waits, once
// the tests have run, for the threads the test library started to end before the process exits.
//
// Qt Test runs a watchdog thread, which it stops and waits for at the end of the run; but that
// wait returns before the thread itself has ended, and the thread releases its Qt thread data
// only as it ends. Exiting in between, LeakSanitizer's check at exit now and then found that
// data unreferenced and reported it as a leak (152 bytes from Qt's thread set-up).
#pragma once

#include <QApplication>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

namespace testing_support {

// Waits, within the bound, until this process runs no thread but the calling one.
inline void waitForOtherThreadsToEnd(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    const auto threads =
        std::distance(std::filesystem::directory_iterator("/proc/self/task", error),
                      std::filesystem::directory_iterator());
    if (error || threads <= 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testing_support

#define BRELM_QTEST_MAIN(TestObject)                                    \
  int main(int argc, char* argv[]) {                                    \
    int status = 0;                                                     \
    {                                                                   \
      QApplication app(argc, argv);                                     \
      app.setAttribute(Qt::AA_Use96Dpi, true);                          \
      TestObject tc;                                                    \
      QTEST_SET_MAIN_SOURCE_PATH                                        \
      status = QTest::qExec(&tc, argc, argv);                           \
    }                                                                   \
    testing_support::waitForOtherThreadsToEnd(std::chrono::seconds(2)); \
    return status;                                                      \
  }
