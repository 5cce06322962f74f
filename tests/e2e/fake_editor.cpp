// Plays an external editor in the editor transfer tests: a window of the class the real
// editor's main window has, which on WM_PASTE appends the clipboard's text to "pasted.txt"
// beside the executable. Copied as Hidemaru.exe it is Hidemaru, as EmEditor.exe EmEditor.
// A message of its own (kMarkMessage, WM_APP + 1) adds a line to "marked.txt": handled in
// turn, it tells a test that every message sent or posted to the editor before was handled.
// With "Busy" in its file name it shows its window and then stays busy for 7 s before it
// answers any message, as an editor that is slow to start.
#include <windows.h>

#include <fstream>
#include <string>

namespace {

std::string g_output;
std::string g_marks;
constexpr UINT kMarkMessage = WM_APP + 1;

LRESULT CALLBACK EditorProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PASTE) {
    std::string text = "<no text>";
    if (OpenClipboard(hwnd)) {
      if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
          text = chars;
          GlobalUnlock(data);
        }
      }
      CloseClipboard();
    }
    std::ofstream(g_output, std::ios::binary | std::ios::app) << text;
    return 0;
  }
  if (message == kMarkMessage) {
    std::ofstream(g_marks, std::ios::binary | std::ios::app) << "mark\n";
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string exe = path;
  g_output = exe.substr(0, exe.find_last_of('\\') + 1) + "pasted.txt";
  g_marks = exe.substr(0, exe.find_last_of('\\') + 1) + "marked.txt";
  const char* class_name =
      exe.find("EmEditor") != std::string::npos ? "EmEditorMainFrame3" : "Hidemaru32Class";

  WNDCLASSA wc{};
  wc.lpfnWndProc = EditorProc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassA(&wc);
  HWND window = CreateWindowA(class_name, "fake editor", WS_OVERLAPPEDWINDOW, 600, 100, 300,
                              200, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_SHOW);
  if (exe.find("Busy") != std::string::npos) Sleep(7000);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
