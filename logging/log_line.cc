#include "logging/log_line.h"

#include "support/display_text.h"

namespace logging {
namespace {

// Writes `value` as `width` digits, with leading zeros, ending just before `end`.
void putDigits(char* end, int width, std::int64_t value) {
  for (int i = 1; i <= width; ++i) {
    end[-i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's days_from_civil,
// inverted): integer arithmetic only, unlike gmtime_r, which a signal handler may not call.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

void formatTimeStamp(std::int64_t millisecondsSinceEpoch, char (&out)[kTimeStampLength]) {
  constexpr std::int64_t kMillisecondsADay = 86'400'000;
  std::int64_t days = millisecondsSinceEpoch / kMillisecondsADay;
  std::int64_t ofDay = millisecondsSinceEpoch % kMillisecondsADay;
  if (ofDay < 0) {
    ofDay += kMillisecondsADay;
    --days;
  }
  const CivilDate date = civilFromDays(days);
  // "YYYY-MM-DDTHH:MM:SS.mmmZ "; a year outside 0 to 9999 keeps its last four digits.
  char* const p = out;
  putDigits(p + 4, 4, date.year < 0 ? 0 : date.year);
  p[4] = '-';
  putDigits(p + 7, 2, date.month);
  p[7] = '-';
  putDigits(p + 10, 2, date.day);
  p[10] = 'T';
  putDigits(p + 13, 2, ofDay / 3'600'000);
  p[13] = ':';
  putDigits(p + 16, 2, ofDay / 60'000 % 60);
  p[16] = ':';
  putDigits(p + 19, 2, ofDay / 1000 % 60);
  p[19] = '.';
  putDigits(p + 23, 3, ofDay % 1000);
  p[23] = 'Z';
  p[24] = ' ';
}

std::string logLine(std::string_view text, std::chrono::system_clock::time_point when) {
  char stamp[kTimeStampLength];
  formatTimeStamp(
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count(),
      stamp);
  std::string line(stamp, kTimeStampLength);
  line += support::withVisibleControls(text);
  line += '\n';
  return line;
}

}  // namespace logging
