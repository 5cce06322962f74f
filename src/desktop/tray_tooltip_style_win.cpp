/*
 * Turns the hidden window's messages into enter, leave and click notifications, and recolours the
 * taskbar's tool-tip while the mouse is over the icon. TrackMessage feeds each shell mouse
 * notification, the click timer and the leave-check request to the TrayMouseTracker and carries
 * out its Reaction. The first move inside sets inside_ and wakes a TMouseEventMaker thread. Every
 * 100 ms that thread posts a leave-check request and blocks until LeaveCheck answers with
 * CheckDone; it never touches the tracker itself.
 */
#include "desktop/tray_tooltip_style_win.h"

#include <commctrl.h>

#include <cstring>

#include "desktop/notify_icon_win.h"

namespace {

constexpr DWORD kPollMs = 100;

tray::TrayPoint CursorPoint() {
  POINT point{};
  GetCursorPos(&point);
  return {point.x, point.y};
}

ScopedKernelObject MakeEvent(bool manual_reset) {
  return ScopedKernelObject(CreateEventA(nullptr, manual_reset, FALSE, nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TMouseEventMaker

TMouseEventMaker::TMouseEventMaker(HWND target, const std::atomic<bool>& inside)
    : target_(target),
      inside_(inside),
      stop_(MakeEvent(true)),
      wake_(MakeEvent(false)),
      done_(MakeEvent(false)) {
  // thread_ stays empty if the thread cannot be created, and the destructor then has nothing to
  // wait for.
  thread_.reset(CreateThread(nullptr, 0, &TMouseEventMaker::ThreadProc, this, 0, nullptr));
}

TMouseEventMaker::~TMouseEventMaker() {
  // stop_ is manual-reset, so it stays signalled for whichever wait the thread is in, parked or
  // waiting for done_.
  SetEvent(stop_.get());
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI TMouseEventMaker::ThreadProc(void* self) {
  static_cast<TMouseEventMaker*>(self)->Execute();
  return 0;
}

void TMouseEventMaker::Execute() {
  const HANDLE park[] = {stop_.get(), wake_.get()};
  const HANDLE wait_done[] = {stop_.get(), done_.get()};
  for (;;) {
    // inside_ is read again after each wake or answered check, so a leave found by LeaveCheck
    // parks the thread on the next turn.
    if (!inside_) {
      if (WaitForMultipleObjects(2, park, FALSE, INFINITE) == WAIT_OBJECT_0) return;
      continue;
    }
    if (WaitForSingleObject(stop_.get(), kPollMs) == WAIT_OBJECT_0) return;
    // The check runs on the window's thread; a posted request cannot deadlock with a
    // destructor that waits for this thread there.
    ResetEvent(done_.get());
    // A failed post ends the thread, since no CheckDone would ever answer it.
    if (!PostMessageA(target_, kTrayLeaveCheckMessage, 0, 0)) return;
    if (WaitForMultipleObjects(2, wait_done, FALSE, INFINITE) == WAIT_OBJECT_0) return;
  }
}
// ---------------------------------------------------------------------------------------
// TCustomToolTipStyle

namespace {

struct ToolTipSearch {
  DWORD shell_process;
  HWND found;
};

// Picks the first top-level tool-tip window owned by the taskbar's process that lacks the
// TTS_NOPREFIX style.
BOOL CALLBACK FindTaskbarToolTip(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ToolTipSearch*>(param);
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  if (std::strcmp(name, TOOLTIPS_CLASSA) != 0) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->shell_process) return TRUE;
  if (GetWindowLongA(window, GWL_STYLE) & TTS_NOPREFIX) return TRUE;
  search->found = window;
  return FALSE;
}

HWND LookUpTaskbarToolTip() {
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  if (!tray) return nullptr;
  ToolTipSearch search{0, nullptr};
  GetWindowThreadProcessId(tray, &search.shell_process);
  EnumWindows(&FindTaskbarToolTip, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

TCustomToolTipStyle::TCustomToolTipStyle()
    : TextColor(GetSysColor(COLOR_WINDOWTEXT)), taskbar_tool_tip_(LookUpTaskbarToolTip()) {}

TCustomToolTipStyle::~TCustomToolTipStyle() = default;  // the polling thread stops first

void TCustomToolTipStyle::Notify(LPARAM event, WPARAM wparam) {
  if (window_) SendMessageA(window_, kTrayCallbackMessage, wparam, event);
}

void TCustomToolTipStyle::Carry(const tray::TrayMouseTracker::Reaction& reaction) {
  // The double-click time is the wait for a second click; TrackMessage kills the timer when it
  // fires, so it runs once.
  if (reaction.start_click_timer) SetTimer(window_, kClickTimerId, GetDoubleClickTime(), nullptr);
  if (reaction.synthetic_down != tray::TrayMouseTracker::kNoButton) {
    // Indexed by the TrayButton value the tracker stored: 0 left, 1 right, 2 middle.
    static constexpr LPARAM kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // wparam -1 tells TrackMessage this down is synthetic, so the tracker marks no button for it.
    PostMessageA(window_, kTrayCallbackMessage, static_cast<WPARAM>(-1),
                 kDown[reaction.synthetic_down]);
  }
  if (reaction.click != tray::TrayMouseTracker::kNoButton) {
    Notify(kTrayMouseClick, static_cast<WPARAM>(reaction.click));
  }
}

void TCustomToolTipStyle::MouseMoved() {
  const tray::TrayMouseTracker::Reaction reaction = tracker_.MouseMove(CursorPoint());
  if (!reaction.entered) return;
  // Set before the thread is created or woken, since the thread parks while inside_ is false.
  inside_ = true;
  if (!UseDefault && taskbar_tool_tip_) {
    SendMessageA(taskbar_tool_tip_, TTM_SETTIPBKCOLOR, BackGroundColor, 0);
    SendMessageA(taskbar_tool_tip_, TTM_SETTIPTEXTCOLOR, TextColor, 0);
  }
  if (!event_maker_) event_maker_ = std::make_unique<TMouseEventMaker>(window_, inside_);
  event_maker_->Wake();
  Notify(kTrayMouseEnter);
}

void TCustomToolTipStyle::LeaveCheck() {
  const bool left = tracker_.LeaveCheck(CursorPoint());
  if (left) inside_ = false;
  // Answered whether or not the mouse left, because the thread waits on done_ after each request.
  if (event_maker_) event_maker_->CheckDone();
  if (!left) return;
  if (!UseDefault && taskbar_tool_tip_) {
    SendMessageA(taskbar_tool_tip_, TTM_POP, 0, 0);
    // Puts back the system's info colours after popping the tip.
    SendMessageA(taskbar_tool_tip_, TTM_SETTIPBKCOLOR, GetSysColor(COLOR_INFOBK), 0);
    SendMessageA(taskbar_tool_tip_, TTM_SETTIPTEXTCOLOR, GetSysColor(COLOR_INFOTEXT), 0);
  }
  Notify(kTrayMouseLeave);
}

void TCustomToolTipStyle::TrackMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  using tray::TrayButton;
  if (message == kTrayLeaveCheckMessage) {
    LeaveCheck();
    return;
  }
  if (message == WM_TIMER) {
    if (wparam != kClickTimerId) return;
    KillTimer(window_, kClickTimerId);
    Carry(tracker_.ClickTimer());
    return;
  }
  if (message != kTrayCallbackMessage) return;
  // A real shell notification carries a non-negative wparam; Carry posts synthetic downs with -1.
  const bool real = static_cast<LONG_PTR>(wparam) >= 0;  // -1: a synthetic one
  switch (lparam) {
    case WM_MOUSEMOVE:
      MouseMoved();
      break;
    case WM_LBUTTONDOWN:
      tracker_.ButtonDown(TrayButton::kLeft, real);
      break;
    case WM_RBUTTONDOWN:
      tracker_.ButtonDown(TrayButton::kRight, real);
      break;
    case WM_MBUTTONDOWN:
      tracker_.ButtonDown(TrayButton::kMiddle, real);
      break;
    case WM_LBUTTONUP:
      Carry(tracker_.ButtonUp(TrayButton::kLeft));
      break;
    case WM_RBUTTONUP:
      Carry(tracker_.ButtonUp(TrayButton::kRight));
      break;
    case WM_MBUTTONUP:
      Carry(tracker_.ButtonUp(TrayButton::kMiddle));
      break;
    case WM_LBUTTONDBLCLK:
      Carry(tracker_.DoubleClick(TrayButton::kLeft));
      break;
    case WM_RBUTTONDBLCLK:
      Carry(tracker_.DoubleClick(TrayButton::kRight));
      break;
    case WM_MBUTTONDBLCLK:
      Carry(tracker_.DoubleClick(TrayButton::kMiddle));
      break;
  }
}
