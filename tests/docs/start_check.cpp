// Starts the Quorvel.exe named on the command line (with its folder as the working folder, so
// its INI file is the one beside it), waits for its main window, checks that the window and
// its pane are shown at a real size, closes it and expects a normal end.
// Usage: quorvel_start_check.exe <path of Quorvel.exe>; exit code 0 when all held.
#include <windows.h>

#include <cstdio>
#include <string>

#include "driver.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel_start_check <Quorvel.exe>\n");
    return 2;
  }
  e2e::Process quorvel;
  if (!quorvel.Start(e2e::WindowsPath(argv[1]))) {
    std::fprintf(stderr, "start check: %s did not start\n", argv[1]);
    return 1;
  }
  HWND main = quorvel.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  if (!main) {
    std::fprintf(stderr, "start check: no window \"Quorvel\" appeared\n");
    return 1;
  }
  RECT bounds{};
  GetWindowRect(main, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  HWND pane = GetDlgItem(main, 1);
  const bool pane_shown = pane && IsWindowVisible(pane);
  std::printf("start check: window \"Quorvel\" of %dx%d pixels, pane %s\n", width, height,
              pane_shown ? "shown" : "missing");
  PostMessageA(main, WM_CLOSE, 0, 0);
  const long code = quorvel.WaitForExit(15000);
  std::printf("start check: Quorvel ended with exit code %ld\n", code);
  return width >= 100 && height >= 100 && pane_shown && code == 0 ? 0 : 1;
}
