// TListingRunWatch: keeps the main window alive during a long listing run. Past the quiet
// time it pumps the thread's messages between files and shows the progress in the status
// bar. Drops and commands are held back and handed to the window once the run has ended;
// keys and clicks other than Esc and the close box are dropped. Esc (and RequestStop, which
// the window's close calls) ends the run after the current file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_progress.h"
#include "base/win/message_loop_win.h"
#include "listing/listing_run.h"

class TListingRunWatch : public ListingMonitor {
 public:
  // `show_status` puts a text in the status bar. `loop` is the thread's loop (may be null).
  TListingRunWatch(TMessageLoop* loop, std::function<void(const std::string&)> show_status);
  ~TListingRunWatch() override;
  TListingRunWatch(const TListingRunWatch&) = delete;
  TListingRunWatch& operator=(const TListingRunWatch&) = delete;

  bool FileListed(std::uint64_t files, std::string_view where) override;

  void RequestStop() { stop_requested_ = true; }
  // Keeps a message sent to the window during the run (a drop, a command) for afterwards.
  void Hold(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // After the run: says how it ended when it was long or stopped, then hands the window
  // what was held back, in order.
  void Finish(const ListingRunResult& result);

 private:
  // Dispatches what waits; with `paint`, repaints too.
  void Pump(bool paint);

  static constexpr std::uint64_t kFilesBetweenClockReads = 32;
  // True when `msg` is not for now: held for the end of the run, or dropped (keys and clicks);
  // Esc is taken as the stop.
  bool HoldBack(const MSG& msg);
  void PostHeld();

  TMessageLoop* loop_;
  std::function<void(const std::string&)> show_status_;
  ULONGLONG start_;
  RunPacer pacer_;
  bool stop_requested_ = false;
  bool finished_ = false;
  std::vector<MSG> held_;
};
