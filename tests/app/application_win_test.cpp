// The application object's message pumping and its minimise/restore notifications.
#include "app/application_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kNoted = WM_APP + 1;
constexpr UINT kEaten = WM_APP + 2;

// A message-only window that notes the wParam of each kNoted/kEaten it receives.
class NotingWindow {
 public:
  NotingWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &NotingWindow::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuorvelNotingWindow";
    RegisterClassA(&wc);
    handle_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~NotingWindow() { DestroyWindow(handle_); }
  HWND handle() const { return handle_; }
  std::vector<WPARAM> seen;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<NotingWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && (message == kNoted || message == kEaten)) self->seen.push_back(wparam);
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  HWND handle_ = nullptr;
};

TEST(Application, ProcessMessagesDispatchesWhatWaitsThroughPreTranslate) {
  TApplication application(GetModuleHandleA(nullptr));
  NotingWindow window;
  application.PreTranslateMessage = [](MSG& msg) { return msg.message == kEaten; };
  PostMessageA(window.handle(), kNoted, 1, 0);
  PostMessageA(window.handle(), kEaten, 2, 0);
  PostMessageA(window.handle(), kNoted, 3, 0);
  application.ProcessMessages();
  EXPECT_EQ(window.seen, (std::vector<WPARAM>{1, 3}));
  EXPECT_FALSE(application.Terminated());
  // Nothing waiting: it returns at once.
  application.ProcessMessages();
  EXPECT_EQ(window.seen.size(), 2u);
}

TEST(Application, QuitMetInProcessMessagesEndsRunWithItsCode) {
  TApplication application(GetModuleHandleA(nullptr));
  NotingWindow window;
  // The system hands out WM_QUIT only once no other posted message waits.
  PostMessageA(window.handle(), kNoted, 1, 0);
  PostQuitMessage(7);
  PostMessageA(window.handle(), kNoted, 2, 0);
  application.ProcessMessages();
  EXPECT_TRUE(application.Terminated());
  EXPECT_EQ(window.seen, (std::vector<WPARAM>{1, 2}));
  PostMessageA(window.handle(), kNoted, 3, 0);
  application.ProcessMessages();  // terminated: leaves the rest alone
  EXPECT_EQ(window.seen.size(), 2u);
  EXPECT_EQ(application.Run(), 7);  // returns without waiting for another message
  MSG rest{};
  while (PeekMessageA(&rest, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// One message a call, in the order posted, through a run long enough for the loop's
// occasional look at the display; a WM_QUIT ends Run with its code.
TEST(Application, HandleMessageDispatchesOneMessageAtATimeInOrder) {
  TApplication application(GetModuleHandleA(nullptr));
  NotingWindow window;
  constexpr WPARAM kCount = 300;
  for (WPARAM i = 0; i < kCount; ++i) PostMessageA(window.handle(), kNoted, i, 0);
  for (WPARAM i = 0; i < kCount; ++i) {
    application.HandleMessage();
    ASSERT_EQ(window.seen.size(), i + 1);
  }
  std::vector<WPARAM> expected(kCount);
  for (WPARAM i = 0; i < kCount; ++i) expected[i] = i;
  EXPECT_EQ(window.seen, expected);
  EXPECT_FALSE(application.Terminated());
  PostQuitMessage(3);
  application.HandleMessage();
  EXPECT_TRUE(application.Terminated());
  EXPECT_EQ(application.Run(), 3);
}

TEST(Application, MinimiseAndRestoreNotifyOnceEach) {
  TApplication application(GetModuleHandleA(nullptr));
  std::string events;
  application.OnMinimize = [&] { events += "m"; };
  application.OnRestore = [&] { events += "r"; };
  const struct {
    WPARAM size_type;
    const char* events_after;
    bool minimized_after;
  } steps[] = {
      {SIZE_RESTORED, "", false},    {SIZE_MINIMIZED, "m", true},    {SIZE_MINIMIZED, "m", true},
      {SIZE_MAXHIDE, "m", true},     {SIZE_MAXIMIZED, "mr", false},  {SIZE_RESTORED, "mr", false},
      {SIZE_MINIMIZED, "mrm", true}, {SIZE_RESTORED, "mrmr", false},
  };
  for (const auto& step : steps) {
    application.MainWindowSized(step.size_type);
    EXPECT_EQ(events, step.events_after) << "after size type " << step.size_type;
    EXPECT_EQ(application.IsMinimized(), step.minimized_after);
  }
}

}  // namespace
