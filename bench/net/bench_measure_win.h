// Time and memory figures, and our client's GET, shared by the network benchmarks.
#pragma once

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/win/file_stream_win.h"
#include "net/http/http_cli_win.h"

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

// The best time of `rounds` runs of `run`, which returns the bytes it moved; a run that moved
// other than `expected` ends the benchmark, since its time would mean nothing.
template <typename Run>
double Best(int rounds, long long expected, const char* name, Run run) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const double start = Now();
    const long long got = run();
    const double seconds = Now() - start;
    if (got != expected) {
      std::printf("%s: got %lld bytes, expected %lld\n", name, got, expected);
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
}

// Our client: a synchronous GET into a file stream. Returns the body size.
inline long long ClientGet(const std::string& url, const std::string& out) {
  TFileStream file(out, TFileStream::kCreate);
  THttpCli http;
  http.DocStream = &file;
  http.URL = url;
  http.Get();
  return http.ReceivedBytes();
}
