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

BOOL CALLBACK CountIconWindows(HWND window, LPARAM count) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (std::strcmp(name, "__winex11_tray_icon") == 0 && IsWindowVisible(window)) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

BOOL CALLBACK CountInTrays(HWND window, LPARAM count) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  if (std::strcmp(name, "__winex11_standalone_tray") == 0) {
    EnumChildWindows(window, &CountIconWindows, count);
  }
  return TRUE;
}

}  // namespace

int ShownIcons() {
  int count = 0;
  EnumWindows(&CountInTrays, reinterpret_cast<LPARAM>(&count));
  return count;
}

bool ShellKnows(HWND window) {
  NOTIFYICONDATAA data{};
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
  GetWindowThreadProcessId(FindWindowA("Shell_TrayWnd", nullptr), &search.shell_process);
  EnumWindows(&FindBalloon, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace tray_shell
