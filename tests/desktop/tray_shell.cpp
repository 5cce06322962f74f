/*
 * Answers test questions about what Wine's shell shows of notification icons by walking its
 * windows and calling the shell. Shown icons are counted as visible icon child windows of every
 * standalone tray window; the last one found supplies the rectangle when there is exactly one.
 * Whether the shell holds an icon is probed with an empty modify. A balloon counts only when it is
 * a visible balloon-style tool tip of the tray window's process.
 */
#include "tray_shell.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <cstring>

#include "desktop/tr_shl_api.h"

namespace tray_shell {

namespace {

struct ShownIconSearch {
  int count = 0;
  HWND last = nullptr;
};

// Child callback: last ends up as the final visible icon found, which is only meaningful when
// count is 1; returning TRUE keeps the walk going.
BOOL CALLBACK CountIconWindows(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ShownIconSearch*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (std::strcmp(name, "__winex11_tray_icon") == 0 && IsWindowVisible(window)) {
    ++search->count;
    search->last = window;
  }
  return TRUE;
}

BOOL CALLBACK CountInTrays(HWND window, LPARAM param) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (std::strcmp(name, "__winex11_standalone_tray") == 0) {
    // The same search pointer is passed on, so counts from several tray windows add up.
    EnumChildWindows(window, &CountIconWindows, param);
  }
  return TRUE;
}

ShownIconSearch FindShownIcons() {
  ShownIconSearch search;
  EnumWindows(&CountInTrays, reinterpret_cast<LPARAM>(&search));
  return search;
}

}  // namespace

int ShownIcons() { return FindShownIcons().count; }

bool OnlyShownIconRect(RECT* rect) {
  const ShownIconSearch search = FindShownIcons();
  // GetWindowRect is reached only when exactly one icon is shown.
  return search.count == 1 && GetWindowRect(search.last, rect);
}

bool ShellKnows(HWND window) {
  NOTIFYICONDATAA data{};
  // uFlags stays zero, so NIM_MODIFY changes nothing and its success shows only that the shell has
  // an icon with this window and kTrayIconId.
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = window;
  data.uID = kTrayIconId;
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

bool ForeignNotify(DWORD operation, HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V2_SIZE;
  data.hWnd = window;
  data.uID = kTrayIconId;
  // The icon is the stock warning icon; operation is passed to the shell as given.
  data.uFlags = NIF_ICON;
  data.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WARNING));
  return Shell_NotifyIconA(operation, &data) != FALSE;
}

namespace {

struct BalloonSearch {
  DWORD shell_process;
  bool found;
};

BOOL CALLBACK FindBalloon(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BalloonSearch*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::strcmp(name, TOOLTIPS_CLASSA) == 0 && process == search->shell_process &&
      IsWindowVisible(window) && (GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON)) {
    search->found = true;
  }
  return TRUE;
}

}  // namespace

bool BalloonOnScreen() {
  BalloonSearch search{0, false};
  // The process id of the tray window is what a balloon's owner process must match.
  GetWindowThreadProcessId(FindWindowA("Shell_TrayWnd", nullptr), &search.shell_process);
  EnumWindows(&FindBalloon, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace tray_shell
