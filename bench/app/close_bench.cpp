// Where the time of a close goes: Quorvel's window is closed (WM_CLOSE) and timed until the
// window is gone and until the process has ended, beside the same for a minimal window
// program (one window, a message loop). Prints the median of a few rounds of each and the
// ratio of the two ends.
//
//   close_bench.exe            (run with scripts/wine-exec)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"

namespace {

constexpr int kRounds = 5;

struct CloseTimes {
  double window_gone_ms = 0;
  double process_ended_ms = 0;
};

double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool CloseOnce(const std::string& exe, const char* window_class, CloseTimes& times) {
  e2e::Process process;
  if (!process.Start(exe)) return false;
  HWND window = process.WaitForWindow(window_class, nullptr, 15000);
  if (!window) return false;
  Sleep(500);  // settled: shown, painted, idle
  const double start = Now();
  PostMessageA(window, WM_CLOSE, 0, 0);
  while (IsWindow(window)) Sleep(1);
  times.window_gone_ms = Now() - start;
  if (process.WaitForExit(30000) < 0) return false;
  times.process_ended_ms = Now() - start;
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Measure(const char* name, const std::string& exe, const char* window_class,
             CloseTimes& median) {
  std::vector<double> gone, ended;
  for (int round = 0; round < kRounds; ++round) {
    CloseTimes times;
    if (!CloseOnce(exe, window_class, times)) {
      std::fprintf(stderr, "close_bench: %s did not start or close\n", name);
      return false;
    }
    gone.push_back(times.window_gone_ms);
    ended.push_back(times.process_ended_ms);
  }
  median = {Median(gone), Median(ended)};
  std::printf("%-16s window gone after %7.1f ms, process ended after %7.1f ms (median of %d)\n",
              name, median.window_gone_ms, median.process_ended_ms, kRounds);
  return true;
}

std::string BesideThisProgram(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\') + 1) + name;
}

}  // namespace

int main() {
  const std::string sandbox = e2e::MakeSandbox("close_bench");
  CloseTimes quorvel, minimal;
  if (!Measure("Quorvel", sandbox + "\\Quorvel.exe", "TZRKMainForm", quorvel)) return 1;
  if (!Measure("minimal window", BesideThisProgram("minimal_window.exe"), "MinimalWindow",
               minimal)) {
    return 1;
  }
  std::printf("ratio Quorvel / minimal window (process ended): %.2f\n",
              quorvel.process_ended_ms / minimal.process_ended_ms);
  return 0;
}
