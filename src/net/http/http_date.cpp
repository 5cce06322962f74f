#include "net/http/http_date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr char kDayNames[] = "MonTueWedThuFriSatSun";
constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::int64_t kMsPerDay = 86'400'000;
// Day numbers of 1 January 0001 and 31 December 9999 on the 1899-12-30 scale.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;
constexpr std::int64_t kUnixEpochDay = 25569;  // 1 January 1970

struct CivilDate {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

// Proleptic Gregorian date of a day counted from 1 January 1970 (days may be negative).
CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;  // shift the epoch to 1 March 0000, so leap days end each 4-year cycle
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * march_month + 2) / 5 + 1);
  const int month = static_cast<int>(march_month < 10 ? march_month + 3 : march_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string RFC1123Date(double date_time) {
  if (!(date_time > kFirstDay - 1 && date_time < kLastDay + 1)) return std::string();
  std::int64_t days = static_cast<std::int64_t>(date_time);  // toward zero: the day itself
  std::int64_t ms = std::llround(std::fabs(date_time - static_cast<double>(days)) * kMsPerDay);
  if (ms >= kMsPerDay) {  // 23:59:59.9996 rounds to the next midnight
    ms -= kMsPerDay;
    ++days;
  }
  const CivilDate date = CivilFromDays(days - kUnixEpochDay);
  if (date.year < 1 || date.year > 9999) return std::string();

  // Day 2 of the scale, 1 January 1900, is a Monday; floor modulo keeps earlier days right.
  const int weekday = static_cast<int>(((days - 2) % 7 + 7) % 7);
  const std::int64_t seconds = ms / 1000;
  char text[40];
  std::snprintf(text, sizeof text, "%.3s, %2.2d %.3s %4.4d %2.2d:%2.2d:%2.2d",
                kDayNames + weekday * 3, date.day, kMonthNames + (date.month - 1) * 3,
                static_cast<int>(date.year), static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}
