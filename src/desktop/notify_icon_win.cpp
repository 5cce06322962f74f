/*
 * Keeps one notification-area icon in step with the shell by filling the NOTIFYICONDATAA record
 * data_ and handing it to a replaceable shell call. added_ and visible_ decide whether showing
 * means NIM_ADD or an unhiding NIM_MODIFY, and whether hiding sets NIS_HIDDEN or deletes the icon.
 * TTrayIconWinProcList keeps the hidden window class registered while any icon lives, and holds
 * the taskbar-restart message number. Each hidden window's messages reach HandleMessage, which
 * re-adds the icon after a taskbar restart and otherwise passes them to the tool-tip style and
 * then to the owner's callback.
 */
#include "desktop/notify_icon_win.h"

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
// The retry counter runs from this down to 0 inclusive; with kRetryWaitMs that makes 12 seconds of
// pauses before ShowIcon gives up.
constexpr int kRetries = 5;

// Hands tray::CutText the field's capacity less one for the null, then copies the cut text with
// its terminating null. field_size must be the whole field, as the balloon setters pass with limit
// + 1.
void CopyText(char* field, std::size_t field_size, const std::string& text) {
  const std::string cut = tray::CutText(text, field_size - 1);
  std::memcpy(field, cut.c_str(), cut.size() + 1);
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
  // The error mode is lowered only around LoadLibraryA, so a missing or damaged library fails
  // quietly instead of raising a system error box; the old mode comes back at once.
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
  // Major goes into the high 16 bits and the low 16 bits of minor below it: version 6.0 gives
  // 0x00060000, or 393216.
  return info.dwMajorVersion << 16 | (info.dwMinorVersion & 0xFFFF);
}
// ---------------------------------------------------------------------------------------
// TTrayIconWinProcList

namespace {

// Exists only while at least one icon is registered. The first Add creates it along with the
// class, and the Remove that empties icons deletes it and unregisters the class. taskbar_created
// stays 0 if RegisterWindowMessageA fails, and HandleMessage treats 0 as never matching.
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
  // Add comes first because CreateWindowExA inside WindowHandle needs the class that the first Add
  // registers.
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
  // DeleteIcon must run while window_ still holds the window. Notify calls WindowHandle, which
  // would otherwise make a new window and reach the already-reset style_.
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
    // The V2 size lets a balloon-capable shell read the state and balloon fields, and an older
    // shell gets the V1 size it accepts. The state mask and balloon flags are zeroed so that
    // nothing left over from a hide or a balloon rides along.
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
    // An icon already added but hidden is unhidden: state 0 under a mask of both bits clears
    // NIS_HIDDEN and NIS_SHAREDICON. This path never throws; a refused modify just returns false.
    data_.dwState = 0;
    data_.dwStateMask = NIS_HIDDEN | NIS_SHAREDICON;
    data_.uFlags |= NIF_STATE;
    if (Notify(NIM_MODIFY)) visible_ = true;
    data_.uFlags = kNormalFlags;
    return visible_;
  }
  // Cleared so that a failure the shell gives no reason for is not taken for a time-out left by an
  // earlier call.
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
    // Both flags are set as if the shell had taken the icon, since NIM_MODIFY succeeds only when
    // the icon is there; if the modify fails, they go back and a fresh NIM_ADD is tried. Trace:
    // the add times out, two seconds later the modify succeeds, MarkShown runs, and the loop ends
    // with true.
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
  // An older shell has no hidden state, so hiding deletes the icon and the next ShowIcon adds it
  // anew.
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
  // Unlike the re-add below, this ShowIcon may throw to the caller.
  if (!visible_) return ShowIcon();
  if (!data_.hIcon) return false;
  ForegroundIfWanted();
  SetLastError(0);
  // A time-out leaves the flags as they were and counts the icon as still shown. Any other failure
  // re-adds the icon, and a refusal there is swallowed, so the result is just false.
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
    // Kept because szInfo is emptied for the clearing modify, which sends NIF_INFO alone, and the
    // new text must be back in place for the real one.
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
    // Only icons the shell had taken are re-added, and only if they were shown. A hidden one just
    // becomes not added, so its next ShowIcon uses NIM_ADD on the new taskbar.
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
