/*
 * Finds a window's density, preferring GetDpiForWindow, which is looked up in user32 at run time
 * so the program still runs where it is missing. Otherwise it uses the screen's LOGPIXELSY.
 */
#include "base/win/dpi_win.h"

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

GetDpiForWindowFunction LoadGetDpiForWindow() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int density = screen ? GetDeviceCaps(screen, LOGPIXELSY) : dpi::kDesignDpi;
  if (screen) ReleaseDC(nullptr, screen);
  // A failed or zero reading falls back to dpi::kDesignDpi.
  return density > 0 ? density : dpi::kDesignDpi;
}

}  // namespace

int WindowDpi(HWND window) {
  // Looked up once, on the first call; when it is null, every call takes the system density.
  static const GetDpiForWindowFunction get_dpi_for_window = LoadGetDpiForWindow();
  if (window && get_dpi_for_window) {
    const UINT density = get_dpi_for_window(window);
    if (density > 0) return static_cast<int>(density);
  }
  return SystemDpi();
}
