// Helpers for the socket tests under Wine: a bounded message loop.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches this thread's messages until `done` holds or `limit_ms` have passed (a guard
// against a hang, not a measurement); returns whether `done` held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD limit_ms = 10000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

// Dispatches whatever is waiting for about `ms` milliseconds (to see that nothing more comes).
inline void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}
