// How often a window reloads its page by itself after the engine's page
// process died: at most three times within a minute. A page that takes its
// process down on every load (a crash loop) is then left as it is, rather
// than reloaded for ever.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace velmora::framework {

class CrashReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReloads = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  // Whether a reload at `now` is within the budget; if it is, it counts.
  bool TakeReload(Clock::time_point now) noexcept;
  // Forgets the reloads made (a new engine starts with the whole budget).
  void Reset() noexcept { count_ = 0; }

 private:
  std::array<Clock::time_point, kReloads> reloads_{};  // oldest first
  std::size_t count_ = 0;
};

}  // namespace velmora::framework
