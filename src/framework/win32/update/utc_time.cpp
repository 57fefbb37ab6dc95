#include "framework/win32/update/utc_time.h"

#include <cstdio>

namespace velmora::framework::update {
namespace {

// The decimal number of `text`'s characters from `start`, all digits.
std::optional<int> Number(std::string_view text, std::size_t start, std::size_t count) {
  int value = 0;
  for (std::size_t i = start; i < start + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text) {
  using namespace std::chrono;
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = Number(text, 0, 4), mo = Number(text, 5, 2), d = Number(text, 8, 2);
  const auto h = Number(text, 11, 2), mi = Number(text, 14, 2), s = Number(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  return sys_seconds{sys_days{date}} + hours{*h} + minutes{*mi} + seconds{*s};
}

std::string UtcTimeText(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  const sys_days date_days = floor<days>(time);
  const year_month_day date{date_days};
  const hh_mm_ss clock{time - date_days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace velmora::framework::update
