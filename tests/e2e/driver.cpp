/*
 * Gives end-to-end tests control over a program under test running under Wine. It covers sandbox
 * folders, starting and killing the process, finding its windows and dialogs, sending it messages
 * and key presses, reading its rich edit and menu text, using the clipboard, and saving
 * screenshots. Process owns the handles from CreateProcessA, and its window, drop, menu and rich
 * edit helpers use that process handle and id. Deliver followed by Sync is the common pattern:
 * hand over a message without blocking, then wait until the window has worked through it.
 */
#include "driver.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <richedit.h>
#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/main_form_win.h"
#include "base/win/scoped_handle_win.h"
#include "menu_probe_win.h"

namespace e2e {

namespace {

// Cuts at the last slash of either kind, so "C:\dir\app.exe" gives "C:\dir"; a bare name with no
// slash gives "." for the current folder.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Deletes depth first, because RemoveDirectoryA only removes empty folders; each failure is
// ignored, and a folder that does not exist passes through unchanged.
void DeleteTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  ScopedFind find(FindFirstFileA((folder + "\\*").c_str(), &data));
  if (find) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        // Clears read-only and other attributes first, since DeleteFileA refuses read-only files.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find.get(), &data));
  }
  // Closes the search handle before removing the folder, so no handle into it is still open.
  find.reset();
  RemoveDirectoryA(folder.c_str());
}

// Shared state for one EnumWindows pass: a null class_name or caption matches any, except names
// one window to skip, and found stays null until a match.
struct FindContext {
  DWORD pid;
  const char* class_name;
  const char* caption;
  HWND except;
  HWND found;
};

// Returning TRUE continues the enumeration and FALSE stops it, so the first matching window in
// enumeration order is the one kept.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lparam) {
  auto* ctx = reinterpret_cast<FindContext*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != ctx->pid || hwnd == ctx->except || !IsWindowVisible(hwnd)) return TRUE;
  if (ctx->class_name && ClassName(hwnd) != ctx->class_name) return TRUE;
  if (ctx->caption && WindowText(hwnd) != ctx->caption) return TRUE;
  ctx->found = hwnd;
  return FALSE;
}

}  // namespace

// Only paths starting with '/' are mapped, for example "/tmp/x/a.txt" becomes "Z:\tmp\x\a.txt";
// empty or already Windows-style paths come back as given.
std::string WindowsPath(const std::string& unix_path) {
  if (unix_path.empty() || unix_path[0] != '/') return unix_path;
  std::string path = "Z:" + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string BuiltExePath() { return WindowsPath(QUORVEL_EXE); }

// An existing folder makes CreateDirectoryA fail harmlessly, so repeated calls are fine; only the
// last level is created.
std::string ScreenshotFolder() {
  const std::string folder = WindowsPath(QUORVEL_BUILD_DIR) + "\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Order matters: the root must exist before the sandbox is made in it, and the old sandbox is
// wiped so no file from an earlier run survives. The FALSE argument to CopyFileA allows an
// existing copy to be overwritten.
std::string MakeSandbox(const std::string& name) {
  const std::string root = WindowsPath(QUORVEL_BUILD_DIR) + "\\e2e";
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string folder = root + "\\" + name;
  DeleteTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  CopyFileA(BuiltExePath().c_str(), (folder + "\\Quorvel.exe").c_str(), FALSE);
  return folder;
}

// A missing or unreadable file yields an empty string, since the stream iterator starts at
// end-of-stream.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// True for folders as well as files, since only the attributes are checked.
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Kill needs the process handle, so it runs before the handles are closed.
Process::~Process() {
  Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

bool Process::Start(const std::string& exe, const std::string& arguments) {
  // Quoting the exe path keeps paths with spaces intact as the first argument; CreateProcessA may
  // write into the command buffer, hence the non-const data().
  std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  const std::string folder = FolderOf(exe);
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info_)) {
    return false;
  }
  // Waits up to 10 s for the program to reach its message loop; the result is not checked, so a
  // program that never goes idle still counts as started.
  WaitForInputIdle(info_.hProcess, 10000);
  return true;
}

// A zero time-out only polls; before Start the handle is null and the answer is false.
bool Process::Running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// -1 covers both a process that was never started and one still running after timeout_ms.
long Process::WaitForExit(DWORD timeout_ms) {
  if (!info_.hProcess) return -1;
  if (WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<long>(code);
}

void Process::Kill() {
  if (Running()) {
    // Waits for the termination to finish, so callers and the destructor see the process gone.
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

HWND Process::FindWindowOf(const char* class_name, const char* caption) const {
  FindContext ctx{info_.dwProcessId, class_name, caption, nullptr, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND Process::WaitForWindow(const char* class_name, const char* caption, DWORD timeout_ms) const {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindWindowOf(class_name, caption)) != nullptr; }, timeout_ms);
  return found;
}

// Same search as FindWindowOf, but fixed to the standard dialog class and able to skip one
// already-known dialog, so a caller can wait for the next box after answering one.
HWND Process::WaitForDialog(DWORD timeout_ms, HWND except) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        FindContext ctx{info_.dwProcessId, "#32770", nullptr, except, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&ctx));
        found = ctx.found;
        return found != nullptr;
      },
      timeout_ms);
  return found;
}

HWND Process::PressUntilWindow(std::initializer_list<std::pair<WORD, DWORD>> chord,
                               const char* class_name, const char* caption) const {
  constexpr int kPresses = 2;
  for (int press = 1; press <= kPresses; ++press) {
    // Gives up at once when SendInput could not queue every key of the chord, because a partial
    // chord could leave a modifier held down.
    if (PressKeys(chord) != chord.size()) return nullptr;
    // Generous: on a loaded machine the window can take seconds, and a second press while
    // the first is still on its way would open it twice.
    if (HWND found = WaitForWindow(class_name, caption, 10000)) {
      std::printf("key chord for %s: %d press(es)\n", class_name, press);
      ::testing::Test::RecordProperty("presses", press);
      return found;
    }
  }
  std::printf("key chord for %s: nothing after %d presses\n", class_name, kPresses);
  return nullptr;
}

bool Process::DropFiles(HWND target, const std::vector<std::string>& paths, DWORD timeout_ms) {
  // Builds the block as a DROPFILES header followed by NUL-terminated ANSI paths and one more NUL
  // to end the list; paths "a" and "bc" give header + "a\0bc\0\0". pFiles is the offset of the
  // first path.
  std::string block(sizeof(DROPFILES), '\0');
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = FALSE;
  std::memcpy(block.data(), &header, sizeof(header));
  for (const std::string& path : paths) block.append(path).push_back('\0');
  block.push_back('\0');
  void* remote = VirtualAllocEx(info_.hProcess, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (!remote) return false;
  SIZE_T written = 0;
  if (!WriteProcessMemory(info_.hProcess, remote, block.data(), block.size(), &written) ||
      written != block.size()) {
    return false;
  }
  // The program's DragFinish cannot free this block (it is no heap block); it is left to
  // the process's end. Sent, not posted, so that Sync waits for it (see Deliver).
  if (!Deliver(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0)) return false;
  // The listing wait gets whatever is left of timeout_ms after Sync: with 60000 and a Sync taking
  // 1500 ms, 58500 remain; std::min keeps the result at 0 instead of wrapping when Sync used it
  // all.
  const DWORD start = GetTickCount();
  if (!Sync(target, timeout_ms)) return false;
  // A long run answers messages while it goes on: it has ended when it says so.
  return WaitUntil([&] { return !ListingRunGoesOn(target, timeout_ms); },
                   timeout_ms - std::min(timeout_ms, GetTickCount() - start));
}

// False on time-out or failure as well as on an answer of zero, so a hung window does not count as
// still listing.
bool ListingRunGoesOn(HWND window, DWORD timeout_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, TZRKMainForm::kListingRunStateMessage, 0, 0, SMTO_NORMAL,
                             timeout_ms, &result) != 0 &&
         result != 0;
}

namespace {

// A block of memory inside another process, freed with the object.
class RemoteMemory {
 public:
  // address_ stays null when the allocation fails; every caller checks get() before using the
  // block.
  RemoteMemory(HANDLE process, std::size_t size)
      : process_(process),
        address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
  }
  ~RemoteMemory() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  // The pointer is an address in the other process and must not be dereferenced here; it only
  // serves as a base for offsets and as a message parameter.
  char* get() const { return static_cast<char*>(address_); }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return WriteProcessMemory(process_, get() + offset, data, size, nullptr) != FALSE;
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return ReadProcessMemory(process_, get() + offset, data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  void* address_;
};

}  // namespace

std::string Process::RichEditText(HWND rich_edit) const {
  // The length request goes into the target's memory too, because EM_GETTEXTLENGTHEX reads its
  // structure through wParam inside the rich edit's process.
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMBYTES, CP_ACP};
  RemoteMemory length_block(info_.hProcess, sizeof(length));
  if (!length_block.get() || !length_block.Write(0, &length, sizeof(length))) return "";
  const LRESULT bytes =
      SendMessageA(rich_edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(length_block.get()), 0);
  if (bytes <= 0) return "";
  // One byte more than the reported length leaves room for the terminating NUL; for 10 bytes of
  // text the remote buffer is 11.
  const std::size_t buffer_size = static_cast<std::size_t>(bytes) + 1;
  // A single block holds the GETTEXTEX header and, right after it, the text buffer that lParam
  // points to.
  RemoteMemory block(info_.hProcess, sizeof(GETTEXTEX) + buffer_size);
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>(buffer_size);
  get.flags = GT_USECRLF;
  get.codepage = CP_ACP;
  if (!block.get() || !block.Write(0, &get, sizeof(get))) return "";
  const LRESULT got = SendMessageA(rich_edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(block.get()),
                                   reinterpret_cast<LPARAM>(block.get() + sizeof(GETTEXTEX)));
  // got counts the bytes copied without the terminator, so exactly that many are read back.
  std::string text(static_cast<std::size_t>(got > 0 ? got : 0), '\0');
  if (!text.empty()) block.Read(sizeof(GETTEXTEX), text.data(), text.size());
  return text;
}

namespace {

// Runs `start` with `parameter` in a new thread of `process` and returns its exit code, or
// nullopt when it could not run or did not end within `timeout_ms`.
std::optional<DWORD> RunRemoteThread(HANDLE process, const void* start, void* parameter,
                                     DWORD timeout_ms = 10000) {
  // The thread handle is closed by ScopedKernelObject on every path, including the time-out.
  ScopedKernelObject thread(CreateRemoteThread(
      process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(const_cast<void*>(start)),
      parameter, 0, nullptr));
  if (!thread || WaitForSingleObject(thread.get(), timeout_ms) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeThread(thread.get(), &code)) return std::nullopt;
  return code;
}

// The base address of the module named `name` in `process`, or nullptr.
char* RemoteModuleBase(HANDLE process, const char* name) {
  // Lists at most 512 modules; needed may report more, so the count is clamped to the array.
  HMODULE modules[512];
  DWORD needed = 0;
  if (!K32EnumProcessModules(process, modules, sizeof(modules), &needed)) return nullptr;
  const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 512);
  for (DWORD i = 0; i < count; ++i) {
    char base_name[MAX_PATH] = {};
    K32GetModuleBaseNameA(process, modules[i], base_name, sizeof(base_name));
    if (_stricmp(base_name, name) == 0) return reinterpret_cast<char*>(modules[i]);
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> Process::MenuItems(HMENU menu) const {
  const std::string probe = WindowsPath(QUORVEL_MENU_PROBE);
  // The probe's own address in this process gives the offset of its entry point; the
  // system's libraries are at the same address in every process.
  HMODULE local = LoadLibraryA(probe.c_str());
  if (!local) return {};
  const auto* entry = reinterpret_cast<const char*>(GetProcAddress(local, "ListMenu"));
  if (!entry) return {};
  // The entry point's distance from the module base is the same wherever the module is loaded, so
  // adding it to the remote base gives the function's address in the target.
  const std::ptrdiff_t offset = entry - reinterpret_cast<const char*>(local);
  char* remote_base = RemoteModuleBase(info_.hProcess, "menu_probe.dll");
  // When the probe is not loaded yet, a remote thread runs LoadLibraryA on the probe's path
  // written into the target, using kernel32's address from this process.
  if (!remote_base) {
    RemoteMemory path(info_.hProcess, probe.size() + 1);
    if (!path.get() || !path.Write(0, probe.c_str(), probe.size() + 1)) return {};
    const void* load = reinterpret_cast<const void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA"));
    if (!RunRemoteThread(info_.hProcess, load, path.get())) return {};
    remote_base = RemoteModuleBase(info_.hProcess, "menu_probe.dll");
    if (!remote_base) return {};
  }
  RemoteMemory block(info_.hProcess, sizeof(MenuProbeBlock));
  if (!block.get() || !block.Write(offsetof(MenuProbeBlock, menu), &menu, sizeof(menu))) return {};
  // The probe's thread must exit with 1 for the text to count; any other code, a failed start or a
  // time-out gives an empty list.
  if (RunRemoteThread(info_.hProcess, remote_base + offset, block.get()) != DWORD{1}) return {};
  std::string text(sizeof(MenuProbeBlock::text), '\0');
  if (!block.Read(offsetof(MenuProbeBlock, text), text.data(), text.size())) return {};
  // Cuts the fixed-size buffer at the first NUL, and the lines are then split at '\n'.
  text.resize(std::strlen(text.c_str()));
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// SendNotifyMessageA returns at once for a window of another thread, so a handler that opens a
// message box does not block the test.
bool Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendNotifyMessageA(window, message, wparam, lparam) != FALSE;
}

// WM_NULL does nothing, but its reply comes only after the window's thread has handled the sent
// messages queued before it.
bool Sync(HWND window, DWORD timeout_ms) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &result) != 0;
}

std::optional<std::string> ClipboardText() {
  // Retries for about 1 s (50 tries of 20 ms), because another process may hold the clipboard open
  // for a moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr)) break;
    Sleep(20);
  }
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Text that never matches leaves the last reading in seen, so a failing test shows what the
// clipboard actually held.
std::string AwaitClipboardText(const std::string& expected, DWORD timeout_ms) {
  std::string seen;
  WaitUntil([&] { return (seen = ClipboardText().value_or("<none>")) == expected; }, timeout_ms);
  return seen;
}

void SetClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // The size includes the terminating NUL that CF_TEXT requires.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

// One extra byte for the NUL that WM_GETTEXT writes; the string is then cut to the count actually
// copied.
std::string WindowText(HWND window) {
  const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT got =
      SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

std::string ClassName(HWND window) {
  char name[256] = {};
  // Class names longer than 255 characters come back cut short.
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::vector<std::string> ChildTexts(HWND dialog) {
  std::vector<std::string> texts;
  // Walks only direct children, in z-order, not grandchildren.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    texts.push_back(WindowText(child));
  }
  return texts;
}

HWND FindDescendant(HWND parent, const char* class_name, int control_id) {
  struct Search {
    const char* class_name;
    int control_id;
    HWND found;
  } search{class_name, control_id, nullptr};
  // EnumChildWindows visits descendants at every depth; the callback stops at the first window
  // matching both the id and the class.
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        if (GetDlgCtrlID(child) != s->control_id || ClassName(child) != s->class_name) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool PressButton(HWND dialog, int control_id) {
  // False when the dialog has no control with this id, without sending anything.
  HWND button = GetDlgItem(dialog, control_id);
  if (!button) return false;
  // Not waited for: the button may close a dialog whose caller goes on with more dialogs.
  return Deliver(dialog, WM_COMMAND, MAKEWPARAM(control_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// Each pair is one event, so Alt+T is {VK_MENU,0}, {'T',0}, {'T',KEYEVENTF_KEYUP},
// {VK_MENU,KEYEVENTF_KEYUP}.
UINT PressKeys(std::initializer_list<std::pair<WORD, DWORD>> sequence) {
  std::vector<INPUT> keys;
  for (const auto& [key, flags] : sequence) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    keys.push_back(input);
  }
  return SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

bool BringToFront(HWND window, DWORD timeout_ms) {
  // SetForegroundWindow may be refused or take effect late, so it is retried every 20 ms until
  // GetForegroundWindow confirms it.
  const bool in_front = WaitUntil(
      [&] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      timeout_ms);
  return in_front && Sync(window);
}

bool Screenshot(const std::string& bmp_path) {
  // The virtual screen can start at negative coordinates when a monitor lies left of or above the
  // primary one, hence the origin from the system metrics.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const RECT area{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                  top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return ScreenshotArea(area, bmp_path);
}

bool ScreenshotArea(const RECT& area, const std::string& bmp_path) {
  const int left = area.left;
  const int top = area.top;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A DIB section gives direct access to the pixel bits for writing the file; ScopedGdiObject
  // deletes the bitmap on return.
  ScopedGdiObject bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  bool ok = false;
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap.get());
    ok = BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    // Flushes pending GDI drawing, so the BitBlt result is in bits before they are written out.
    GdiFlush();
  }
  if (ok) {
    // Each BMP row is padded to a multiple of 4 bytes: a width of 10 gives 30 bytes, rounded up to
    // 32.
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    const DWORD image_size = stride * height;
    BITMAPFILEHEADER file{};
    // The BMP file signature that readers check first.
    file.bfType = 0x4D42;
    // Pixels follow the two headers directly, as 24-bit images have no color table.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + image_size;
    info.bmiHeader.biSizeImage = image_size;
    std::ofstream out(bmp_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), image_size);
    ok = out.good();
  }
  // The memory DC and the screen DC are released on every path once they were obtained.
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace e2e
