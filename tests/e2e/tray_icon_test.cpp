// The main window's tray icon, driven through Wine's real notification area: minimise to
// tray, restore on double click, the tray menu, the first-start balloon, and a shell that
// refuses the icon.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/notify_icon_win.h"
#include "main_window_fixture.h"
#include "settings/settings_store.h"
#include "tray_shell_win.h"

namespace {

using tray_shell::BalloonOnScreen;
using tray_shell::ForeignNotify;
using tray_shell::ShellKnows;
using tray_shell::ShownIcons;

struct WindowSearch {
  DWORD process;
  const char* class_name;
  HWND found;
};

BOOL CALLBACK FindOfProcess(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && e2e::ClassName(window) == search->class_name) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A button of the real mouse, pressed or let go where the cursor is.
void PressMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

// A visible pop-up menu on screen (hidden menu windows may stay about).
HWND OpenMenu() {
  for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu;
       menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) {
    if (IsWindowVisible(menu)) return menu;
  }
  return nullptr;
}

class TrayTest : public MainWindowTest {
 protected:
  // A top-level window of the program with this class, shown or not.
  HWND WindowOf(const char* class_name) {
    WindowSearch search{quorvel_.Id(), class_name, nullptr};
    e2e::WaitUntil(
        [&] {
          EnumWindows(&FindOfProcess, reinterpret_cast<LPARAM>(&search));
          return search.found != nullptr;
        },
        15000);
    return search.found;
  }
  HWND TrayWindow() { return WindowOf(TTrayIconWinProcList::kClassName); }

  // Starts the program with these settings without waiting for its window to show (it may
  // start minimised).
  void StartQuietly(const std::function<void(ZProSetting&)>& configure) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = e2e::MakeSandbox(std::string(info->test_suite_name()) + "." + info->name());
    ZProSetting setting;
    InitProSetting(setting, folder_ + "\\Quorvel.exe");
    configure(setting);
    ASSERT_EQ(SaveProSetting(setting), IniSaveResult::kSaved);
    started_ = GetTickCount();
    ASSERT_TRUE(quorvel_.Start(folder_ + "\\Quorvel.exe"));
    main_ = WindowOf("TZRKMainForm");
    ASSERT_NE(main_, nullptr);
  }

  DWORD started_ = 0;  // when StartQuietly started the program

  // The shell's notification, as it sends it to the icon's hidden window.
  void Shell(HWND tray, LPARAM mouse_message) {
    e2e::Deliver(tray, kTrayCallbackMessage, kTrayIconId, mouse_message);
    e2e::Sync(tray);
  }

  void Minimise() {
    e2e::Deliver(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    e2e::Sync(main_);
  }
  // Another process sees a window's visibility a moment after it changed.
  bool Iconic(bool iconic) {
    return e2e::WaitUntil([&] { return (IsIconic(main_) != FALSE) == iconic; }, 5000);
  }
  bool Shown(bool visible) {
    return e2e::WaitUntil([&] { return (IsWindowVisible(main_) != FALSE) == visible; }, 5000);
  }
};

TEST_F(TrayTest, MinimisedToTheTrayOnlyWithAutoTasktray) {
  for (bool auto_tasktray : {true, false}) {
    SCOPED_TRACE(auto_tasktray ? "AutoTasktray" : "no AutoTasktray");
    const int before = ShownIcons();
    Start([&](ZProSetting& s) { s.AutoTasktray = auto_tasktray; });
    HWND tray = TrayWindow();
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(ShellKnows(tray)) << "no icon while the window is up";

    Minimise();
    EXPECT_TRUE(Iconic(true));
    EXPECT_EQ(ShellKnows(tray), auto_tasktray);
    EXPECT_TRUE(
        e2e::WaitUntil([&] { return ShownIcons() == before + (auto_tasktray ? 1 : 0); }, 5000));
    EXPECT_TRUE(Shown(!auto_tasktray)) << "taskbar button";
    if (auto_tasktray) {
      const std::vector<std::string> tips = tray_shell::IconTipTexts();
      EXPECT_NE(std::find(tips.begin(), tips.end(), "Quorvel"), tips.end())
          << "the shell's tips: " << ::testing::PrintToString(tips);
      Screenshot("tray_icon_minimised");
    }
    CloseAndWait();
    EXPECT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before; }, 5000));
  }
}

TEST_F(TrayTest, DoubleClickOnTheIconRestores) {
  const int before = ShownIcons();
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  Minimise();
  ASSERT_TRUE(Shown(false));
  // A double click as the shell reports it.
  for (LPARAM m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) Shell(tray, m);
  e2e::Sync(main_);
  EXPECT_TRUE(Shown(true));
  EXPECT_TRUE(Iconic(false));
  EXPECT_TRUE(ShellKnows(tray)) << "hidden, still registered";
  EXPECT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before; }, 5000));
  // And again: minimise, restore. The second minimise stays in the tray: once the window
  // has handled what the minimise queued (the taskbar button's hide goes through its
  // queue), it is still minimised and hidden.
  Minimise();
  EXPECT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before + 1; }, 5000));
  EXPECT_TRUE(Shown(false));
  e2e::Sync(main_);
  e2e::Sync(main_);
  EXPECT_TRUE(IsIconic(main_));
  EXPECT_FALSE(IsWindowVisible(main_));
  Shell(tray, WM_LBUTTONDBLCLK);
  e2e::Sync(main_);
  EXPECT_TRUE(Shown(true));
  CloseAndWait();
}

TEST_F(TrayTest, ARestartedTaskbarGetsTheIconAgain) {
  const int before = ShownIcons();
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  Minimise();
  ASSERT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before + 1; }, 5000));
  // A new taskbar knows no icons, then tells every top-level window.
  ASSERT_TRUE(ForeignNotify(NIM_DELETE, tray));
  ASSERT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before; }, 5000));
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return ShellKnows(tray); }, 10000));
  EXPECT_TRUE(e2e::WaitUntil([&] { return ShownIcons() == before + 1; }, 5000));
  EXPECT_FALSE(IsWindowVisible(main_));
  // The icon that came back still brings the window back.
  Shell(tray, WM_LBUTTONDBLCLK);
  e2e::Sync(main_);
  EXPECT_TRUE(Shown(true));
  CloseAndWait();
}

TEST_F(TrayTest, ARestartedTaskbarThatRefusesTheIconLeavesTheWindowOnTheTaskbar) {
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  Minimise();
  ASSERT_TRUE(Shown(false));
  // The new taskbar holds an icon of that window and number already.
  ASSERT_TRUE(ForeignNotify(NIM_DELETE, tray));
  ASSERT_TRUE(ForeignNotify(NIM_ADD, tray));
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(MessageBoxHasText(box, "タスクトレイにアイコンを登録できません。"));
  EXPECT_TRUE(Shown(true)) << "back on the taskbar";
  EXPECT_TRUE(Iconic(true));
  e2e::PressButton(box, IDOK);
  e2e::Sync(tray);
  ForeignNotify(NIM_DELETE, tray);
  // Brought back from the taskbar, it minimises to the tray again.
  e2e::Deliver(main_, WM_SYSCOMMAND, SC_RESTORE, 0);
  e2e::Sync(main_);
  Minimise();
  EXPECT_TRUE(ShellKnows(tray));
  EXPECT_TRUE(Shown(false));
  CloseAndWait();
}

TEST_F(TrayTest, RightButtonOpensTheTrayMenu) {
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  HWND menu = nullptr;
  // Opens the menu; its loop runs inside the handler, so no Sync until it closes.
  auto open_menu = [&] {
    Minimise();
    ASSERT_TRUE(Shown(false));
    e2e::Deliver(tray, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONDOWN);
    ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 10000));
    EXPECT_FALSE(IsWindowVisible(main_)) << "the menu leaves the window in the tray";
  };
  auto choose = [&](std::initializer_list<WPARAM> keys) {
    for (WPARAM key : keys) PostMessageA(menu, WM_KEYDOWN, key, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
  };

  open_menu();
  Screenshot("tray_menu");
  choose({VK_UP});  // "キャンセル", the last item, only closes the menu
  EXPECT_TRUE(e2e::WaitUntil([&] { return OpenMenu() == nullptr; }, 5000));
  e2e::Sync(tray);
  EXPECT_TRUE(quorvel_.Running());
  EXPECT_FALSE(IsWindowVisible(main_));

  // Still in the tray: the first item restores the window.
  e2e::Deliver(tray, kTrayCallbackMessage, kTrayIconId, WM_RBUTTONDOWN);
  ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 10000));
  choose({VK_DOWN});
  EXPECT_TRUE(Shown(true));
  EXPECT_TRUE(Iconic(false));
  CloseAndWait();

  // The exit item (second, after a separator) ends the program.
  Restart();
  tray = TrayWindow();
  open_menu();
  choose({VK_DOWN, VK_DOWN});
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
}

// The real mouse on the icon the shell shows: a right click opens the tray menu, a double
// click brings the window back.
TEST_F(TrayTest, TheRealMouseOnTheIcon) {
  ASSERT_EQ(ShownIcons(), 0) << "another icon is on screen";
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  Minimise();
  ASSERT_TRUE(Shown(false));
  RECT rect{};
  ASSERT_TRUE(e2e::WaitUntil([&] { return tray_shell::OnlyShownIconRect(&rect); }, 5000));
  ASSERT_TRUE(SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  e2e::Sync(tray);

  PressMouse(MOUSEEVENTF_RIGHTDOWN);
  PressMouse(MOUSEEVENTF_RIGHTUP);
  HWND menu = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 10000));
  EXPECT_FALSE(IsWindowVisible(main_)) << "the menu leaves the window in the tray";
  Screenshot("tray_menu_real_click");
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(e2e::WaitUntil([&] { return OpenMenu() == nullptr; }, 5000));
  e2e::Sync(tray);
  EXPECT_FALSE(IsWindowVisible(main_));

  for (DWORD flags :
       {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
    PressMouse(flags);
  }
  EXPECT_TRUE(Shown(true));
  EXPECT_TRUE(Iconic(false));
  CloseAndWait();
}

TEST_F(TrayTest, FirstStartBalloonWhenStartedAsAnIcon) {
  const struct {
    bool start_minimize;
    const char* first_start_after;
  } cases[] = {{true, "0"}, {false, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_minimize ? "StartMinimize" : "started as a window");
    StartQuietly([&](ZProSetting& s) {
      s.AutoTasktray = true;
      s.StartMinimize = c.start_minimize;
      s.FirstStart = true;
    });
    HWND tray = TrayWindow();
    ASSERT_NE(tray, nullptr);
    if (c.start_minimize) {
      ASSERT_TRUE(e2e::WaitUntil([&] { return ShellKnows(tray); }, 10000));
      EXPECT_TRUE(Shown(false)) << "an icon only";
      ASSERT_TRUE(e2e::WaitUntil(BalloonOnScreen, 15000));
      // The timer is armed after the program started, so the balloon cannot come sooner.
      EXPECT_GE(GetTickCount() - started_, 3000u);
      Sleep(300);
      e2e::Screenshot(e2e::ScreenshotFolder() + "\\tray_first_start_balloon.bmp");
    } else {
      // The timer goes off 3 s after start; the balloon has no icon to go to.
      Sleep(4000);
      e2e::Sync(main_);
      EXPECT_FALSE(ShellKnows(tray));
    }
    CloseAndWait();
    EXPECT_EQ(IniValue("FIRST_START"), c.first_start_after);
    e2e::WaitUntil([] { return !BalloonOnScreen(); }, 15000);
  }
}

TEST_F(TrayTest, ARefusedIconLeavesTheWindowOnTheTaskbar) {
  Start([](ZProSetting& s) { s.AutoTasktray = true; });
  HWND tray = TrayWindow();
  // The shell already holds an icon of that window and number, so it refuses the program's.
  ASSERT_TRUE(ForeignNotify(NIM_ADD, tray));
  Minimise();
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(MessageBoxHasText(box, "タスクトレイにアイコンを登録できません。"));
  e2e::PressButton(box, IDOK);
  e2e::Sync(main_);
  EXPECT_TRUE(Iconic(true));
  EXPECT_TRUE(Shown(true)) << "still on the taskbar";
  ForeignNotify(NIM_DELETE, tray);
  // Brought back from the taskbar, it minimises to the tray again once the shell agrees.
  e2e::Deliver(main_, WM_SYSCOMMAND, SC_RESTORE, 0);
  e2e::Sync(main_);
  Minimise();
  EXPECT_TRUE(ShellKnows(tray));
  EXPECT_TRUE(Shown(false));
  CloseAndWait();
}

}  // namespace
