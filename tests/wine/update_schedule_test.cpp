// The check's rhythm, with short looks and a day the test turns: a check at
// once, another only once the day has changed, a stop that ends the wait at
// once, and a check that is done ends them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "framework/win32/update/schedule.h"

namespace velmora::framework::update {
namespace {

using Clock = std::chrono::steady_clock;

struct Event {
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(handle); }
};

// The day as the test sets it, and how often the schedule looked at it.
class TestDay {
 public:
  Rhythm Looks(DWORD look_ms) {
    return Rhythm{look_ms, [this] {
                    ++looks_;
                    std::lock_guard guard(lock_);
                    return day_;
                  }};
  }
  void Turn(std::string day) {
    std::lock_guard guard(lock_);
    day_ = std::move(day);
  }
  int looks() const { return looks_; }

 private:
  std::mutex lock_;
  std::string day_ = "2026-12-14";
  std::atomic<int> looks_{0};
};

template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

TEST(UpdateSchedule, ChecksAtOnceThenOnlyWhenALookFindsAnotherDay) {
  Event stop;
  TestDay day;
  std::atomic<int> checks{0};
  std::thread runner([&] {
    RepeatChecks(stop.handle, day.Looks(10), [&] {
      ++checks;
      return true;
    });
  });
  EXPECT_TRUE(WaitUntil([&] { return day.looks() >= 6; })) << "it looks at the day again and again";
  EXPECT_EQ(checks, 1) << "one check on the first day, however many looks";
  day.Turn("2026-12-15");
  EXPECT_TRUE(WaitUntil([&] { return checks >= 2; })) << "a look that finds the next day checks";
  const int looks = day.looks();
  EXPECT_TRUE(WaitUntil([&] { return day.looks() >= looks + 5; }));
  EXPECT_EQ(checks, 2);
  // A clock set back is another day too.
  day.Turn("2026-12-14");
  EXPECT_TRUE(WaitUntil([&] { return checks >= 3; }));
  SetEvent(stop.handle);
  runner.join();
  EXPECT_EQ(checks, 3);
}

TEST(UpdateSchedule, ADailyRhythmLooksHourlyAtTheLocalDay) {
  const Rhythm daily = DailyRhythm();
  EXPECT_EQ(daily.look_ms, 60u * 60 * 1000);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string day = daily.day();
  EXPECT_EQ(day.size(), 10u);
  EXPECT_EQ(day.substr(0, 4), std::to_string(now.wYear));
}

TEST(UpdateSchedule, AStopEndsTheHoursWaitAtOnce) {
  Event stop;
  TestDay day;
  std::atomic<int> checks{0};
  std::thread runner([&] {
    RepeatChecks(stop.handle, day.Looks(DailyRhythm().look_ms), [&] {
      ++checks;
      return true;
    });
  });
  EXPECT_TRUE(WaitUntil([&] { return checks >= 1; })) << "the first check runs at once, not after a look";
  const auto stopped = Clock::now();
  SetEvent(stop.handle);
  runner.join();
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(2));
  EXPECT_EQ(checks, 1);
}

TEST(UpdateSchedule, NoCheckOnceStoppedAndNoneAfterACheckThatIsDone) {
  Event stop;
  TestDay day;
  int checks = 0;
  SetEvent(stop.handle);
  RepeatChecks(stop.handle, day.Looks(10), [&] { return ++checks, true; });
  EXPECT_EQ(checks, 0) << "stopped before the first";

  ResetEvent(stop.handle);
  const auto start = Clock::now();
  RepeatChecks(stop.handle, DailyRhythm(), [&] { return ++checks, false; });
  EXPECT_EQ(checks, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a check that is done ends the checks, no wait";
}

}  // namespace
}  // namespace velmora::framework::update
