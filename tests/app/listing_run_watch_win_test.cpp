// The long run's watch: what reaches the window while it pumps, and what after the run.
#include "app/listing_run_watch_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<UINT>* g_seen = nullptr;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
  const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
  if (g_seen && (key || mouse || message == WM_COMMAND)) g_seen->push_back(message);
  return DefWindowProcA(window, message, wparam, lparam);
}

void PumpPosted() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Keys typed during the run would come back after it without the modifiers held with them
// (Ctrl+V as a "v" typed into the pane): they are dropped, like clicks; a command waits.
TEST(TListingRunWatch, KeysAndClicksAreDroppedCommandsWaitAndEscStops) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Recorder;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "QuorvelRunWatchTest";
  RegisterClassA(&window_class);
  HWND window = CreateWindowA("QuorvelRunWatchTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<UINT> seen;
  g_seen = &seen;
  std::vector<std::string> statuses;
  {
    TListingRunWatch watch(nullptr, [&](const std::string& text) { statuses.push_back(text); });
    // Past the quiet time, the watch pumps at the next file.
    Sleep(static_cast<DWORD>(RunPacer::kQuietMs) + 100);
    PostMessageA(window, WM_KEYDOWN, VK_CONTROL, 0);
    PostMessageA(window, WM_KEYDOWN, 'V', 0);
    PostMessageA(window, WM_CHAR, 'v', 0);
    PostMessageA(window, WM_KEYUP, 'V', 0);
    PostMessageA(window, WM_KEYUP, VK_CONTROL, 0);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageA(window, WM_LBUTTONUP, 0, 0);
    PostMessageA(window, WM_COMMAND, 42, 0);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(watch.FileListed(0, "C:\\tree")) << "Esc ends the run";
    EXPECT_TRUE(seen.empty()) << "something reached the window during the run";
    ListingRunResult result;
    result.files = 7;
    result.stopped = true;
    watch.Finish(result);
  }
  PumpPosted();
  EXPECT_EQ(seen, std::vector<UINT>{WM_COMMAND});
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), RunStoppedText(7));
  g_seen = nullptr;
  DestroyWindow(window);
}

}  // namespace
