// Window bounds in the coordinates start-up puts them back in (screen coordinates).
#pragma once

#include <windows.h>

// The system keeps a minimised top-level window's normal bounds (WINDOWPLACEMENT) relative to
// the work area of its monitor, unless it is a tool window. Shifted by where the work area
// lies on the monitor (a taskbar at the top or left), they are screen coordinates again.
inline RECT WorkspaceToScreen(RECT workspace, const RECT& work_area, const RECT& monitor) {
  OffsetRect(&workspace, work_area.left - monitor.left, work_area.top - monitor.top);
  return workspace;
}

// The bounds `window` has, or returns to when it is restored, in screen coordinates.
inline RECT RestoredBoundsOnScreen(HWND window) {
  RECT bounds{};
  if (!IsIconic(window)) {
    GetWindowRect(window, &bounds);
    return bounds;
  }
  // Minimised, the window's own rectangle is an icon's; the bounds it comes back to are the
  // ones worth keeping.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(window, &placement);
  bounds = placement.rcNormalPosition;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return bounds;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return bounds;
  }
  return WorkspaceToScreen(bounds, monitor.rcWork, monitor.rcMonitor);
}
