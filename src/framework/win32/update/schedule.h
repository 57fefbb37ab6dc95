// The check's rhythm while the window stays open: one check at once, then
// one on each later calendar day, until the program ends.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace velmora::framework::update {

// When a check is due: the clock is looked at every `look_ms`, and a check
// runs when `day()` is not the day the last one ran. A wait does not count
// time the computer sleeps (Windows 8 and later), so a day-long wait would
// stretch over the nights of a laptop that sleeps with the window open;
// hourly looks keep the delay after a wake to an hour at most.
struct Rhythm {
  DWORD look_ms = 0;
  std::function<std::string()> day;
};

// Hourly looks at the user's local calendar day.
Rhythm DailyRhythm();

// Runs `check` at once and again whenever a look finds another day, until
// `stop` (an event) is signalled or `check` returns false (nothing more to
// do in this run). Returns as soon as `stop` is signalled between checks;
// a check that runs is never cut short.
void RepeatChecks(HANDLE stop, const Rhythm& rhythm, const std::function<bool()>& check);

}  // namespace velmora::framework::update
