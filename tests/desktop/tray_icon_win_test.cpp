// The notification icon layer and the tray icon component against Wine's real shell: the
// icons go to the explorer's notification area (shown, without a system tray on the X
// display, in its own "Wine System Tray" window, one child window per shown icon).
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/application_win.h"
#include "desktop/tray_icon_win.h"
#include "desktop/notify_icon_win.h"
#include "tray_shell_win.h"

namespace {

using tray_shell::BalloonOnScreen;
using tray_shell::ForeignNotify;
using tray_shell::ShellKnows;
using tray_shell::ShownIcons;

// Shell version values passed to the TTaskTrayIcon constructor. With kOldShell, hiding deletes the
// icon, tips are cut to 63 bytes with the line break as a space, and balloons are refused. With
// kNewShell, tips keep up to 127 bytes.
constexpr std::uint32_t kOldShell = 0x00040047;
constexpr std::uint32_t kNewShell = 0x00060000;

// --- Running the thread's messages -------------------------------------------------------

void PumpFor(DWORD ms) {
  // Dispatches every message for ms milliseconds; the unsigned subtraction stays right when the
  // tick count wraps.
  const DWORD start = GetTickCount();
  MSG msg{};
  while (GetTickCount() - start < ms) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Waits up to 10 ms for new input between rounds instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Looks at the condition after every message, so a state that one message makes and the
// next one changes is seen too.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  MSG msg{};
  for (;;) {
    // The condition is checked before any wait, so one that already holds costs nothing; once
    // timeout_ms has passed, the function returns false.
    if (condition()) return true;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&msg);
      if (condition()) return true;
    }
    if (GetTickCount() - start >= timeout_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Dispatches only what is queued now, without waiting, so posted messages are handled in the order
// they were posted.
void PumpPending() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// A shared system icon, so the tests never free it.
HICON AnIcon() { return LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)); }

// --- The layer ---------------------------------------------------------------------------

TEST(TaskTrayIcon, AddedHiddenByStateShownAgainDeleted) {
  // ShownIcons counts the icons the shell draws; comparing with the count before keeps other
  // windows' icons out of the result.
  const int before = ShownIcons();
  TTaskTrayIcon icon;
  // On failure the version value is printed in hex.
  ASSERT_TRUE(icon.BalloonCapable()) << std::hex << icon.ShellVersionValue();
  icon.SetIconHandle(AnIcon());
  icon.SetTip("Quorvel");
  HWND window = icon.WindowHandle();

  ASSERT_TRUE(icon.ShowIcon());
  // Registration is checked right after ShowIcon, while the drawn count only follows once messages
  // are pumped.
  EXPECT_TRUE(ShellKnows(window));
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before + 1; }, 3000));

  // On this shell, hiding only sets the hidden state: the window stays registered, and the icon
  // leaves the drawn count.
  EXPECT_TRUE(icon.HideIcon());
  EXPECT_FALSE(icon.Visible());
  EXPECT_TRUE(icon.Added());
  EXPECT_TRUE(ShellKnows(window)) << "hidden by state, still registered";
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before; }, 3000));
  EXPECT_TRUE(icon.HideIcon()) << "nothing to do";

  ASSERT_TRUE(icon.ShowIcon());
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before + 1; }, 3000));

  // Deleting removes the registration, and a second delete has nothing to do and still succeeds.
  EXPECT_TRUE(icon.DeleteIcon());
  EXPECT_FALSE(icon.Added());
  EXPECT_FALSE(ShellKnows(window));
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before; }, 3000));
  EXPECT_TRUE(icon.DeleteIcon()) << "not added: nothing to delete";
}

TEST(TaskTrayIcon, OnAnOlderShellHidingDeletes) {
  // On the older shell there is no hidden state, so hiding deletes the registration and showing
  // adds it anew.
  TTaskTrayIcon icon(kOldShell);
  icon.SetIconHandle(AnIcon());
  ASSERT_TRUE(icon.ShowIcon());
  EXPECT_TRUE(ShellKnows(icon.WindowHandle()));
  EXPECT_TRUE(icon.HideIcon());
  EXPECT_FALSE(icon.Added());
  EXPECT_FALSE(ShellKnows(icon.WindowHandle()));
  ASSERT_TRUE(icon.ShowIcon());
  EXPECT_TRUE(ShellKnows(icon.WindowHandle()));
}

TEST(TaskTrayIcon, WithoutAnIconNothingIsAdded) {
  // With no icon handle, neither adding nor changing succeeds, and the shell never learns of the
  // window.
  TTaskTrayIcon icon;
  EXPECT_FALSE(icon.ShowIcon());
  EXPECT_FALSE(icon.ModifyIcon());
  EXPECT_FALSE(ShellKnows(icon.WindowHandle()));
}

// True when any icon the shell holds carries exactly this tip.
bool ShellHasTip(const std::string& text) {
  const std::vector<std::string> tips = tray_shell::IconTipTexts();
  return std::find(tips.begin(), tips.end(), text) != tips.end();
}

TEST(TaskTrayIcon, TipIsCutAndTakenByTheShell) {
  // 200 'x' with CR and LF at positions 10 and 11.
  std::string with_break(200, 'x');
  with_break.replace(10, 2, "\r\n");
  std::string kanji;
  // 100 characters in 200 bytes; each second byte is 0x5C.
  for (int i = 0; i < 100; ++i) kanji += "表";  // 0x95 0x5C each
  // Worked cuts: the new shell keeps 127 bytes, but for 表 repeated, byte 127 would be a lead byte,
  // so the cut falls at 126, which is 63 whole characters. The older shell turns CR LF into one
  // space and keeps 63 bytes: 10 'x', the space and 52 'x'.
  const struct {
    const char* name;
    std::uint32_t shell;
    std::string tip;
    std::string taken;
  } cases[] = {
      {"short", kNewShell, "Quorvel", "Quorvel"},
      {"200 characters", kNewShell, with_break, with_break.substr(0, 127)},
      {"double-byte characters are not split", kNewShell, kanji, kanji.substr(0, 126)},
      {"older shell: 63, line breaks as spaces", kOldShell, with_break,
       std::string(10, 'x') + " " + std::string(52, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTaskTrayIcon icon(c.shell);
    icon.SetTip(c.tip);
    // Tip() already returns the cut text before the icon is shown.
    EXPECT_EQ(icon.Tip(), c.taken);
    icon.SetIconHandle(AnIcon());
    ASSERT_TRUE(icon.ShowIcon());
    // The shell must hold the very text Tip() returned; on failure all its tips are printed.
    EXPECT_TRUE(PumpUntil([&] { return ShellHasTip(c.taken); }, 3000))
        << "the shell's tips: " << ::testing::PrintToString(tray_shell::IconTipTexts());
    icon.SetTip("");
    EXPECT_EQ(icon.Tip(), "");
    // The empty tip sent by ModifyIcon must replace the old one in the shell.
    EXPECT_TRUE(icon.ModifyIcon());
    EXPECT_FALSE(ShellHasTip(c.taken)) << "changed";
  }
}

TEST(TaskTrayIcon, BalloonsGoOnlyToAShownIconOnANewShell) {
  // The older-shell icon refuses a balloon even while shown; the newer one refuses until it is
  // shown.
  TTaskTrayIcon icon, old_icon(kOldShell);
  icon.SetIconHandle(AnIcon());
  old_icon.SetIconHandle(AnIcon());
  ASSERT_TRUE(old_icon.ShowIcon());
  EXPECT_FALSE(old_icon.ShowBalloon("title", "text", TBalloonIconType::bitInfo, 10000));
  EXPECT_FALSE(icon.ShowBalloon("title", "text", TBalloonIconType::bitInfo, 10000))
      << "not shown yet";
  ASSERT_TRUE(icon.ShowIcon());
  EXPECT_TRUE(icon.ShowBalloon("☆お知らせ☆", "最小化時にはここにいますよっ♪",
                               TBalloonIconType::bitInfo, 10000));
  // Waits up to 10 s for the shell to put the balloon on screen, then reads its text back to
  // compare.
  ASSERT_TRUE(PumpUntil(BalloonOnScreen, 10000)) << "the shell shows the balloon";
  std::string text;
  ASSERT_TRUE(tray_shell::BalloonText(&text));
  EXPECT_EQ(text, "最小化時にはここにいますよっ♪");
  // Deleting both icons and waiting for the balloon to go keeps it off the screen for later tests.
  icon.DeleteIcon();
  old_icon.DeleteIcon();
  PumpUntil([] { return !BalloonOnScreen(); }, 5000);
}

// --- A shell that times out or refuses ---------------------------------------------------

// One answer of the scripted shell: the operation it expects, its answer and, for a
// failure, the reason left in the last error.
struct ShellAnswer {
  DWORD operation;
  bool ok;
  // Set as the last error only for a failed answer.
  DWORD error = 0;
};

// The last error of a shell call that got no answer in time; it selects the retrying path, while
// kDenied stands for a plain refusal.
constexpr DWORD kTimedOut = ERROR_TIMEOUT;  // 1460
constexpr DWORD kDenied = ERROR_ACCESS_DENIED;
// The texts of ENotifyIconError expected for a refused add and for an add that never stops timing
// out.
constexpr const char* kCannotAdd = "タスクトレイにアイコンを登録できません。";
constexpr const char* kCannotChange = "タスクトレイのアイコンを変更できません。";

// A stand-in shell that answers from a script and records what it was asked, and a pause
// that only counts.
struct ScriptedShell {
  // next is the index of the answer the following call takes, and pauses counts the pauses the
  // icon asked for.
  std::vector<ShellAnswer> script;
  std::size_t next = 0;
  int pauses = 0;
  // Replaces the icon's shell calls. Each call takes the next scripted answer in order, checks its
  // operation and sets the last error for a failure. A call past the end of the script fails the
  // test and is refused with kDenied. The pause handler checks for 2000 ms and only counts, so
  // retries take no time.
  void Attach(TTaskTrayIcon& icon) {
    icon.SetShellCalls(
        [this](DWORD operation, NOTIFYICONDATAA*) -> BOOL {
          if (next >= script.size()) {
            ADD_FAILURE() << "unexpected call " << operation << " after " << next;
            SetLastError(kDenied);
            return FALSE;
          }
          const ShellAnswer answer = script[next++];
          EXPECT_EQ(operation, answer.operation) << "call " << next;
          if (!answer.ok) SetLastError(answer.error);
          return answer.ok;
        },
        [this](DWORD ms) {
          EXPECT_EQ(ms, 2000u);
          ++pauses;
        });
  }
  // The icon never reached the real shell: its deletion at the end goes nowhere.
  static void Detach(TTaskTrayIcon& icon) {
    icon.SetShellCalls([](DWORD, NOTIFYICONDATAA*) { return TRUE; }, [](DWORD) {});
  }
};

// One add, then six rounds of a change and an add, all timing out: 13 calls in all.
std::vector<ShellAnswer> KeepsTimingOut() {
  std::vector<ShellAnswer> script{{NIM_ADD, false, kTimedOut}};
  for (int i = 0; i < 6; ++i) {
    script.push_back({NIM_MODIFY, false, kTimedOut});
    script.push_back({NIM_ADD, false, kTimedOut});
  }
  return script;
}

// Derived from the cases: an add that times out leads to a 2000 ms pause and a change, which
// succeeds if the shell took the icon late, and a failed change leads to another add. An add
// refused for any other reason throws kCannotAdd at once. After seven timed-out adds and six
// pauses, the icon gives up with kCannotChange.
TEST(TaskTrayIcon, AddingRetriesOnlyWhileTheShellTimesOut) {
  const struct {
    const char* name;
    std::vector<ShellAnswer> script;
    const char* error;  // nullptr: shown
    int pauses;
  } cases[] = {
      {"refused outright", {{NIM_ADD, false, kDenied}}, kCannotAdd, 0},
      {"taken at once", {{NIM_ADD, true}}, nullptr, 0},
      {"late answer, the icon was taken",
       {{NIM_ADD, false, kTimedOut}, {NIM_MODIFY, true}},
       nullptr,
       1},
      {"taken by the third add",
       {{NIM_ADD, false, kTimedOut},
        {NIM_MODIFY, false, kDenied},
        {NIM_ADD, false, kTimedOut},
        {NIM_MODIFY, false, kDenied},
        {NIM_ADD, true}},
       nullptr,
       2},
      {"times out, then refuses",
       {{NIM_ADD, false, kTimedOut}, {NIM_MODIFY, false, kDenied}, {NIM_ADD, false, kDenied}},
       kCannotAdd,
       1},
      {"keeps timing out: six more tries", KeepsTimingOut(), kCannotChange, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTaskTrayIcon icon;
    // Every case gets a new icon and a new script, so no answer carries over.
    ScriptedShell shell{c.script};
    shell.Attach(icon);
    icon.SetIconHandle(AnIcon());
    std::string error;
    try {
      // ShowIcon either returns true or throws; any false return fails the check inside the try.
      EXPECT_TRUE(icon.ShowIcon());
    } catch (const ENotifyIconError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error ? c.error : "");
    // Shown and registered exactly when no exception came.
    EXPECT_EQ(icon.Visible(), c.error == nullptr);
    EXPECT_EQ(icon.Added(), c.error == nullptr);
    // Every scripted answer must be used, so a missing or extra shell call shows.
    EXPECT_EQ(shell.next, c.script.size()) << "every answer used";
    EXPECT_EQ(shell.pauses, c.pauses);
    ScriptedShell::Detach(icon);
  }
}

// After a successful add, a change that times out is left as it is and reports success. Any other
// failed change is followed by a new add: if that add is taken, the icon stays shown; if refused,
// ModifyIcon returns false and the icon is no longer shown, without an exception and without a
// pause.
TEST(TaskTrayIcon, AFailedChangeAddsTheIconAfreshUnlessTheShellTimedOut) {
  const struct {
    const char* name;
    std::vector<ShellAnswer> after_shown;
    bool visible_after;
  } cases[] = {
      {"changed", {{NIM_MODIFY, true}}, true},
      {"timed out: left as it is", {{NIM_MODIFY, false, kTimedOut}}, true},
      {"forgotten by the shell: added again",
       {{NIM_MODIFY, false, kDenied}, {NIM_ADD, true}},
       true},
      {"forgotten and refused: no exception",
       {{NIM_MODIFY, false, kDenied}, {NIM_ADD, false, kDenied}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTaskTrayIcon icon;
    // The script opens with the successful add made by ShowIcon, and the case's answers follow it.
    ScriptedShell shell{{{NIM_ADD, true}}};
    shell.script.insert(shell.script.end(), c.after_shown.begin(), c.after_shown.end());
    shell.Attach(icon);
    icon.SetIconHandle(AnIcon());
    ASSERT_TRUE(icon.ShowIcon());
    EXPECT_EQ(icon.ModifyIcon(), c.visible_after);
    EXPECT_EQ(icon.Visible(), c.visible_after);
    EXPECT_EQ(shell.next, shell.script.size());
    EXPECT_EQ(shell.pauses, 0);
    ScriptedShell::Detach(icon);
  }
}

// --- The component's mouse events --------------------------------------------------------

struct Recorder {
  std::vector<std::string> events;
  DWORD click_tick = 0;
  void Attach(TTrayIcon& tray) {
    // Buttons print as their TMouseButton value: in these tests 0 for left, 1 for right and 2 for
    // middle.
    auto button = [](TMouseButton b) { return std::to_string(static_cast<int>(b)); };
    tray.OnMouseDown = [=, this](TTrayIcon&, TMouseButton b, TShiftState, int, int) {
      events.push_back("down" + button(b));
    };
    tray.OnMouseUp = [=, this](TTrayIcon&, TMouseButton b, TShiftState, int, int) {
      events.push_back("up" + button(b));
    };
    tray.OnMouseClick = [=, this](TTrayIcon&, TMouseButton b, TShiftState, int, int) {
      events.push_back("click" + button(b));
      // The time of the click, so a test can measure how long the click was held back.
      click_tick = GetTickCount();
    };
    tray.OnDblClick = [this](TTrayIcon&) { events.push_back("dbl"); };
    tray.OnMouseEnter = [this](TTrayIcon&) { events.push_back("enter"); };
    tray.OnMouseExit = [this](TTrayIcon&) { events.push_back("exit"); };
    tray.OnRestartTaskbar = [this](TTrayIcon&) { events.push_back("restart"); };
  }
  int Count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }
};

class TrayIconTest : public ::testing::Test {
 protected:
  // The application comes from this test program's module.
  TrayIconTest() : application_(GetModuleHandleA(nullptr)) {}
  // The shell's notification, as it posts it to the hidden window.
  void Shell(LPARAM mouse_message) {
    // The icon id goes in wparam and the mouse message in lparam.
    PostMessageA(tray_->TaskTrayIcon().WindowHandle(), kTrayCallbackMessage, kTrayIconId,
                 mouse_message);
  }
  // Called inside each test rather than in the fixture, so a test can create its main window
  // before the tray exists.
  void Make() {
    tray_ = std::make_unique<TTrayIcon>(application_, nullptr);
    tray_->SetIcon(AnIcon());
    recorder_.Attach(*tray_);
  }
  // Declared before tray_, so the application outlives the tray when the fixture is destroyed.
  TApplication application_;
  std::unique_ptr<TTrayIcon> tray_;
  Recorder recorder_;
};

TEST_F(TrayIconTest, SingleClickAfterTheDoubleClickTime) {
  Make();
  // A new component shows its icon at once.
  ASSERT_TRUE(tray_->TaskTrayIcon().Visible());
  const DWORD sent = GetTickCount();
  Shell(WM_LBUTTONDOWN);
  Shell(WM_LBUTTONUP);
  PumpPending();
  // Down and up come at once, but the click is held back.
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"down0", "up0"}));
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("click0") > 0; }, 5000));
  // The click must wait out the double-click time. With 500 ms, it may come no sooner than 480 ms
  // after sending; the 20 ms allow for the tick count's coarse steps.
  EXPECT_GE(recorder_.click_tick - sent + 20, GetDoubleClickTime()) << "the click waited";
  // A further double-click time shows that no second click follows.
  PumpFor(GetDoubleClickTime() + 200);
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"down0", "up0", "click0"}));
}

TEST_F(TrayIconTest, DoubleClickGivesNoClickButASyntheticDown) {
  Make();
  for (LPARAM m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) Shell(m);
  // The synthetic down comes from a timer; once it came, a click would come within the
  // double-click time.
  EXPECT_TRUE(PumpUntil([&] { return recorder_.events.size() >= 5; }, 10000));
  PumpFor(GetDoubleClickTime() + 200);
  // Expected order: the first down and up, dbl in place of the second down, its up, and last the
  // down from the timer. No click0 appears even after another double-click time.
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"down0", "up0", "dbl", "up0", "down0"}));
}

// With the check off, each up after a down gives a click at once, ahead of the up itself. The
// second right up has no down before it, so it gives only an up.
TEST_F(TrayIconTest, WithoutTheCheckEveryUpAfterADownClicksAtOnce) {
  Make();
  tray_->SetCheckSingleDoubleClick(false);
  for (LPARAM m : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP}) {
    Shell(m);
  }
  PumpPending();
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"down1", "click1", "up1", "up1", "down2", "click2", "up2"}));
}

TEST_F(TrayIconTest, EnterOnceAndLeaveWhenTheRealCursorGoes) {
  Make();
  HWND hidden = tray_->TaskTrayIcon().WindowHandle();
  // The cursor moves as the shell's move messages would report, both points within a few pixels of
  // each other.
  ASSERT_TRUE(SetCursorPos(100, 100));
  Shell(WM_MOUSEMOVE);
  ASSERT_TRUE(SetCursorPos(104, 103));
  Shell(WM_MOUSEMOVE);
  PumpPending();
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"enter"});
  // Still within the area seen: the polling finds no leave.
  PumpFor(400);
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"enter"});
  // Moving far off makes the polling raise exactly one exit.
  ASSERT_TRUE(SetCursorPos(600, 500));
  EXPECT_TRUE(PumpUntil([&] { return recorder_.Count("exit") == 1; }, 3000));
  PumpFor(300);
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"enter", "exit"}));
  // Back on the icon: a new enter.
  Shell(WM_MOUSEMOVE);
  PumpPending();
  EXPECT_EQ(recorder_.Count("enter"), 2);
  (void)hidden;
}

// A button of the real mouse, pressed or let go where the cursor is.
void PressMouse(DWORD flags) {
  // An INPUT with no move flag only presses or releases the button where the cursor already is.
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

// Here nothing stands in for the shell: the real cursor goes onto the icon the shell shows
// and clicks there, and the shell reports it.
TEST_F(TrayIconTest, TheShellReportsTheRealMouseOnTheIcon) {
  const int before = ShownIcons();
  // The icon's rectangle is found as the only one shown, so any other icon on screen would make
  // the test ambiguous.
  ASSERT_EQ(before, 0) << "another icon is on screen";
  Make();
  RECT rect{};
  ASSERT_TRUE(PumpUntil([&] { return tray_shell::OnlyShownIconRect(&rect); }, 3000));
  // The point away lies 300 px across and 200 px along from the centre, toward the middle of an
  // 800 by 600 area. A centre at (780, 590), for example, gives (480, 390).
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  const POINT away{centre.x > 400 ? centre.x - 300 : centre.x + 300,
                   centre.y > 300 ? centre.y - 200 : centre.y + 200};
  ASSERT_TRUE(SetCursorPos(away.x, away.y));
  PumpFor(100);
  // With the cursor away, nothing may be recorded.
  ASSERT_TRUE(recorder_.events.empty());

  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  // Here the enter comes from the shell reporting the real cursor, not from a posted message.
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("enter") == 1; }, 5000));
  PressMouse(MOUSEEVENTF_LEFTDOWN);
  PressMouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("click0") == 1; }, 5000));
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"enter", "down0", "up0", "click0"}));

  const DWORD moved = GetTickCount();
  ASSERT_TRUE(SetCursorPos(away.x, away.y));
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("exit") == 1; }, 3000));
  // Printed for information only; no bound is asserted on the delay.
  std::printf("mouse leave seen %lu ms after the cursor left the icon\n",
              static_cast<unsigned long>(GetTickCount() - moved));
  PumpFor(300);
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"enter", "down0", "up0", "click0", "exit"}));
}

TEST_F(TrayIconTest, TaskbarRestartAddsAVisibleIconAgain) {
  Make();
  HWND hidden = tray_->TaskTrayIcon().WindowHandle();
  ASSERT_TRUE(ShellKnows(hidden));
  // A new taskbar knows no icons, then tells every top-level window.
  ASSERT_TRUE(ForeignNotify(NIM_DELETE, hidden));
  ASSERT_FALSE(ShellKnows(hidden));
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("restart") == 1; }, 5000));
  // The restart event comes, and the icon is registered and shown again.
  EXPECT_TRUE(ShellKnows(hidden));
  EXPECT_TRUE(tray_->TaskTrayIcon().Visible());

  // A hidden icon is only marked as not added.
  tray_->SetVisible(false);
  // While hidden the icon is still registered, so the foreign delete has something to remove.
  ASSERT_TRUE(ShellKnows(hidden));
  ASSERT_TRUE(ForeignNotify(NIM_DELETE, hidden));
  PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return recorder_.Count("restart") == 2; }, 5000));
  EXPECT_FALSE(tray_->TaskTrayIcon().Added());
  EXPECT_FALSE(ShellKnows(hidden));
  // Showing again adds the icon anew, since it was marked as not added.
  tray_->SetVisible(true);
  EXPECT_TRUE(ShellKnows(hidden));
}

TEST_F(TrayIconTest, PropertiesAfterConstruction) {
  Make();
  // A second component, built without an icon, shows the defaults next to the fixture's tray.
  TTrayIcon fresh(application_, nullptr);
  EXPECT_TRUE(fresh.AutoPopup());
  EXPECT_EQ(fresh.TipHelp(), "TipHelp");
  EXPECT_FALSE(fresh.Minimized());
  EXPECT_TRUE(fresh.Visible());
  EXPECT_FALSE(fresh.HideOnTaskBar());
  EXPECT_EQ(fresh.ResourceIconID(), -1);
  EXPECT_EQ(fresh.Interval(), 0u);
  EXPECT_FALSE(fresh.DoForegroundWindow());
  EXPECT_TRUE(fresh.CheckSingleDoubleClick());
  EXPECT_EQ(fresh.BalloonHelpTimeOut(), 0);
  EXPECT_EQ(fresh.BalloonHelpIcon(), TBalloonIconType::bitNone);
  EXPECT_TRUE(fresh.ToolTipStyle().UseDefault);
  EXPECT_EQ(fresh.ToolTipStyle().BackGroundColor, RGB(0, 0, 0));
  EXPECT_EQ(fresh.RButtonPopupMenu(), nullptr);
}

TEST_F(TrayIconTest, IntervalAndResourceIndexAreClamped) {
  Make();
  // A non-zero interval below 50 reads back as 50, while 0 stays 0 and larger values are kept: 10
  // gives 50, 49 gives 50 and 120 gives 120.
  for (auto [set, read] : {std::pair{10u, 50u}, {0u, 0u}, {49u, 50u}, {120u, 120u}, {0u, 0u}}) {
    tray_->SetInterval(set);
    EXPECT_EQ(tray_->Interval(), read) << set;
  }
  // Without a list any index becomes -1. With two entries, 5 is cut to the last index 1, and a
  // negative index becomes -1.
  tray_->SetResourceIconID(3);  // no list: none
  EXPECT_EQ(tray_->ResourceIconID(), -1);
  tray_->SetResourceIconList({"MAINICON", "MAINICON"});
  tray_->SetResourceIconID(5);
  EXPECT_EQ(tray_->ResourceIconID(), 1);
  EXPECT_EQ(tray_->Icon(), nullptr) << "a resource icon replaces the explicit one";
  tray_->SetResourceIconID(-7);
  EXPECT_EQ(tray_->ResourceIconID(), -1);
}

TEST_F(TrayIconTest, AnimationStepsRunOnThisThread) {
  Make();
  int steps = 0;
  const DWORD this_thread = GetCurrentThreadId();
  bool other_thread = false;
  // Counts the steps and notes any step run on another thread.
  tray_->OnIconAnimation = [&](TTrayIcon&) {
    ++steps;
    other_thread |= GetCurrentThreadId() != this_thread;
  };
  tray_->SetInterval(50);
  EXPECT_TRUE(PumpUntil([&] { return steps >= 3; }, 5000));
  EXPECT_FALSE(other_thread);
  // Interval 0 stops the steps; after 200 ms to settle, the count must not change over 300 ms.
  tray_->SetInterval(0);
  PumpFor(200);
  const int parked_at = steps;
  PumpFor(300);
  EXPECT_EQ(steps, parked_at) << "parked";
}

// Without OnIconAnimation, each step moves ResourceIconID one on and goes back to 0 after the
// last: 0, 1, 2, 0, 1. The condition samples after every message, so no index is skipped.
TEST_F(TrayIconTest, WithoutAHandlerTheAnimationWalksTheResourceList) {
  Make();
  tray_->SetResourceIconList({"FIRST", "SECOND", "THIRD"});
  tray_->SetResourceIconID(0);
  std::vector<int> seen{tray_->ResourceIconID()};
  tray_->SetInterval(50);
  EXPECT_TRUE(PumpUntil(
      [&] {
        if (tray_->ResourceIconID() != seen.back()) seen.push_back(tray_->ResourceIconID());
        return seen.size() >= 5;
      },
      5000));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1})) << "wraps after the last entry";
  // Hidden, the animation parks.
  tray_->SetVisible(false);
  PumpFor(200);
  const int parked_at = tray_->ResourceIconID();
  PumpFor(300);
  EXPECT_EQ(tray_->ResourceIconID(), parked_at);
}

TEST_F(TrayIconTest, FreeingTheMenuEmptiesTheProperty) {
  Make();
  auto menu = std::make_unique<TPopupMenu>();
  // Both buttons point to the same menu, and both properties must let go of it when it is freed.
  tray_->SetRButtonPopupMenu(menu.get());
  tray_->SetLButtonPopupMenu(menu.get());
  EXPECT_EQ(tray_->RButtonPopupMenu(), menu.get());
  menu.reset();
  EXPECT_EQ(tray_->RButtonPopupMenu(), nullptr);
  EXPECT_EQ(tray_->LButtonPopupMenu(), nullptr);
  // Without a menu the right button is an ordinary down.
  Shell(WM_RBUTTONDOWN);
  PumpPending();
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"down1"});
}

// --- Minimise to tray ---------------------------------------------------------------------

// A main window that tells the application of its size changes, as the program's does, and
// keeps what an exception from there said.
class MainWindow {
 public:
  // Registering the same class name again fails, but the class from the first registration stays
  // usable. The object pointer travels as the creation parameter for Proc to store.
  explicit MainWindow(TApplication& application) : application_(application) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &MainWindow::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuorvelTrayTestMain";
    RegisterClassA(&wc);
    handle_ = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200,
                              nullptr, nullptr, wc.hInstance, this);
    application.SetMainWindow(handle_);
    ShowWindow(handle_, SW_SHOWNORMAL);
  }
  ~MainWindow() { DestroyWindow(handle_); }
  HWND handle() const { return handle_; }
  // The text of the last exception from MainWindowSized; empty while none came.
  std::string error;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message with the creation parameters, so the pointer is stored
    // there. Messages before it find no object and go straight to DefWindowProcA.
    if (message == WM_NCCREATE) {
      SetWindowLongPtrA(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Only WM_SIZE reaches the application, with its wparam telling minimised, restored or
    // maximised. An exception is caught here so it does not pass through the system's dispatcher,
    // and its text is kept for the test.
    if (self && message == WM_SIZE) {
      try {
        self->application_.MainWindowSized(wparam);
      } catch (const std::exception& e) {
        self->error = e.what();
      }
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  TApplication& application_;
  HWND handle_ = nullptr;
};

TEST_F(TrayIconTest, MinimisedToTheTrayAndBack) {
  MainWindow main(application_);
  const int before = ShownIcons();
  Make();
  // With both set, the icon shows only while the main window is minimised, and the window is
  // hidden then, which removes its taskbar button.
  tray_->SetMinimized(true);
  tray_->SetHideOnTaskBar(true);
  HWND hidden = tray_->TaskTrayIcon().WindowHandle();
  // The main window is not minimised yet, so the icon shown at construction goes away.
  EXPECT_FALSE(tray_->TaskTrayIcon().Visible()) << "only while minimised";
  PumpUntil([&] { return ShownIcons() == before; }, 3000);

  ShowWindow(main.handle(), SW_MINIMIZE);
  PumpPending();
  EXPECT_TRUE(ShellKnows(hidden));
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before + 1; }, 3000));
  EXPECT_FALSE(IsWindowVisible(main.handle())) << "no taskbar button";

  // Restore shows the window again, not minimised, and hides the icon.
  application_.Restore();
  PumpPending();
  EXPECT_TRUE(IsWindowVisible(main.handle()));
  EXPECT_FALSE(IsIconic(main.handle()));
  EXPECT_FALSE(tray_->TaskTrayIcon().Visible());
  EXPECT_TRUE(PumpUntil([&] { return ShownIcons() == before; }, 3000));
}

TEST_F(TrayIconTest, AnIconTakenAwayInTheTrayBringsTheTaskbarButtonBack) {
  MainWindow main(application_);
  Make();
  tray_->SetMinimized(true);
  tray_->SetHideOnTaskBar(true);
  ShowWindow(main.handle(), SW_MINIMIZE);
  PumpPending();
  ASSERT_TRUE(tray_->TaskTrayIcon().Visible());
  ASSERT_FALSE(IsWindowVisible(main.handle()));
  // Shown whether the program is minimised or not: the icon stays, the window stays hidden.
  tray_->SetMinimized(false);
  PumpPending();
  EXPECT_TRUE(tray_->TaskTrayIcon().Visible());
  EXPECT_FALSE(IsWindowVisible(main.handle()));

  // Taking the icon away makes the window visible on the taskbar again while it stays minimised,
  // and no exception reaches the window procedure.
  tray_->SetVisible(false);
  PumpPending();
  EXPECT_FALSE(tray_->TaskTrayIcon().Visible());
  EXPECT_TRUE(IsWindowVisible(main.handle())) << "back on the taskbar";
  EXPECT_TRUE(IsIconic(main.handle())) << "still minimised";
  EXPECT_TRUE(main.error.empty()) << main.error;
}

TEST_F(TrayIconTest, ARefusedIconLeavesTheWindowOnTheTaskbar) {
  MainWindow main(application_);
  Make();
  tray_->SetMinimized(true);
  tray_->SetHideOnTaskBar(true);
  HWND hidden = tray_->TaskTrayIcon().WindowHandle();
  tray_->TaskTrayIcon().DeleteIcon();  // shown once at construction, hidden since
  // The shell holds an icon of that window and number already: it refuses ours.
  ASSERT_TRUE(ForeignNotify(NIM_ADD, hidden));
  ShowWindow(main.handle(), SW_MINIMIZE);
  PumpPending();
  // The refusal is thrown from MainWindowSized and caught in the window procedure. The window
  // stays minimised and visible, so it can still be reached.
  EXPECT_EQ(main.error, "タスクトレイにアイコンを登録できません。");
  EXPECT_TRUE(IsIconic(main.handle()));
  EXPECT_TRUE(IsWindowVisible(main.handle())) << "still reachable on the taskbar";
  // Removes the foreign icon so later tests do not find it.
  ForeignNotify(NIM_DELETE, hidden);
}

}  // namespace
