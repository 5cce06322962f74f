// Time and memory figures shared by the network benchmarks.
#pragma once

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

// Seconds from the performance counter (not <chrono>, which does not build with the
// Shift-JIS execution character set).
inline double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double PeakWorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}
