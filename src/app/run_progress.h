// How a long listing run shows itself: when the window pumps its messages and refreshes the
// progress in the status bar, and the texts it shows there. A run that ends within its quiet
// time does neither, so a short drop looks as it always did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class RunPacer {
 public:
  // Nothing happens before this; then the window answers at least this often and the
  // status bar is refreshed this often.
  static constexpr std::uint64_t kQuietMs = 500;
  static constexpr std::uint64_t kPumpEveryMs = 50;
  static constexpr std::uint64_t kProgressEveryMs = 250;

  // `progress` also says when the window may repaint: painting at every pump would cost a
  // large drop a third of its time when the pane repaints as lines arrive.
  struct Due {
    bool pump = false;
    bool progress = false;
  };
  // What is due at `elapsed_ms` since the run began (never decreasing between calls).
  Due At(std::uint64_t elapsed_ms) {
    if (elapsed_ms < next_pump_) return {};
    Due due{true, false};
    next_pump_ = elapsed_ms + kPumpEveryMs;
    if (elapsed_ms >= next_progress_) {
      due.progress = true;
      next_progress_ = elapsed_ms + kProgressEveryMs;
    }
    long_run_ = true;
    return due;
  }
  // True once the quiet time has passed: the run has shown itself.
  bool LongRun() const { return long_run_; }

 private:
  std::uint64_t next_pump_ = kQuietMs;
  std::uint64_t next_progress_ = kQuietMs;
  bool long_run_ = false;
};

// 1234567 as "1,234,567".
std::string FormatCount(std::uint64_t count);

// The status bar's texts (Shift-JIS): while a run goes on, with the folder it is in; after a
// run the user stopped; after a long run that listed everything.
std::string RunProgressText(std::uint64_t files, std::string_view where);
std::string RunStoppedText(std::uint64_t files);
std::string RunFinishedText(std::uint64_t files);
