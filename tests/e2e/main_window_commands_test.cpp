// The main window's commands, invoked as the menus and shortcuts invoke them (WM_COMMAND with
// the command's id), and their effect on the pane, the clipboard and the window.
#include <richedit.h>

#include "main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class CommandsTest : public MainWindowTest {
 protected:
  void StartWithLines(const std::function<void(ZProSetting&)>& configure = {},
                      bool unlock_hidden = false) {
    Start(
        [&](ZProSetting& s) {
          s.Format = "$FileName";
          if (configure) configure(s);
        },
        unlock_hidden);
    MakeFiles(Sandbox("files"), {"表.txt", "abc.txt", "ABC.txt"});
    ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\表.txt"), Sandbox("files\\abc.txt"),
                                           Sandbox("files\\ABC.txt")}));
    ASSERT_EQ(PaneText(), "表.txt\r\nabc.txt\r\nABC.txt\r\n");
  }
  bool Topmost() { return (GetWindowLongA(main_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
};

TEST_F(CommandsTest, SelectAllAndCopyPutThePaneOnTheClipboard) {
  StartWithLines();
  Command(kEditAllSelect);
  Command(kEditCopy);
  const std::string all = "表.txt\r\nabc.txt\r\nABC.txt\r\n";
  EXPECT_EQ(e2e::AwaitClipboardText(all), all);
  // An empty selection copies an empty text.
  SendMessageA(Pane(), EM_SETSEL, 3, 3);
  Command(kEditCopy);
  EXPECT_EQ(e2e::AwaitClipboardText(""), "");
}

TEST_F(CommandsTest, PasteOnlyInEditMode) {
  StartWithLines();
  e2e::SetClipboardText("貼り付け");
  SendMessageA(Pane(), EM_SETSEL, 0, 0);
  Command(kEditPaste);  // view mode: the command is disabled
  EXPECT_EQ(PaneText(), "表.txt\r\nabc.txt\r\nABC.txt\r\n");
  Command(kEditEditMode);
  SendMessageA(Pane(), EM_SETSEL, 0, 0);
  Command(kEditPaste);
  EXPECT_EQ(PaneText(), "貼り付け表.txt\r\nabc.txt\r\nABC.txt\r\n");
}

TEST_F(CommandsTest, ClearWorksInViewMode) {
  StartWithLines();
  Command(kEditClear);
  EXPECT_EQ(PaneText(), "");
}

TEST_F(CommandsTest, AClearedPaneKeepsItsModeAndItsPlace) {
  for (bool edit_mode : {false, true}) {
    SCOPED_TRACE(edit_mode ? "edit mode" : "view mode");
    StartWithLines([&](ZProSetting& s) { s.EditMode = edit_mode; });
    RECT before{};
    GetWindowRect(Pane(), &before);
    Command(kEditClear);
    RECT after{};
    GetWindowRect(Pane(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ((GetWindowLongA(Pane(), GWL_STYLE) & ES_READONLY) != 0, !edit_mode);
    ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\abc.txt")}));
    EXPECT_EQ(PaneText(), "abc.txt\r\n");
    CloseAndWait();
  }
}

TEST_F(CommandsTest, StatusBarAndTopmostToggleTheRealWindow) {
  StartWithLines();
  EXPECT_FALSE(IsWindowVisible(status_bar_));
  EXPECT_FALSE(Topmost());
  Command(kViewStatusBar);
  Command(kViewMostTop);
  EXPECT_TRUE(IsWindowVisible(status_bar_));
  EXPECT_TRUE(Topmost());
  // The pane makes room for the status bar.
  RECT pane{}, status{};
  GetWindowRect(Pane(), &pane);
  GetWindowRect(status_bar_, &status);
  EXPECT_LE(pane.bottom, status.top);
  Screenshot("main_window_status_bar");
  Command(kViewStatusBar);
  Command(kViewMostTop);
  EXPECT_FALSE(IsWindowVisible(status_bar_));
  EXPECT_FALSE(Topmost());
}

// The menu bar as the program built it, read through its handle, for each way the settings
// show the editors' items: captions with their shortcuts, and separators only between groups.
TEST_F(CommandsTest, MenusOpenWithTheirJapaneseCaptions) {
  const Lines file = {"ファイル(&F)", "  名前をつけて保存(&S)...\tCtrl+S", "  -",
                      "  アプリケーションを終了(&X)\tAlt+F4"};
  const Lines edit = {"編集(&E)",
                      "  全て選択(&A)\tCtrl+A",
                      "  コピー(&C)\tCtrl+C",
                      "  貼り付け(&P)\tCtrl+V",
                      "  -",
                      "  検索(&F)...\tCtrl+F",
                      "  -",
                      "  内容クリア(&N)\tCtrl+N",
                      "  編集モード(&M)\tCtrl+E"};
  const Lines rest = {"表示(&V)",
                      "  常に最全面に表示(&T)\tCtrl+T",
                      "  ステータスバーを表示(&S)\tCtrl+U",
                      "ツール(&T)",
                      "  プログラム設定(&O)...\tCtrl+O",
                      "  -",
                      "  スタートアップに登録(&M)",
                      "  スタートアップから削除(&D)",
                      "  スタートメニューに登録(&M)",
                      "  スタートメニューから削除(&D)",
                      "  デスクトップに登録(&M)",
                      "  デスクトップから削除(&D)",
                      "ヘルプ(&H)",
                      "  オンラインアップデート　β(&O)...",
                      "  -",
                      "  ばーじょん情報(&V)...\tCtrl+L"};
  const std::string hidemaru = "  秀丸へ転送(&H)\tCtrl+H";
  const std::string emeditor = "  EmEditorへ転送(&E)\tCtrl+M";
  struct Case {
    const char* name;
    bool unlocked;  // EX_PASSWORD=1: the editors' settings count
    bool is_hidemaru;
    bool is_emeditor;
    Lines editors;  // the edit menu's last group
  };
  const Case cases[] = {
      {"locked", false, true, true, {}},
      {"unlocked, no editor", true, false, false, {}},
      {"Hidemaru", true, true, false, {"  -", hidemaru}},
      {"EmEditor", true, false, true, {"  -", emeditor}},
      {"both", true, true, true, {"  -", hidemaru, emeditor}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(
        [&](ZProSetting& s) {
          s.StatusBar = true;
          s.ExPassword = c.unlocked;
          s.IsHidemaru = c.is_hidemaru;
          s.IsEmEditor = c.is_emeditor;
        },
        c.unlocked);
    Lines expected = file;
    expected.insert(expected.end(), edit.begin(), edit.end());
    expected.insert(expected.end(), c.editors.begin(), c.editors.end());
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(quorvel_.MenuItems(GetMenu(main_)), expected);
    if (c.is_hidemaru && c.unlocked && !c.is_emeditor) {
      // Alt+E opens the edit menu; its first item is highlighted and its hint shown below.
      e2e::Deliver(main_, WM_SYSCOMMAND, SC_KEYMENU, 'e');
      EXPECT_TRUE(quorvel_.WaitForWindow("#32768", nullptr, 10000));  // an open popup menu
      Screenshot("main_window_edit_menu");
      e2e::Deliver(main_, WM_CANCELMODE, 0, 0);
      e2e::Sync(main_);
    }
    CloseAndWait();
  }
}

// The shortcuts as a keyboard gives them, each pressed with the main window in front: the
// pane, the window and the clipboard show that the command ran.
TEST_F(CommandsTest, CtrlKeysRunTheirCommands) {
  StartWithLines();
  const std::string all = "表.txt\r\nabc.txt\r\nABC.txt\r\n";
  auto read_only = [&] { return (GetWindowLongA(Pane(), GWL_STYLE) & ES_READONLY) != 0; };
  auto select = [&](int start, int end) { SendMessageA(Pane(), EM_SETSEL, start, end); };
  struct Case {
    WORD key;
    std::function<bool()> done;
    std::function<void()> before = [] {};
  };
  const Case cases[] = {
      {'U', [&] { return IsWindowVisible(status_bar_) != FALSE; }},
      {'T', [&] { return Topmost(); }},
      {'E', [&] { return !read_only(); }},
      {'A', [&] { return Selection() == std::make_pair(0, 22); }},
      {'C', [&] { return e2e::ClipboardText() == all; }},
      {'V', [&] { return PaneText() == all + all; }, [&] { select(22, 22); }},
      {'U', [&] { return !IsWindowVisible(status_bar_); }},
      {'T', [&] { return !Topmost(); }},
      {'E', [&] { return read_only(); }},
      {'N', [&] { return PaneText().empty(); }},
  };
  e2e::SetClipboardText("");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Ctrl+") + static_cast<char>(c.key));
    c.before();
    ASSERT_TRUE(e2e::BringToFront(main_));
    ASSERT_EQ(
        e2e::PressKeys(
            {{VK_CONTROL, 0}, {c.key, 0}, {c.key, KEYEVENTF_KEYUP}, {VK_CONTROL, KEYEVENTF_KEYUP}}),
        4u);
    e2e::Sync(main_);
    EXPECT_TRUE(e2e::WaitUntil(c.done, 5000));
  }
  // Ctrl+F and Ctrl+S open their dialogs.
  for (const WORD key : {WORD{'F'}, WORD{'S'}}) {
    SCOPED_TRACE(std::string("Ctrl+") + static_cast<char>(key));
    ASSERT_TRUE(e2e::BringToFront(main_));
    HWND dialog = quorvel_.PressUntilWindow(
        {{VK_CONTROL, 0}, {key, 0}, {key, KEYEVENTF_KEYUP}, {VK_CONTROL, KEYEVENTF_KEYUP}},
        "#32770", nullptr);
    ASSERT_NE(dialog, nullptr);
    e2e::PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog); }, 5000));
  }
}

// The find dialog: its edit and its "find next" button.
class FindTest : public CommandsTest {
 protected:
  HWND OpenFind() {
    Command(kEditFind);
    HWND dialog = quorvel_.WaitForDialog(10000);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  void FindNext(HWND dialog, const std::string& text) {
    SetDlgItemTextA(dialog, 0x480 /* edt1 */, text.c_str());
    e2e::PressButton(dialog, IDOK);
    e2e::Sync(dialog);
    e2e::Sync(main_);
  }
};

TEST_F(FindTest, FindNextWalksTheMatchesAndStopsAtTheLast) {
  StartWithLines();
  HWND dialog = OpenFind();
  ASSERT_NE(dialog, nullptr);
  // Placed beside the pane's right edge.
  RECT pane{}, placed{};
  GetWindowRect(Pane(), &pane);
  GetWindowRect(dialog, &placed);
  EXPECT_EQ(placed.left, pane.right);
  EXPECT_EQ(placed.top, pane.top);
  Screenshot("main_window_find");

  // "表.txt\r\nabc.txt\r\nABC.txt\r\n" as the control counts it: one character for 表 and
  // one for each line break.
  FindNext(dialog, ".txt");
  EXPECT_EQ(Selection(), std::make_pair(1, 5));
  FindNext(dialog, ".txt");
  EXPECT_EQ(Selection(), std::make_pair(9, 13));
  FindNext(dialog, ".txt");
  EXPECT_EQ(Selection(), std::make_pair(17, 21));
  FindNext(dialog, ".txt");  // no further match: the selection stays
  EXPECT_EQ(Selection(), std::make_pair(17, 21));
}

TEST_F(FindTest, LetterCaseMustMatchAndAnEmptySelectionStartsAtTheTop) {
  StartWithLines();
  HWND dialog = OpenFind();
  ASSERT_NE(dialog, nullptr);
  FindNext(dialog, "ABC");
  EXPECT_EQ(Selection(), std::make_pair(14, 17));
  FindNext(dialog, "abc");  // only before the selection: nothing further down
  EXPECT_EQ(Selection(), std::make_pair(14, 17));
  SendMessageA(Pane(), EM_SETSEL, 20, 20);  // a click into the text
  FindNext(dialog, "abc");
  EXPECT_EQ(Selection(), std::make_pair(6, 9));
  SendMessageA(Pane(), EM_SETSEL, 0, 0);
  FindNext(dialog, "Abc");
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

}  // namespace
