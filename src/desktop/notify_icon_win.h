// One icon in the shell's notification area: added, changed, hidden and deleted through
// Shell_NotifyIconA, with its tip and balloon texts and a hidden window that receives the
// shell's notifications. Its tool-tip style (tray_tooltip_style_win.h) turns the raw mouse
// notifications into click, enter and leave notifications for the owner; after a restart of
// the taskbar the icon is added again.
#pragma once

// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/win/scoped_handle_win.h"
#include "desktop/tray_text.h"
#include "desktop/tray_tooltip_style_win.h"

// Message numbers of the hidden window. The shell's notifications and the layer's own
// (enter, leave, click) arrive as kTrayCallbackMessage with the event in the second
// parameter; the owner learns of a restarted taskbar through kTaskbarRestartMessage.
constexpr UINT kTrayCallbackMessage = WM_USER + 200;    // 1224
constexpr UINT kTaskbarRestartMessage = WM_USER + 220;  // 1244
constexpr UINT kTrayLeaveCheckMessage = WM_USER + 201;  // from the polling thread
constexpr UINT kTrayAnimationMessage = WM_USER + 221;   // from the animation thread
constexpr LPARAM kTrayMouseEnter = 1234;
constexpr LPARAM kTrayMouseLeave = 1235;
constexpr LPARAM kTrayMouseClick = 1236;  // first parameter: the button (0, 1, 2)
constexpr UINT kTrayIconId = 1;
constexpr UINT_PTR kClickTimerId = 7;

class ENotifyIconError : public QuorvelError {
 public:
  using QuorvelError::QuorvelError;
};

// The shell's version, major << 16 | minor (0 when it cannot be read).
std::uint32_t ShellVersion();

// One notification icon and its hidden window.
class TTaskTrayIcon {
 public:
  // Every message of the hidden window goes to the owner, which returns the result.
  using Callback = std::function<LRESULT(UINT message, WPARAM wparam, LPARAM lparam)>;
  // The shell's notification call (Shell_NotifyIconA: the answer, with the reason of a
  // failure in the thread's last error) and the pause between two tries of a shell that
  // timed out (Sleep). A test hands in a scripted shell and a pause that only counts.
  using ShellNotify = std::function<BOOL(DWORD operation, NOTIFYICONDATAA* data)>;
  using RetryPause = std::function<void(DWORD ms)>;

  // `shell_version` decides the record's layout and the text limits.
  explicit TTaskTrayIcon(std::uint32_t shell_version = ShellVersion());
  ~TTaskTrayIcon();
  TTaskTrayIcon(const TTaskTrayIcon&) = delete;
  TTaskTrayIcon& operator=(const TTaskTrayIcon&) = delete;

  // Each returns whether the icon is shown afterwards (HideIcon and DeleteIcon: whether the
  // shell did what was asked). ShowIcon throws ENotifyIconError when the shell refuses the
  // icon.
  bool ShowIcon();
  bool HideIcon();
  bool DeleteIcon();
  bool ModifyIcon();
  // False on an older shell and while the icon is not shown.
  bool ShowBalloon(const std::string& title, const std::string& text, TBalloonIconType icon,
                   int timeout_ms);

  HICON IconHandle() const { return data_.hIcon; }
  void SetIconHandle(HICON icon) { data_.hIcon = icon; }
  std::string Tip() const { return data_.szTip; }
  void SetTip(const std::string& tip);
  std::string BalloonTitle() const { return data_.szInfoTitle; }
  void SetBalloonTitle(const std::string& title);
  std::string BalloonText() const { return data_.szInfo; }
  void SetBalloonText(const std::string& text);
  int BalloonTimeOut() const { return static_cast<int>(data_.uTimeout); }
  void SetBalloonTimeOut(int timeout_ms) { data_.uTimeout = static_cast<UINT>(timeout_ms); }
  TBalloonIconType BalloonIconType() const { return balloon_icon_; }
  void SetBalloonIconType(TBalloonIconType icon) { balloon_icon_ = icon; }

  bool BalloonCapable() const { return tray::IsBalloonCapable(shell_version_); }
  std::uint32_t ShellVersionValue() const { return shell_version_; }
  bool DoForegroundWindow = false;
  TToolTipStyle& ToolTipStyle() { return *style_; }
  void SetCallback(Callback callback) { callback_ = std::move(callback); }
  void SetShellCalls(ShellNotify notify, RetryPause pause) {
    shell_notify_ = std::move(notify);
    retry_pause_ = std::move(pause);
  }

  bool Added() const { return added_; }
  bool Visible() const { return visible_; }
  // The hidden window, created on first need.
  HWND WindowHandle();
  HWND ExistingWindow() const { return window_.get(); }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  friend class TTrayIconWinProcList;  // makes the window class around WindowMessage
  LRESULT WindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void PrepareRecord();
  bool Notify(DWORD operation);
  void ForegroundIfWanted();
  void MarkShown();

  NOTIFYICONDATAA data_{};
  std::uint32_t shell_version_;
  ScopedWindow window_;
  bool added_ = false;
  bool visible_ = false;
  TBalloonIconType balloon_icon_ = TBalloonIconType::bitNone;
  std::unique_ptr<TToolTipStyle> style_ = std::make_unique<TToolTipStyle>();
  Callback callback_;
  ShellNotify shell_notify_ = [](DWORD operation, NOTIFYICONDATAA* data) {
    return Shell_NotifyIconA(operation, data);
  };
  RetryPause retry_pause_ = [](DWORD ms) { Sleep(ms); };
};

// The live icons' count, and the hidden window class they share: the first icon registers
// the class and the "TaskbarCreated" message, the last one to go unregisters the class.
class TTrayIconWinProcList {
 public:
  static constexpr const char* kClassName = "TaskTrayHandle";

  static void Add(TTaskTrayIcon* icon);
  static void Remove(TTaskTrayIcon* icon);
  static UINT TaskbarCreatedMessage();
};
