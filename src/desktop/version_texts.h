// The memory figures of the version dialog, formatted as it shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the user's locale groups the digits of a number: the separator and the group sizes
// from the right as the system states them ("3;0" threes throughout, "3;2;0" a three and then
// twos, "3" one group of three and the rest together, "0" or "" no grouping).
struct DigitGrouping {
  std::string separator = ",";
  std::string sizes = "3;0";
};

// `digits` (only digits) with the separator between its groups.
std::string GroupDigits(std::string_view digits, const DigitGrouping& grouping);

// The total physical memory in kilobytes, rounded to the nearest (half up), grouped, then
// " KB": 523,763,712 bytes read "511,488 KB".
std::string TotalMemoryText(std::uint64_t total_bytes, const DigitGrouping& grouping);

// The memory load in percent: "45 %".
std::string MemoryLoadText(unsigned long load_percent);

#ifdef _WIN32
// The same figures for this machine, from the system's memory status and the user's locale.
std::string TotalMemoryText();
std::string MemoryLoadText();
#endif
