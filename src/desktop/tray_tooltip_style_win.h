// The tool-tip colours of the notification icon while the mouse is over it, and the mouse
// tracking behind them: the shell's raw mouse notifications become enter, leave and click
// notifications, with a polling thread that notices when the mouse leaves.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "base/win/scoped_handle_win.h"
#include "desktop/tray_mouse_tracker.h"

// The polling thread of the mouse tracker: while the mouse is over the icon it asks the
// hidden window every 100 ms for a leave check, run on the window's thread, and waits for
// it; otherwise it parks.
class TMouseEventMaker {
 public:
  TMouseEventMaker(HWND target, const std::atomic<bool>& inside);
  ~TMouseEventMaker();  // tells the thread to stop, wakes it and waits for it
  TMouseEventMaker(const TMouseEventMaker&) = delete;
  TMouseEventMaker& operator=(const TMouseEventMaker&) = delete;

  void Wake() { SetEvent(wake_.get()); }
  // Called by the window's thread once a requested leave check has run.
  void CheckDone() { SetEvent(done_.get()); }

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Execute();

  HWND target_;
  const std::atomic<bool>& inside_;
  ScopedKernelObject stop_, wake_, done_;
  ScopedKernelObject thread_;
};

// Tool-tip colours while the mouse is over the icon, and the mouse tracker.
class TCustomToolTipStyle {
 public:
  TCustomToolTipStyle();
  virtual ~TCustomToolTipStyle();
  TCustomToolTipStyle(const TCustomToolTipStyle&) = delete;
  TCustomToolTipStyle& operator=(const TCustomToolTipStyle&) = delete;

  bool UseDefault = true;
  COLORREF BackGroundColor = RGB(0, 0, 0);
  COLORREF TextColor;

  bool CheckSingleDoubleClick() const { return tracker_.CheckSingleDoubleClick; }
  void SetCheckSingleDoubleClick(bool value) { tracker_.CheckSingleDoubleClick = value; }
  bool MouseInside() const { return inside_; }

  // Set by the icon when it creates its hidden window.
  void SetWindowHandle(HWND window) { window_ = window; }
  // The taskbar's tool-tip window found at creation (nullptr: no colouring).
  HWND TaskbarToolTip() const { return taskbar_tool_tip_; }
  void ClearHover() { tracker_.ClearHover(); }

  // Sees every message of the hidden window; acts on the shell's mouse notifications, the
  // click timer and the polling thread's leave check.
  void TrackMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void MouseMoved();
  void Notify(LPARAM event, WPARAM wparam = 0);
  void Carry(const tray::TrayMouseTracker::Reaction& reaction);
  void LeaveCheck();

  HWND window_ = nullptr;
  HWND taskbar_tool_tip_ = nullptr;
  tray::TrayMouseTracker tracker_;
  std::atomic<bool> inside_{false};
  std::unique_ptr<TMouseEventMaker> event_maker_;
};

class TToolTipStyle : public TCustomToolTipStyle {};
