// The date text of HTTP headers such as "If-Modified-Since: ".
#pragma once

#include <string>

// `date_time` counts days from 30 December 1899, 0:00 (whole part: the day, fraction: the time
// of day; for a negative value the fraction still counts forward from the start of its day,
// so -1.25 is 29 December 1899, 6:00). Gives e.g. "Sun, 01 Jan 2006 09:05:03": English day
// and month names, the time rounded to the millisecond and then cut to the second. No time
// zone conversion and no " GMT": the caller appends it.
// Years outside 1 to 9999, NaN and infinities give an empty text.
std::string RFC1123Date(double date_time);
