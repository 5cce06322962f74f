// End-to-end driver: starts Quorvel.exe in a sandbox folder of its own (so its INI file is
// the test's), finds its windows, sends it messages, answers its message boxes, reads text
// and takes screenshots of the virtual display.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// A Unix path as Wine sees it (drive Z: is the root).
std::string WindowsPath(const std::string& unix_path);

// Folder <build>/e2e/<name>, emptied, with a fresh copy of Quorvel.exe inside.
std::string MakeSandbox(const std::string& name);

// The Quorvel.exe built with these tests.
std::string BuiltExePath();
// Where screenshots go (<build>/screenshots), created on demand.
std::string ScreenshotFolder();

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

class Process {
 public:
  Process() = default;
  ~Process();  // kills the process if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `exe` with its folder as the working directory; false if it could not start.
  bool Start(const std::string& exe, const std::string& arguments = "");
  DWORD Id() const { return info_.dwProcessId; }
  bool Running() const;
  // Waits for the end; returns the exit code, or -1 on time-out.
  long WaitForExit(DWORD timeout_ms);
  void Kill();

  // A visible top-level window of this process with this class (and caption, if given).
  HWND WaitForWindow(const char* class_name, const char* caption, DWORD timeout_ms) const;
  HWND FindWindowOf(const char* class_name, const char* caption) const;
  // The first enabled top-level dialog (#32770) of the process other than `except`.
  HWND WaitForDialog(DWORD timeout_ms, HWND except = nullptr) const;
  // Presses a key chord at the foreground window until a window of this class (and caption)
  // appears, at most twice, and reports how many presses it took (printed, and recorded as
  // the test's "presses" property); nullptr when the second press brought nothing either.
  // One retry is allowed because Wine re-reads the keyboard's state from the X server when a
  // window gains the X focus; when that answer comes after keys pressed just after a dialog
  // closed, a held modifier counts as released and Alt+T arrives as a plain T. A program that
  // ignores the chord twice is at fault.
  HWND PressUntilWindow(std::initializer_list<std::pair<WORD, DWORD>> chord, const char* class_name,
                        const char* caption) const;

  // Delivers a real WM_DROPFILES to `target`: the DROPFILES block (ANSI paths) is written
  // into the process's own memory, since a drop handle does not cross processes. Returns
  // once the window has handled the drop (or after `timeout_ms`).
  bool DropFiles(HWND target, const std::vector<std::string>& paths, DWORD timeout_ms = 60000);
  HANDLE Handle() const { return info_.hProcess; }

  // The items of a menu of this process (GetMenu of its window), one line each as
  // MenuProbeBlock describes them; empty when they cannot be read. A menu handle does not
  // cross processes under Wine, so a probe library is loaded into the process to list them.
  std::vector<std::string> MenuItems(HMENU menu) const;

  // The whole text of a rich edit control of this process, with CR LF line ends, in the ANSI
  // code page, as EM_GETTEXTEX gives it inside the process. (WM_GETTEXT does not cross
  // processes intact for an ANSI rich edit under Wine.)
  std::string RichEditText(HWND rich_edit) const;

 private:
  PROCESS_INFORMATION info_{};
};

std::string WindowText(HWND window);
std::string ClassName(HWND window);
// All texts of a dialog's child windows (static texts, buttons), in z-order.
std::vector<std::string> ChildTexts(HWND dialog);
// A descendant window with this class and control id (at any depth), or nullptr.
HWND FindDescendant(HWND parent, const char* class_name, int control_id);
// Presses the button with this control id (IDOK, IDCANCEL, ...) of a dialog.
bool PressButton(HWND dialog, int control_id);
// Key presses through the system's input queue, as a keyboard makes them: each pair a virtual
// key and its flags (0 for down, KEYEVENTF_KEYUP for up). Returns how many were queued.
UINT PressKeys(std::initializer_list<std::pair<WORD, DWORD>> sequence);
// Makes `window` the foreground window and waits until the system says it is, then until it
// has handled what came before. Keys pressed while no window is in front are lost, and right
// after a dialog closes the system may still be passing activation back to its owner.
bool BringToFront(HWND window, DWORD timeout_ms = 5000);
// Waits until `condition` holds or `timeout_ms` passes; checks every 20 ms.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(20);
  }
}

// True while Quorvel's main window is listing a drop (it answers messages meanwhile once the
// run has gone on for a moment).
bool ListingRunGoesOn(HWND window, DWORD timeout_ms = 60000);

// Hands `window` a message without waiting for it. It travels with the sent messages, which
// a thread handles in order and before any posted one, so a Sync after it returns once the
// message was handled, or once its handler opened a modal loop (a message box).
bool Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Returns once `window` has handled every message Delivered (or sent) to it before; false on
// time-out (the window hangs).
bool Sync(HWND window, DWORD timeout_ms = 60000);
// The clipboard's CF_TEXT, or nullopt when it holds no text.
std::optional<std::string> ClipboardText();
void SetClipboardText(const std::string& text);
// The clipboard's text once it equals `expected`, or what it holds after `timeout_ms`
// ("<none>" for no text): the clipboard reaches other programs through the X server, a
// moment after the program set it.
std::string AwaitClipboardText(const std::string& expected, DWORD timeout_ms = 5000);

// Saves the whole virtual screen as a 24-bit BMP; returns false on failure.
bool Screenshot(const std::string& bmp_path);
// The same for one area of the screen, in screen coordinates.
bool ScreenshotArea(const RECT& area, const std::string& bmp_path);

}  // namespace e2e
