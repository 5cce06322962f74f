#include "app/listing_run_watch_win.h"

namespace {

bool IsKeyboard(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsMouseButton(UINT message) {
  return (message > WM_MOUSEMOVE && message <= WM_MOUSELAST) ||
         (message > WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

TListingRunWatch::TListingRunWatch(TMessageLoop* loop,
                                   std::function<void(const std::string&)> show_status)
    : loop_(loop), show_status_(std::move(show_status)), start_(GetTickCount64()) {}

TListingRunWatch::~TListingRunWatch() {
  if (finished_) return;
  // A run left by an error: its progress is no longer true (the error is reported on its
  // own), and what it held back is still handed on.
  if (pacer_.LongRun()) show_status_("");
  PostHeld();
}

bool TListingRunWatch::FileListed(std::uint64_t files, std::string_view where) {
  // The clock every few files only: a few hundred lines take well under a millisecond.
  if (files % kFilesBetweenClockReads != 0 && !stop_requested_) return true;
  const RunPacer::Due due = pacer_.At(GetTickCount64() - start_);
  if (due.progress && !stop_requested_) show_status_(RunProgressText(files, where));
  if (due.pump) Pump(due.progress);
  return !stop_requested_;
}

void TListingRunWatch::Pump(bool paint) {
  // Between progress steps only what is sent, posted or typed: a repaint of the pane costs
  // far more than a file's line.
  const UINT filter = paint ? 0 : PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE | PM_QS_INPUT;
  MSG msg{};
  while (!stop_requested_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | filter)) {
    if (msg.message == WM_QUIT) {
      // The program is ending: the run ends with it, and the loop learns of the quit.
      if (loop_) loop_->QuitMet(static_cast<int>(msg.wParam));
      stop_requested_ = true;
      break;
    }
    if (HoldBack(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool TListingRunWatch::HoldBack(const MSG& msg) {
  // Keys and clicks are dropped, not handed on: taken from the queue now, they would be handled
  // after the run with the keyboard's state of then (Ctrl+V typed as "v" into the pane).
  if (IsKeyboard(msg.message)) {
    if (msg.wParam == VK_ESCAPE && msg.message == WM_KEYDOWN) stop_requested_ = true;
    return true;
  }
  // The close box: the system tracks the button and then closes the window, which stops.
  if (msg.message == WM_NCLBUTTONDOWN && msg.wParam == HTCLOSE) return false;
  if (IsMouseButton(msg.message)) return true;
  if (msg.message == WM_DROPFILES || msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND ||
      msg.message == WM_CONTEXTMENU) {
    held_.push_back(msg);
    return true;
  }
  return false;
}

void TListingRunWatch::Hold(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  held_.push_back(msg);
}

void TListingRunWatch::Finish(const ListingRunResult& result) {
  finished_ = true;
  if (result.stopped) {
    show_status_(RunStoppedText(result.files));
  } else if (pacer_.LongRun()) {
    show_status_(RunFinishedText(result.files));
  }
  PostHeld();
}

void TListingRunWatch::PostHeld() {
  // Posted, so they come after the run's own ending (the pane's repaint) and in their order.
  for (const MSG& msg : held_) PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  held_.clear();
}
