/*
 * Answers test questions about what Wine's shell shows of notification icons, and reads the text
 * of its tool tips out of the shell's own memory. The window walks and the icon probes work as in
 * the header: counting icon child windows under standalone trays, empty or stock-icon notify
 * calls, and matching tool-tip windows to the tray window's process. To read a text,
 * RemoteToolText places a TTTOOLINFOW and a text buffer in the shell process, has the tool tip
 * fill them by message, reads them back and converts the result to the ANSI code page. The caller
 * opens the process with VM operation, read and write rights and closes it after use.
 */
#include "tray_shell_win.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop/notify_icon_win.h"

namespace tray_shell {

namespace {

struct ShownIconSearch {
  int count = 0;
  HWND last = nullptr;
};

// Child callback: last ends up as the final visible icon found, which is only meaningful when
// count is 1.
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
  // uFlags stays zero, so NIM_MODIFY changes nothing and its success only shows that the shell has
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

namespace {

struct TipSearch {
  DWORD shell_process;
  std::vector<HWND> tool_tips;
};

BOOL CALLBACK FindIconToolTips(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TipSearch*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::strcmp(name, TOOLTIPS_CLASSA) == 0 && process == search->shell_process &&
      !(GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON)) {
    search->tool_tips.push_back(window);
  }
  return TRUE;
}

// Memory in another process, freed with its owner.
class RemoteBlock {
 public:
  // address_ is null when VirtualAllocEx fails; the destructor then frees nothing, and copying is
  // deleted so the block is released once.
  RemoteBlock(HANDLE process, SIZE_T size)
      : process_(process),
        address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteBlock() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  void* address() const { return address_; }

 private:
  HANDLE process_;
  void* address_;
};

constexpr int kTipChars = 1024;

// The text of the first tool of a tool-tip window of `process`: the tool is listed into
// memory of that process and its text read back from there.
bool RemoteToolText(HANDLE process, HWND tool_tip, std::wstring* text) {
  // A tool tip with no tools has no text to read.
  if (SendMessageA(tool_tip, TTM_GETTOOLCOUNT, 0, 0) < 1) return false;
  RemoteBlock info(process, sizeof(TTTOOLINFOW));
  RemoteBlock buffer(process, kTipChars * sizeof(wchar_t));
  if (!info.address() || !buffer.address()) return false;
  TTTOOLINFOW local{};
  local.cbSize = sizeof(local);
  SIZE_T done = 0;
  // The tool tip fills the structure in its own process, so the zeroed TTTOOLINFOW, with only
  // cbSize set, is written into remote memory; a local pointer would mean nothing there.
  if (!WriteProcessMemory(process, info.address(), &local, sizeof(local), &done)) return false;
  // Index 0 in wParam lists the first tool into the remote structure.
  if (!SendMessageW(tool_tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(info.address()))) {
    return false;
  }
  if (!ReadProcessMemory(process, info.address(), &local, sizeof(local), &done)) return false;
  // The remote buffer is zeroed first so the text ends with a terminator even if less is written.
  std::vector<wchar_t> zeros(kTipChars, L'\0');
  WriteProcessMemory(process, buffer.address(), zeros.data(), zeros.size() * sizeof(wchar_t),
                     &done);
  // lpszText must point at the remote buffer, and the structure is written back before
  // TTM_GETTEXTW, which takes kTipChars as the buffer size in characters.
  local.lpszText = static_cast<wchar_t*>(buffer.address());
  WriteProcessMemory(process, info.address(), &local, sizeof(local), &done);
  SendMessageW(tool_tip, TTM_GETTEXTW, kTipChars, reinterpret_cast<LPARAM>(info.address()));
  if (!ReadProcessMemory(process, buffer.address(), zeros.data(), zeros.size() * sizeof(wchar_t),
                         &done)) {
    return false;
  }
  // The last element is forced to zero so the copy stops within the 1024 characters.
  zeros.back() = L'\0';
  *text = zeros.data();
  return true;
}

std::string Ansi(const std::wstring& wide) {
  // With length -1 the size includes the terminator: L"Hi" gives 3, and the resize below trims to
  // 2; on failure size is 0, the one-character string stays zero and the result is empty.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  ansi.resize(std::strlen(ansi.c_str()));
  return ansi;
}

BOOL CALLBACK FindShownBalloon(HWND window, LPARAM param) {
  // first holds the shell's process id and second the last visible balloon of that process, or
  // null.
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::strcmp(name, TOOLTIPS_CLASSA) == 0 && process == found->first &&
      IsWindowVisible(window) && (GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON)) {
    found->second = window;
  }
  return TRUE;
}

}  // namespace

bool BalloonText(std::string* text) {
  std::pair<DWORD, HWND> found{0, nullptr};
  GetWindowThreadProcessId(FindWindowA("Shell_TrayWnd", nullptr), &found.first);
  EnumWindows(&FindShownBalloon, reinterpret_cast<LPARAM>(&found));
  if (!found.second) return false;
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, found.first);
  if (!process) return false;
  std::wstring wide;
  const bool read = RemoteToolText(process, found.second, &wide);
  // The handle is closed before conversion; text is changed only when the read succeeded.
  CloseHandle(process);
  if (read) *text = Ansi(wide);
  return read;
}

std::vector<std::string> IconTipTexts() {
  TipSearch search{0, {}};
  GetWindowThreadProcessId(FindWindowA("Shell_TrayWnd", nullptr), &search.shell_process);
  EnumWindows(&FindIconToolTips, reinterpret_cast<LPARAM>(&search));
  std::vector<std::string> texts;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                               search.shell_process);
  // Without access to the shell process the list comes back empty; tips that cannot be read are
  // skipped.
  if (!process) return texts;
  for (HWND tool_tip : search.tool_tips) {
    std::wstring wide;
    if (RemoteToolText(process, tool_tip, &wide)) texts.push_back(Ansi(wide));
  }
  CloseHandle(process);
  return texts;
}

}  // namespace tray_shell
