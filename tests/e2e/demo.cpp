// The scripted demo of scripts/run on a machine without a display: starts Quorvel on the
// virtual display, shows what it does, saves a screenshot and closes it again.
// Usage: quorvel_demo.exe <screenshot.bmp>
#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel_demo <screenshot.bmp>\n");
    return 2;
  }
  const std::string folder = e2e::MakeSandbox("demo");
  e2e::Process quorvel;
  if (!quorvel.Start(folder + "\\Quorvel.exe")) {
    std::fprintf(stderr, "demo: Quorvel.exe did not start\n");
    return 1;
  }
  HWND main = quorvel.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  if (!main) {
    std::fprintf(stderr, "demo: the window \"Quorvel\" did not appear\n");
    return 1;
  }
  SetForegroundWindow(main);
  Sleep(500);  // let the window paint before the picture is taken
  const bool shot = e2e::Screenshot(argv[1]);
  PostMessageA(main, WM_CLOSE, 0, 0);
  const long code = quorvel.WaitForExit(15000);
  std::printf("demo: Quorvel closed with exit code %ld\n", code);
  return shot && code == 0 ? 0 : 1;
}
