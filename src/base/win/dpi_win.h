// The density a window is shown at, for sizes designed at 96 dots per inch.
#pragma once

#include <windows.h>

#include "base/dpi_scale.h"

// The window's DPI: GetDpiForWindow where the system has it (Windows 10 1607 and later),
// else the system's (the screen's LOGPIXELSY), which is what a window gets on older systems.
// Without a window, the system's.
int WindowDpi(HWND window);

// `design` pixels (at 96 DPI) at the window's density.
inline int ScaleForWindow(HWND window, int design) { return dpi::Scale(design, WindowDpi(window)); }

// The message a window gets when it is moved to a screen of another density (or the
// density changes); not in every SDK's headers.
inline constexpr UINT kWmDpiChanged = 0x02E0;
