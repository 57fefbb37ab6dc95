#include "framework/win32/update/schedule.h"

namespace velmora::framework::update {

void RepeatChecks(HANDLE stop, DWORD interval_ms, const std::function<bool()>& check) {
  // A failed wait (a broken handle) ends the checks rather than spin.
  while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT && check() &&
         WaitForSingleObject(stop, interval_ms) == WAIT_TIMEOUT) {
  }
}

}  // namespace velmora::framework::update
