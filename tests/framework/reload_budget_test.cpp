#include "framework/reload_budget.h"

#include <gtest/gtest.h>

namespace velmora::framework {
namespace {

using std::chrono::seconds;
using Clock = CrashReloadBudget::Clock;

TEST(CrashReloadBudget, AllowsThreeReloadsAMinuteAndFreesThemAsTheyAge) {
  CrashReloadBudget budget;
  const Clock::time_point start{seconds(1000)};
  EXPECT_TRUE(budget.TakeReload(start));
  EXPECT_TRUE(budget.TakeReload(start + seconds(10)));
  EXPECT_TRUE(budget.TakeReload(start + seconds(20)));
  // A crash loop: the fourth within the minute is refused, and refusals do
  // not count.
  EXPECT_FALSE(budget.TakeReload(start + seconds(30)));
  EXPECT_FALSE(budget.TakeReload(start + seconds(59)));
  // A minute after the first reload, its place is free again; only its.
  EXPECT_TRUE(budget.TakeReload(start + seconds(60)));
  EXPECT_FALSE(budget.TakeReload(start + seconds(65)));
  EXPECT_TRUE(budget.TakeReload(start + seconds(70)));
  // All aged out at once.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.TakeReload(start + seconds(300)));
  EXPECT_FALSE(budget.TakeReload(start + seconds(300)));
}

TEST(CrashReloadBudget, ResetGivesTheWholeBudgetBack) {
  CrashReloadBudget budget;
  const Clock::time_point start{seconds(5)};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.TakeReload(start));
  EXPECT_FALSE(budget.TakeReload(start));
  budget.Reset();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.TakeReload(start));
  EXPECT_FALSE(budget.TakeReload(start));
}

}  // namespace
}  // namespace velmora::framework
