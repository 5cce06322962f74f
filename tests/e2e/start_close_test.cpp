// The program starts, shows its main window and ends cleanly when the window is closed.
#include <gtest/gtest.h>

#include "driver.h"

namespace {

TEST(StartClose, WindowAppearsAndClosesWithExitCodeZero) {
  const std::string folder = e2e::MakeSandbox("start_close");
  e2e::Process quorvel;
  ASSERT_TRUE(quorvel.Start(folder + "\\Quorvel.exe"));
  HWND main = quorvel.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  ASSERT_NE(main, nullptr);

  RECT bounds{};
  GetWindowRect(main, &bounds);
  EXPECT_EQ(bounds.left, 192);
  EXPECT_EQ(bounds.top, 107);
  EXPECT_EQ(bounds.right - bounds.left, 359);
  EXPECT_EQ(bounds.bottom - bounds.top, 349);
  EXPECT_TRUE(e2e::Screenshot(e2e::ScreenshotFolder() + "\\start_close.bmp"));

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(quorvel.WaitForExit(15000), 0);
}

}  // namespace
