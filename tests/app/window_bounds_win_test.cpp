// A minimised window's normal bounds come in work-area coordinates; what start-up restores
// are screen coordinates.
#include "app/window_bounds_win.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowBounds, WorkspaceToScreenAddsWhereTheWorkAreaStarts) {
  const RECT monitor{0, 0, 1280, 800};
  const RECT second_monitor{1280, 0, 2560, 1024};
  struct Case {
    const char* taskbar;
    RECT work_area, monitor;
    RECT screen;  // what 100,50 - 460,400 in workspace coordinates is on the screen
  } cases[] = {
      {"bottom", {0, 0, 1280, 760}, monitor, {100, 50, 460, 400}},
      {"right", {0, 0, 1200, 800}, monitor, {100, 50, 460, 400}},
      {"top", {0, 40, 1280, 800}, monitor, {100, 90, 460, 440}},
      {"left", {60, 0, 1280, 800}, monitor, {160, 50, 520, 400}},
      {"top, second monitor", {1280, 30, 2560, 1024}, second_monitor, {100, 80, 460, 430}},
      {"left, monitor left of the primary",
       {-1000, 0, -200, 600},
       {-1280, 0, -200, 600},
       {380, 50, 740, 400}},
  };
  for (const Case& c : cases) {
    const RECT screen = WorkspaceToScreen({100, 50, 460, 400}, c.work_area, c.monitor);
    EXPECT_TRUE(EqualRect(&screen, &c.screen))
        << c.taskbar << ": " << screen.left << "," << screen.top << " - " << screen.right << ","
        << screen.bottom;
  }
}

// Through the real system: a minimised window reports where it comes back to, not its icon.
TEST(WindowBounds, AMinimisedWindowGivesTheBoundsItIsRestoredTo) {
  HWND window = CreateWindowExA(0, "STATIC", "bounds", WS_OVERLAPPEDWINDOW, 150, 120, 400, 300,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  const RECT normal = RestoredBoundsOnScreen(window);
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));
  const RECT minimised = RestoredBoundsOnScreen(window);
  EXPECT_TRUE(EqualRect(&minimised, &normal));
  ShowWindow(window, SW_RESTORE);
  RECT restored{};
  GetWindowRect(window, &restored);
  EXPECT_TRUE(EqualRect(&restored, &minimised));
  DestroyWindow(window);
}

}  // namespace
