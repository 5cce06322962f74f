// TGauge: a horizontal progress bar that draws its percentage ("42%") centred over itself,
// the text in the bar's colour where the bar is empty and in the background colour where it
// is filled. It answers the progress bar's messages, so a test (or another program) reads it
// like any progress bar: PBM_SETRANGE32, PBM_SETPOS, PBM_GETPOS, PBM_GETRANGE, PBM_SETBARCOLOR;
// WM_GETTEXT gives the percentage text.
#pragma once

#include <windows.h>

inline constexpr const char* kGaugeClassName = "TGauge";

// Registers the window class once per process.
void RegisterGaugeClass(HINSTANCE instance);
