// The check's rhythm, with a short interval in place of the day: checks
// repeat, a stop ends the wait at once, and a check that is done ends them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/win32/update/schedule.h"

namespace velmora::framework::update {
namespace {

using Clock = std::chrono::steady_clock;

struct Event {
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(handle); }
};

bool WaitFor(const std::atomic<int>& checks, int count) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (checks < count && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return checks >= count;
}

TEST(UpdateSchedule, RepeatsAfterEachIntervalUntilStopped) {
  Event stop;
  std::atomic<int> checks{0};
  std::thread runner([&] {
    RepeatChecks(stop.handle, 50, [&] {
      ++checks;
      return true;
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  SetEvent(stop.handle);
  runner.join();
  // About a dozen in 600 ms: a loaded machine may wake it late, so fewer,
  // but never more (no check without the wait before it).
  EXPECT_GE(checks, 2);
  EXPECT_LE(checks, 13);
}

TEST(UpdateSchedule, ChecksAtOnceAndAStopEndsTheDaysWait) {
  Event stop;
  std::atomic<int> checks{0};
  std::thread runner([&] {
    RepeatChecks(stop.handle, kRecheckIntervalMs, [&] {
      ++checks;
      return true;
    });
  });
  EXPECT_TRUE(WaitFor(checks, 1)) << "the first check runs at once, not after the interval";
  const auto stopped = Clock::now();
  SetEvent(stop.handle);
  runner.join();
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(2));
  EXPECT_EQ(checks, 1);
}

TEST(UpdateSchedule, NoCheckOnceStoppedAndNoneAfterACheckThatIsDone) {
  Event stop;
  int checks = 0;
  SetEvent(stop.handle);
  RepeatChecks(stop.handle, 10, [&] { return ++checks, true; });
  EXPECT_EQ(checks, 0) << "stopped before the first";

  ResetEvent(stop.handle);
  const auto start = Clock::now();
  RepeatChecks(stop.handle, kRecheckIntervalMs, [&] { return ++checks, false; });
  EXPECT_EQ(checks, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a check that is done ends the checks, no wait";
}

}  // namespace
}  // namespace velmora::framework::update
