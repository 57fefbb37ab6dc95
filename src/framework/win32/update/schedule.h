// The check's rhythm while the window stays open: one check at once, then
// one a day, until the program ends.
#pragma once

#include <windows.h>

#include <functional>

namespace velmora::framework::update {

// A day between the end of one check and the start of the next.
inline constexpr DWORD kRecheckIntervalMs = 24 * 60 * 60 * 1000;

// Runs `check` at once and again `interval_ms` after each one ended, until
// `stop` (an event) is signalled or `check` returns false (nothing more to
// do in this run). Returns as soon as `stop` is signalled between checks;
// a check that runs is never cut short.
void RepeatChecks(HANDLE stop, DWORD interval_ms, const std::function<bool()>& check);

}  // namespace velmora::framework::update
