#include "desktop/notify_icon_win.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "base/win/file_version_win.h"
#include "base/win/window_object_win.h"

namespace {

constexpr DWORD kNormalFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;  // 7
constexpr DWORD kTimeoutError = ERROR_TIMEOUT;                    // 1460
constexpr DWORD kRetryWaitMs = 2000;
constexpr int kRetries = 5;
constexpr DWORD kPollMs = 100;

void CopyText(char* field, std::size_t field_size, const std::string& text) {
  const std::string cut = tray::CutText(text, field_size - 1);
  std::memcpy(field, cut.c_str(), cut.size() + 1);
}

tray::TrayPoint CursorPoint() {
  POINT point{};
  GetCursorPos(&point);
  return {point.x, point.y};
}

ScopedKernelObject MakeEvent(bool manual_reset) {
  return ScopedKernelObject(CreateEventA(nullptr, manual_reset, FALSE, nullptr));
}

// The version resource's FileVersion of shell32.dll in the system folder.
std::uint32_t FileVersionOfShell() {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;
  const std::string path = std::string(folder) + "\\shell32.dll";
  return tray::ParseFileVersion(GetFirstFileVersionText(path));
}

}  // namespace

std::uint32_t ShellVersion() {
  const std::uint32_t from_resource = FileVersionOfShell();
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ScopedModule shell(LoadLibraryA("shell32.dll"));
  SetErrorMode(old_mode);
  if (!shell) return from_resource;
  auto get_version = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void*>(GetProcAddress(shell.get(), "DllGetVersion")));
  if (!get_version) return from_resource;
  DLLVERSIONINFO info{};
  info.cbSize = sizeof(info);
  if (FAILED(get_version(&info))) return from_resource;
  return info.dwMajorVersion << 16 | (info.dwMinorVersion & 0xFFFF);
}

// ---------------------------------------------------------------------------------------
// TMouseEventMaker

TMouseEventMaker::TMouseEventMaker(HWND target, const std::atomic<bool>& inside)
    : target_(target),
      inside_(inside),
      stop_(MakeEvent(true)),
      wake_(MakeEvent(false)),
      done_(MakeEvent(false)) {
  thread_.reset(CreateThread(nullptr, 0, &TMouseEventMaker::ThreadProc, this, 0, nullptr));
}

TMouseEventMaker::~TMouseEventMaker() {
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
    if (!inside_) {
      if (WaitForMultipleObjects(2, park, FALSE, INFINITE) == WAIT_OBJECT_0) return;
      continue;
    }
    if (WaitForSingleObject(stop_.get(), kPollMs) == WAIT_OBJECT_0) return;
    // The check runs on the window's thread; a posted request cannot deadlock with a
    // destructor that waits for this thread there.
    ResetEvent(done_.get());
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
  if (reaction.start_click_timer) SetTimer(window_, kClickTimerId, GetDoubleClickTime(), nullptr);
  if (reaction.synthetic_down != tray::TrayMouseTracker::kNoButton) {
    static constexpr LPARAM kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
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
  if (event_maker_) event_maker_->CheckDone();
  if (!left) return;
  if (!UseDefault && taskbar_tool_tip_) {
    SendMessageA(taskbar_tool_tip_, TTM_POP, 0, 0);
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

// ---------------------------------------------------------------------------------------
// TTrayIconWinProcList

namespace {

struct IconRegistry {
  std::vector<TTaskTrayIcon*> icons;
  UINT taskbar_created = 0;
};
IconRegistry* registry = nullptr;

}  // namespace

void TTrayIconWinProcList::Add(TTaskTrayIcon* icon) {
  if (!registry) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ObjectWindowProc<TTaskTrayIcon, &TTaskTrayIcon::WindowMessage>;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconA(wc.hInstance, "MAINICON");
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    registry = new IconRegistry;
    registry->taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  }
  registry->icons.push_back(icon);
}

void TTrayIconWinProcList::Remove(TTaskTrayIcon* icon) {
  if (!registry) return;
  std::erase(registry->icons, icon);
  if (!registry->icons.empty()) return;
  delete registry;
  registry = nullptr;
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

UINT TTrayIconWinProcList::TaskbarCreatedMessage() {
  return registry ? registry->taskbar_created : 0;
}

// ---------------------------------------------------------------------------------------
// TTaskTrayIcon

TTaskTrayIcon::TTaskTrayIcon(std::uint32_t shell_version) : shell_version_(shell_version) {
  TTrayIconWinProcList::Add(this);
  // Made at once rather than at the first show, so the shell's broadcasts reach the icon
  // from the start.
  WindowHandle();
}

TTaskTrayIcon::~TTaskTrayIcon() {
  // Nothing reaches the owner any more, and the polling thread stops before the window it
  // asks goes away.
  callback_ = nullptr;
  style_.reset();
  DeleteIcon();
  window_.reset();
  TTrayIconWinProcList::Remove(this);
}

HWND TTaskTrayIcon::WindowHandle() {
  if (!window_) {
    window_.reset(CreateWindowExA(WS_EX_TOOLWINDOW, TTrayIconWinProcList::kClassName, "", WS_POPUP,
                                  0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), this));
    style_->SetWindowHandle(window_.get());
  }
  return window_.get();
}

void TTaskTrayIcon::SetTip(const std::string& tip) {
  const std::string cut = tray::CutTipText(tip, BalloonCapable());
  std::memcpy(data_.szTip, cut.c_str(), cut.size() + 1);
}

void TTaskTrayIcon::SetBalloonTitle(const std::string& title) {
  CopyText(data_.szInfoTitle, tray::kBalloonTitleLength + 1, title);
}

void TTaskTrayIcon::SetBalloonText(const std::string& text) {
  CopyText(data_.szInfo, tray::kBalloonTextLength + 1, text);
}

void TTaskTrayIcon::PrepareRecord() {
  if (BalloonCapable()) {
    data_.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data_.dwState = NIS_SHAREDICON;
    data_.dwStateMask = 0;
    data_.dwInfoFlags = 0;
  } else {
    data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  }
  data_.uID = kTrayIconId;
  data_.hWnd = WindowHandle();
  data_.uCallbackMessage = kTrayCallbackMessage;
  data_.uFlags = kNormalFlags;
}

bool TTaskTrayIcon::Notify(DWORD operation) {
  data_.hWnd = WindowHandle();
  return shell_notify_(operation, &data_) != FALSE;
}

void TTaskTrayIcon::ForegroundIfWanted() {
  if (DoForegroundWindow) SetForegroundWindow(WindowHandle());
}

void TTaskTrayIcon::MarkShown() {
  added_ = true;
  visible_ = true;
  style_->ClearHover();
}

bool TTaskTrayIcon::ShowIcon() {
  if (visible_) return true;
  PrepareRecord();
  if (!data_.hIcon) return false;
  ForegroundIfWanted();
  if (added_) {
    data_.dwState = 0;
    data_.dwStateMask = NIS_HIDDEN | NIS_SHAREDICON;
    data_.uFlags |= NIF_STATE;
    if (Notify(NIM_MODIFY)) visible_ = true;
    data_.uFlags = kNormalFlags;
    return visible_;
  }
  SetLastError(0);
  if (Notify(NIM_ADD)) {
    MarkShown();
    return true;
  }
  // A busy shell may answer late (time-out) yet take the icon: look again every two
  // seconds, six more times, before giving up.
  for (int counter = kRetries; !visible_ && counter >= 0;) {
    if (GetLastError() != kTimeoutError) {
      throw ENotifyIconError("タスクトレイにアイコンを登録できません。");
    }
    retry_pause_(kRetryWaitMs);
    added_ = visible_ = true;
    bool taken = Notify(NIM_MODIFY);
    if (!taken) {
      added_ = visible_ = false;
      ForegroundIfWanted();
      SetLastError(0);
      taken = Notify(NIM_ADD);
    }
    if (taken) {
      MarkShown();
    } else if (counter == 0) {
      throw ENotifyIconError("タスクトレイのアイコンを変更できません。");
    } else {
      --counter;
    }
  }
  return visible_;
}

bool TTaskTrayIcon::HideIcon() {
  if (!BalloonCapable()) return DeleteIcon();
  if (!added_ || !visible_) return true;
  data_.uFlags = NIF_STATE;
  data_.dwState = NIS_HIDDEN;
  data_.dwStateMask = NIS_HIDDEN | NIS_SHAREDICON;
  const bool done = Notify(NIM_MODIFY);
  data_.dwState = 0;
  data_.uFlags = kNormalFlags;
  visible_ = false;
  return done;
}

bool TTaskTrayIcon::DeleteIcon() {
  if (!added_) return true;
  const bool done = Notify(NIM_DELETE);
  added_ = visible_ = false;
  return done;
}

bool TTaskTrayIcon::ModifyIcon() {
  if (!visible_) return ShowIcon();
  if (!data_.hIcon) return false;
  ForegroundIfWanted();
  SetLastError(0);
  if (!Notify(NIM_MODIFY) && GetLastError() != kTimeoutError) {
    // The shell forgot the icon: add it afresh.
    added_ = visible_ = false;
    try {
      ShowIcon();
    } catch (const ENotifyIconError&) {
    }
  }
  return visible_;
}

bool TTaskTrayIcon::ShowBalloon(const std::string& title, const std::string& text,
                                TBalloonIconType icon, int timeout_ms) {
  if (!BalloonCapable()) return false;
  SetBalloonTitle(title);
  SetBalloonText(text);
  SetBalloonTimeOut(timeout_ms);
  balloon_icon_ = icon;
  data_.dwInfoFlags = tray::BalloonIconFlags(icon);
  // An empty balloon first takes down any balloon on screen.
  if (visible_) {
    const std::string kept = data_.szInfo;
    data_.uFlags = NIF_INFO;
    data_.szInfo[0] = '\0';
    ModifyIcon();
    std::memcpy(data_.szInfo, kept.c_str(), kept.size() + 1);
    data_.uFlags = kNormalFlags;
  }
  if (!visible_) return false;
  data_.uFlags = NIF_INFO;
  const bool shown = ModifyIcon();
  data_.uFlags = kNormalFlags;
  return shown;
}

// The messages of the window's making reach the icon only once it knows the window, and those
// of its destruction while it still does.
LRESULT TTaskTrayIcon::WindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window != window_.get()) return DefWindowProcA(window, message, wparam, lparam);
  return HandleMessage(message, wparam, lparam);
}

LRESULT TTaskTrayIcon::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const UINT taskbar_created = TTrayIconWinProcList::TaskbarCreatedMessage();
  if (taskbar_created != 0 && message == taskbar_created) {
    // The owner hears of the restart even when the new taskbar refuses the icon, so that it
    // can keep its window reachable; the refusal is reported after that.
    std::exception_ptr refusal;
    if (added_) {
      const bool was_visible = visible_;
      added_ = visible_ = false;
      if (was_visible) {
        try {
          ShowIcon();
        } catch (const ENotifyIconError&) {
          refusal = std::current_exception();
        }
      }
    }
    if (callback_) callback_(kTaskbarRestartMessage, wparam, lparam);
    if (refusal) std::rethrow_exception(refusal);
    return 0;
  }
  if (style_) style_->TrackMessage(message, wparam, lparam);
  if (callback_) return callback_(message, wparam, lparam);
  return DefWindowProcA(window_.get(), message, wparam, lparam);
}
