#include "net/http/http_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Date-time values: days since 30 December 1899. Day numbers below were taken from the
// calendar (e.g. 1 January 2006 is 38718), not from the code under test.
constexpr double Time(int hours, int minutes, int seconds, int ms = 0) {
  return (hours * 3600.0 + minutes * 60.0 + seconds + ms / 1000.0) / 86400.0;
}

TEST(RFC1123Date, FormatsDatesAndTimes) {
  const std::pair<double, const char*> cases[] = {
      {38718 + Time(9, 5, 3), "Sun, 01 Jan 2006 09:05:03"},
      {0, "Sat, 30 Dec 1899 00:00:00"},
      {2, "Mon, 01 Jan 1900 00:00:00"},
      {60, "Wed, 28 Feb 1900 00:00:00"},  // 1900 is no leap year
      {61, "Thu, 01 Mar 1900 00:00:00"},
      {36585, "Tue, 29 Feb 2000 00:00:00"},  // but 2000 is one
      {25569, "Thu, 01 Jan 1970 00:00:00"},
      {45657 + Time(23, 59, 59), "Tue, 31 Dec 2024 23:59:59"},
      {2958465 + Time(23, 59, 59), "Fri, 31 Dec 9999 23:59:59"},
      {-693593, "Mon, 01 Jan 0001 00:00:00"},
      // Milliseconds are cut, not rounded into the next second...
      {38718 + Time(12, 0, 0, 999), "Sun, 01 Jan 2006 12:00:00"},
      // ...but a value within half a millisecond of midnight is midnight of the next day.
      {38718 + (86399999.7 / 86400000.0), "Mon, 02 Jan 2006 00:00:00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(RFC1123Date(value), text) << value;
}

TEST(RFC1123Date, DaysBefore1900CountTheTimeForwardFromTheirStart) {
  EXPECT_EQ(RFC1123Date(-1.25), "Fri, 29 Dec 1899 06:00:00");
  EXPECT_EQ(RFC1123Date(-1), "Fri, 29 Dec 1899 00:00:00");
  EXPECT_EQ(RFC1123Date(-7), "Sat, 23 Dec 1899 00:00:00");
  EXPECT_EQ(RFC1123Date(-8), "Fri, 22 Dec 1899 00:00:00");
  EXPECT_EQ(RFC1123Date(-36522), "Wed, 01 Jan 1800 00:00:00");
}

TEST(RFC1123Date, ValuesOutsideTheCalendarGiveNoText) {
  const double values[] = {
      -693594,
      2958466,
      1e300,
      -1e300,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      2958465.999999997,  // rounds to midnight, 1 January 10000
  };
  for (const double value : values) EXPECT_EQ(RFC1123Date(value), "") << value;
}

}  // namespace
