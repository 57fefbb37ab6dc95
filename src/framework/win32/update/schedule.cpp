#include "framework/win32/update/schedule.h"

#include <optional>

#include "framework/win32/update/state.h"

namespace velmora::framework::update {

Rhythm DailyRhythm() { return Rhythm{60 * 60 * 1000, LocalDay}; }

void RepeatChecks(HANDLE stop, const Rhythm& rhythm, const std::function<bool()>& check) {
  std::optional<std::string> checked_on;
  // A failed wait (a broken handle) ends the checks rather than spin.
  while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) {
    std::string today = rhythm.day();
    if (today != checked_on) {
      checked_on = std::move(today);
      if (!check()) return;
    }
    if (WaitForSingleObject(stop, rhythm.look_ms) != WAIT_TIMEOUT) return;
  }
}

}  // namespace velmora::framework::update
