// Saving the pane, closing the program, and the settings that outlive it.
#include <functional>

#include "base/win/scoped_handle_win.h"
#include "main_window_fixture.h"

namespace {

constexpr int kFileNameBox = 0x47C;  // cmb13: the file name box of the explorer-style dialog

class FileTest : public MainWindowTest {
 protected:
  // Runs the save command and answers the save dialog with `file_name`.
  HWND SaveAs(const std::string& file_name) {
    Command(kFileSaveAction);
    HWND dialog = quorvel_.WaitForDialog(10000);
    if (!dialog) return nullptr;
    HWND edit = e2e::FindDescendant(dialog, "Edit", kFileNameBox);
    if (!edit) return nullptr;
    SetWindowTextA(edit, file_name.c_str());
    e2e::PressButton(dialog, IDOK);
    e2e::Sync(main_);
    return dialog;
  }
};

TEST_F(FileTest, SaveWritesThePaneInShiftJisWithTheDefaultExtension) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName\\t$FileExPath";
    s.DelFormat = "\\";  // every backslash goes: the folder's names run together
  });
  MakeFiles(Sandbox("files"), {"表.txt", "ソース.c"});
  ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\表.txt"), Sandbox("files\\ソース.c")}));
  const std::string pane = PaneText();
  ASSERT_NE(SaveAs(Sandbox("list")), nullptr);
  // The dialog appends the extension; names are case-blind here.
  std::string saved;
  e2e::WaitUntil([&] { return (saved = e2e::ReadFileBytes(Sandbox("list.txt"))) == pane; }, 10000);
  EXPECT_EQ(saved, pane);
  EXPECT_NE(saved.find("\x95\x5C.txt\t"), std::string::npos);  // 表 in Shift-JIS
  EXPECT_EQ(PaneText(), pane);
}

TEST_F(FileTest, AFailedSaveSaysSoAndKeepsThePane) {
  const char* fixtures = getenv("QUORVEL_E2E_FIXTURES");
  ASSERT_NE(fixtures, nullptr);
  // full.txt is a link to /dev/full: every write fails with "disk full".
  const std::string full = e2e::WindowsPath(fixtures) + "\\full.txt";
  Start([](ZProSetting& s) { s.Format = "$FileName"; });
  MakeFiles(Sandbox("files"), {"a.txt"});
  ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\a.txt")}));
  HWND save_dialog = SaveAs(full);
  ASSERT_NE(save_dialog, nullptr);
  // The file exists, so the dialog asks before overwriting it; then the error follows.
  HWND error = nullptr;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        HWND box = quorvel_.WaitForDialog(100, IsWindow(save_dialog) ? save_dialog : nullptr);
        if (!box) return false;
        if (GetDlgItem(box, IDYES)) {
          e2e::PressButton(box, IDYES);
          Sleep(200);
          return false;
        }
        if (!MessageBoxHasText(box, "ファイル保存時エラー！(おそらくディスクがいっぱい)")) return false;
        error = box;
        return true;
      },
      10000));
  Screenshot("save_failed");
  e2e::PressButton(error, IDOK);
  e2e::Sync(main_);
  EXPECT_EQ(PaneText(), "a.txt\r\n");
}

TEST_F(FileTest, ExitCheckCancelKeepsRunningAndSavesNothingOkSavesTheBounds) {
  Start([](ZProSetting& s) { s.ExitCheck = true; });
  const std::string ini_before = IniText();
  SetWindowPos(main_, nullptr, 40, 50, 420, 380, SWP_NOZORDER);
  e2e::Sync(main_);

  e2e::Deliver(main_, WM_CLOSE, 0, 0);
  e2e::Sync(main_);
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(MessageBoxHasText(box, "とじちゃうけどいいの（・ω・）？"));
  Screenshot("exit_check");
  e2e::PressButton(box, IDCANCEL);
  e2e::Sync(main_);
  EXPECT_TRUE(quorvel_.Running());
  EXPECT_EQ(IniText(), ini_before);

  e2e::Deliver(main_, WM_CLOSE, 0, 0);
  e2e::Sync(main_);
  box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
  EXPECT_EQ(IniValue("LEFT"), "40");
  EXPECT_EQ(IniValue("TOP"), "50");
  EXPECT_EQ(IniValue("WIDTH"), "420");
  EXPECT_EQ(IniValue("HEIGHT"), "380");
}

TEST_F(FileTest, ModesAndBoundsSurviveARestart) {
  Start([](ZProSetting& s) {
    s.WindowPositionFlg = true;
    s.WindowSizeFlg = true;
    s.WindowLeft = 30;
    s.WindowTop = 60;
    s.WindowWidth = 500;
    s.WindowHeight = 300;
  });
  RECT bounds{};
  GetWindowRect(main_, &bounds);
  EXPECT_EQ(bounds.left, 30);
  EXPECT_EQ(bounds.top, 60);
  EXPECT_EQ(bounds.right - bounds.left, 500);
  EXPECT_EQ(bounds.bottom - bounds.top, 300);

  Command(kEditEditMode);
  Command(kViewStatusBar);
  Command(kViewMostTop);
  CloseAndWait();
  EXPECT_EQ(IniValue("EDIT_MODE"), "1");
  EXPECT_EQ(IniValue("STATUS_BAR"), "1");
  EXPECT_EQ(IniValue("TOP_MOST"), "1");

  Restart();
  EXPECT_TRUE(IsWindowVisible(status_bar_));
  EXPECT_TRUE(GetWindowLongA(main_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(Pane(), GWL_STYLE) & ES_READONLY);
}

TEST_F(FileTest, ASettingsFileThatCannotBeWrittenAtExitIsReported) {
  Start([](ZProSetting& s) { s.Format = "$FileName"; });
  const std::string ini_before = IniText();
  Command(kEditEditMode);
  {
    // Another program holds the file without sharing: it can be neither read nor replaced.
    ScopedFile lock(CreateFileA(Sandbox("Quorvel.ini").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());
    e2e::Deliver(main_, WM_CLOSE, 0, 0);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(MessageBoxHasText(box,
                                  "設定ファイルの保存に失敗しました。\r\n"
                                  "設定ファイルを読み込めなかったため、上書きしませんでした。"));
    EXPECT_EQ(e2e::WindowText(box), "Quorvel");
    e2e::PressButton(box, IDOK);
    EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
  }
  EXPECT_EQ(IniText(), ini_before);
}

TEST_F(FileTest, ASettingsFileUnreadableAtStartIsNotReplacedByDefaults) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName";
    s.StatusBar = true;
  });
  quorvel_.Kill();
  const std::string ini_before = IniText();
  {
    ScopedFile lock(CreateFileA(Sandbox("Quorvel.ini").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());
    Restart();
  }
  EXPECT_FALSE(IsWindowVisible(status_bar_)) << "defaults while the file could not be read";
  Command(kViewStatusBar);  // a change of this session, which cannot be kept
  // The file is free again at exit, but it still holds the user's settings, not these.
  e2e::Deliver(main_, WM_CLOSE, 0, 0);
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(MessageBoxHasText(
      box,
      "設定ファイルの保存に失敗しました。\r\n"
      "起動時に設定ファイルを読み込めなかったため、今回の設定は保存されません。"));
  EXPECT_EQ(e2e::WindowText(box), "Quorvel");
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
  EXPECT_EQ(IniText(), ini_before);
}

// Each restore flag brings back only its own part of the saved bounds; the other part is the
// window's design place or size.
TEST_F(FileTest, EachRestoreFlagBringsBackOnlyItsOwnBounds) {
  struct Case {
    bool position, size;
    RECT expected;  // left, top, right, bottom
  };
  const Case cases[] = {
      {false, false, {192, 107, 192 + 359, 107 + 349}},
      {true, false, {30, 60, 30 + 359, 60 + 349}},
      {false, true, {192, 107, 192 + 500, 107 + 300}},
      {true, true, {30, 60, 30 + 500, 60 + 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.position ? "position" : "-") + " " + (c.size ? "size" : "-"));
    Start([&](ZProSetting& s) {
      s.WindowPositionFlg = c.position;
      s.WindowSizeFlg = c.size;
      s.WindowLeft = 30;
      s.WindowTop = 60;
      s.WindowWidth = 500;
      s.WindowHeight = 300;
    });
    RECT bounds{};
    GetWindowRect(main_, &bounds);
    EXPECT_EQ(bounds.left, c.expected.left);
    EXPECT_EQ(bounds.top, c.expected.top);
    EXPECT_EQ(bounds.right, c.expected.right);
    EXPECT_EQ(bounds.bottom, c.expected.bottom);
    CloseAndWait();
  }
}

// Closed while minimised (to the taskbar or to the tray), the program keeps the bounds the
// window comes back to, not the place of a minimised window off the screen.
TEST_F(FileTest, ClosedWhileMinimisedKeepsTheBoundsItWouldComeBackTo) {
  for (const bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "to the tray" : "to the taskbar");
    Start([&](ZProSetting& s) { s.AutoTasktray = tray; });
    SetWindowPos(main_, nullptr, 40, 50, 420, 380, SWP_NOZORDER);
    e2e::Sync(main_);
    e2e::Deliver(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    e2e::Sync(main_);
    ASSERT_TRUE(e2e::WaitUntil([&] { return IsIconic(main_) != FALSE; }, 5000));
    CloseAndWait();
    EXPECT_EQ(IniValue("LEFT"), "40");
    EXPECT_EQ(IniValue("TOP"), "50");
    EXPECT_EQ(IniValue("WIDTH"), "420");
    EXPECT_EQ(IniValue("HEIGHT"), "380");
  }
}

// The close box, the system menu, the File menu's exit and Alt+F4 on the keyboard all ask
// first; Cancel keeps the program running, OK on the last one ends it.
TEST_F(FileTest, EveryWayOfClosingAsksFirst) {
  Start([](ZProSetting& s) { s.ExitCheck = true; });
  struct Way {
    const char* what;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"close box", [&] { e2e::Deliver(main_, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"exit command", [&] { e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kFileExit, 0), 0); }},
      {"Alt+F4",
       [&] {
         ASSERT_TRUE(e2e::BringToFront(main_));
         e2e::PressKeys(
             {{VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}});
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    way.close();
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(MessageBoxHasText(box, "とじちゃうけどいいの（・ω・）？"));
    e2e::PressButton(box, IDCANCEL);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }, 5000));
    e2e::Sync(main_);
    EXPECT_TRUE(quorvel_.Running());
    EXPECT_TRUE(IsWindow(main_));
  }
  e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kFileExit, 0), 0);
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
}

// Minimised to the tray, the window is hidden; the question still shows, Cancel leaves the
// program in the tray, and OK ends it.
TEST_F(FileTest, ExitCheckAsksAlsoFromTheTray) {
  Start([](ZProSetting& s) {
    s.ExitCheck = true;
    s.AutoTasktray = true;
  });
  e2e::Deliver(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  e2e::Sync(main_);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindowVisible(main_); }, 5000));
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    // The tray menu's exit item sends the exit command.
    e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kFileExit, 0), 0);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(MessageBoxHasText(box, "とじちゃうけどいいの（・ω・）？"));
    e2e::PressButton(box, answer);
    if (answer == IDCANCEL) {
      EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }, 5000));
      e2e::Sync(main_);
      EXPECT_TRUE(quorvel_.Running());
      EXPECT_FALSE(IsWindowVisible(main_)) << "still in the tray";
    }
  }
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
}

}  // namespace
