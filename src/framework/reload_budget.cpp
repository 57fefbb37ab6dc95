#include "framework/reload_budget.h"

namespace velmora::framework {

bool CrashReloadBudget::TakeReload(Clock::time_point now) noexcept {
  // Only the reloads of the last minute count.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (now - reloads_[i] < kWindow) reloads_[kept++] = reloads_[i];
  }
  count_ = kept;
  if (count_ == kReloads) return false;
  reloads_[count_++] = now;
  return true;
}

}  // namespace velmora::framework
