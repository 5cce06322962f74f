// TTrayIcon: the program's icon in the notification area, with its tip, balloons, mouse
// events, pop-up menus (popup_menu_win.h), an optional animation, and minimise to tray (while the program is
// minimised the icon shows and the taskbar button goes; restoring turns both back).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/win/scoped_handle_win.h"
#include "desktop/notify_icon_win.h"
#include "desktop/popup_menu_win.h"
#include "desktop/tray_icon_host_win.h"

enum class TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
// The button states that came with a mouse event (empty for moves and clicks).
struct TShiftState {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool operator==(const TShiftState&) const = default;
};

// The thread that times the icon animation. Each step is posted to the tray icon's hidden
// window and runs on the user-interface thread, which owns the icon. It parks while the
// period is 0 or the icon is not visible.
class TIconAnimation {
 public:
  TIconAnimation(HWND target, const std::atomic<bool>& visible,
                 const std::atomic<std::uint32_t>& interval);
  ~TIconAnimation();  // told to stop, woken if parked, waited for
  TIconAnimation(const TIconAnimation&) = delete;
  TIconAnimation& operator=(const TIconAnimation&) = delete;

  void Wake() { SetEvent(wake_.get()); }
  // Called on the user-interface thread once a posted step has run.
  void StepDone() { step_pending_ = false; }

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Execute();

  HWND target_;
  const std::atomic<bool>& visible_;
  const std::atomic<std::uint32_t>& interval_;
  std::atomic<bool> step_pending_{false};
  ScopedKernelObject stop_, wake_;
  ScopedKernelObject thread_;
};

class TTrayIcon {
 public:
  using TNotifyEvent = std::function<void(TTrayIcon& sender)>;
  using TMouseEvent =
      std::function<void(TTrayIcon& sender, TMouseButton button, TShiftState shift, int x, int y)>;
  using TMouseMoveEvent = std::function<void(TTrayIcon& sender, TShiftState shift, int x, int y)>;

  // `owner_window` (may be nullptr) comes to the foreground on restore. Takes over the
  // application's minimise and restore handlers until destroyed.
  TTrayIcon(TTrayIconHost& host, HWND owner_window,
            std::uint32_t shell_version = ShellVersion());
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  // While loading, setters only store their values; Loaded shows the icon if it is wanted.
  void BeginLoading() { loading_ = true; }
  void Loaded();

  bool AutoPopup() const { return auto_popup_; }
  void SetAutoPopup(bool value) { auto_popup_ = value; }
  HICON Icon() const { return icon_.get(); }
  void SetIcon(HICON icon);  // copied; nullptr empties it
  const std::string& TipHelp() const { return tip_help_; }
  void SetTipHelp(const std::string& text);
  bool Minimized() const { return minimized_; }
  void SetMinimized(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool HideOnTaskBar() const { return hide_on_taskbar_; }
  void SetHideOnTaskBar(bool value) { hide_on_taskbar_ = value; }
  int ResourceIconID() const;
  void SetResourceIconID(int value);
  const std::vector<std::string>& ResourceIconList() const { return resource_icon_list_; }
  void SetResourceIconList(const std::vector<std::string>& names);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t value);
  bool DoForegroundWindow() const { return task_tray_icon_->DoForegroundWindow; }
  void SetDoForegroundWindow(bool value) { task_tray_icon_->DoForegroundWindow = value; }
  bool CheckSingleDoubleClick() const { return ToolTipStyle().CheckSingleDoubleClick(); }
  void SetCheckSingleDoubleClick(bool value) { ToolTipStyle().SetCheckSingleDoubleClick(value); }
  std::string BalloonHelpTitle() const { return task_tray_icon_->BalloonTitle(); }
  void SetBalloonHelpTitle(const std::string& v) { task_tray_icon_->SetBalloonTitle(v); }
  std::string BalloonHelpText() const { return task_tray_icon_->BalloonText(); }
  void SetBalloonHelpText(const std::string& v) { task_tray_icon_->SetBalloonText(v); }
  int BalloonHelpTimeOut() const { return task_tray_icon_->BalloonTimeOut(); }
  void SetBalloonHelpTimeOut(int v) { task_tray_icon_->SetBalloonTimeOut(v); }
  TBalloonIconType BalloonHelpIcon() const { return task_tray_icon_->BalloonIconType(); }
  void SetBalloonHelpIcon(TBalloonIconType v) { task_tray_icon_->SetBalloonIconType(v); }
  TToolTipStyle& ToolTipStyle() const { return task_tray_icon_->ToolTipStyle(); }
  void SetToolTipStyle(const TToolTipStyle& style);
  TPopupMenu* LButtonPopupMenu() const { return lbutton_menu_; }
  void SetLButtonPopupMenu(TPopupMenu* menu) { SetMenu(lbutton_menu_, menu); }
  TPopupMenu* RButtonPopupMenu() const { return rbutton_menu_; }
  void SetRButtonPopupMenu(TPopupMenu* menu) { SetMenu(rbutton_menu_, menu); }

  TNotifyEvent OnDblClick, OnRDblClick, OnMouseEnter, OnMouseExit, OnRestartTaskbar,
      OnIconAnimation;
  TMouseEvent OnMouseDown, OnMouseUp, OnMouseClick;
  TMouseMoveEvent OnMouseMove;

  // True when the balloon went to a shown icon; false on an older shell or with no icon.
  bool ShowBalloonHelp(const std::string& title, const std::string& text, TBalloonIconType icon,
                       int timeout_ms);

  // Visible, and either always or (Minimized) while the application is minimised.
  bool IconWanted() const;
  // A component went away: a menu that refers to it is dropped.
  void Notification(const void* component);
  TTaskTrayIcon& TaskTrayIcon() { return *task_tray_icon_; }

 private:
  void ShowTrayIcon();
  void HideTrayIcon();
  void KeepReachable();
  void UpdateTrayIcon();
  HICON CurrentIconHandle();
  void StartAnimation();
  void ParkAnimation();
  void AnimationStep();
  void ApplicationMinimize();
  void ApplicationRestore();
  void SetMenu(TPopupMenu*& slot, TPopupMenu* menu);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void TrayNotification(WPARAM wparam, LPARAM lparam);
  void PopupOrMouseDown(TPopupMenu* menu, TMouseButton button, TShiftState shift, POINT at);

  TTrayIconHost& host_;
  HWND owner_window_;
  std::unique_ptr<TTaskTrayIcon> task_tray_icon_;
  ScopedIcon icon_;
  HICON resource_icon_ = nullptr;  // loaded shared: the system frees it
  std::vector<std::string> resource_icon_list_;
  int resource_icon_id_ = -1;
  std::string tip_help_ = "TipHelp";
  bool auto_popup_ = true;
  bool minimized_ = false;
  std::atomic<bool> visible_{true};
  bool hide_on_taskbar_ = false;
  std::atomic<std::uint32_t> interval_{0};
  TPopupMenu* lbutton_menu_ = nullptr;
  TPopupMenu* rbutton_menu_ = nullptr;
  std::unique_ptr<TIconAnimation> animation_;
  bool loading_ = false;
  // The taskbar button was taken off at the last minimise and not yet put back.
  bool taskbar_button_hidden_ = false;
  std::function<void()> saved_on_minimize_;
  std::function<void()> saved_on_restore_;
};
