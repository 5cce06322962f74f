// The pane of the real window under real key presses, and what it looks like filled with
// Japanese names and TABs.
#include <initializer_list>
#include <utility>

#include "main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr DWORD kUp = KEYEVENTF_KEYUP;

// Key presses through the system's input queue, as a keyboard makes them.
UINT Press(std::initializer_list<std::pair<WORD, DWORD>> sequence) {
  std::vector<INPUT> keys;
  for (const auto& [key, flags] : sequence) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    keys.push_back(input);
  }
  return SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

UINT Tap(WORD key) { return Press({{key, 0}, {key, kUp}}); }
UINT WithControl(WORD key) {
  return Press({{VK_CONTROL, 0}, {key, 0}, {key, kUp}, {VK_CONTROL, kUp}});
}
UINT WithShift(WORD key) { return Press({{VK_SHIFT, 0}, {key, 0}, {key, kUp}, {VK_SHIFT, kUp}}); }

class PaneTest : public MainWindowTest {
 protected:
  void StartFilled(bool edit_mode) {
    Start([&](ZProSetting& s) {
      s.Format = "$FileName\\t$FileExt\\t$FileVer";
      s.EditMode = edit_mode;
    });
    MakeFiles(Sandbox("files"), {"表示.txt", "ソース.c", "ﾃｽﾄ.txt", "能力一覧.h", "abc.txt"});
    std::vector<std::string> paths;
    for (const char* name : {"表示.txt", "ソース.c", "ﾃｽﾄ.txt", "能力一覧.h", "abc.txt"}) {
      paths.push_back(Sandbox("files\\") + name);
    }
    ASSERT_TRUE(quorvel_.DropFiles(main_, paths));
    ASSERT_EQ(PaneLines(), (Lines{"表示.txt\ttxt\t", "ソース.c\tc\t", "ﾃｽﾄ.txt\ttxt\t",
                                  "能力一覧.h\th\t", "abc.txt\ttxt\t"}));
    SetForegroundWindow(main_);
    e2e::Sync(main_);
  }
  void Settle() {
    e2e::Sync(main_);
    Sleep(200);
    e2e::Sync(main_);
  }
};

TEST_F(PaneTest, JapaneseNamesAndTabsOnScreen) {
  StartFilled(false);
  // The second line selected, then the focus elsewhere: the selection stays visible.
  SendMessageA(Pane(), EM_SETSEL, 12, 23);
  EXPECT_EQ(Selection(), std::make_pair(12, 23));
  Screenshot("pane_japanese_tabs");
}

TEST_F(PaneTest, RealKeysEditCutAndUndoInEditMode) {
  StartFilled(true);
  const std::string filled = PaneText();
  // Ctrl+End, then a new line typed at the end.
  ASSERT_EQ(WithControl(VK_END), 4u);
  Tap('Q');
  Tap(VK_RETURN);
  Tap('W');
  Settle();
  EXPECT_EQ(PaneText(), filled + "q\r\nw");
  Tap(VK_BACK);
  Settle();
  EXPECT_EQ(PaneText(), filled + "q\r\n");
  // Ctrl+Home, Shift+End selects the first line; Ctrl+X cuts it to the clipboard.
  WithControl(VK_HOME);
  WithShift(VK_END);
  WithControl('X');
  Settle();
  EXPECT_EQ(e2e::AwaitClipboardText("表示.txt\ttxt\t"), "表示.txt\ttxt\t");
  EXPECT_EQ(PaneLines().front(), "");
  // Ctrl+Z brings the line back; the typing before it goes with the next Ctrl+Z.
  WithControl('Z');
  Settle();
  EXPECT_EQ(PaneText(), filled + "q\r\n");
  EXPECT_EQ(Selection(), std::make_pair(0, 11));
  WithControl('Z');
  WithControl('Z');
  Settle();
  EXPECT_EQ(PaneText(), filled);
  WithControl('Y');
  Settle();
  EXPECT_EQ(PaneText(), filled + "q\r\nw");
}

TEST_F(PaneTest, RealKeysMoveButDoNotEditInViewMode) {
  StartFilled(false);
  const std::string filled = PaneText();
  WithControl(VK_HOME);
  Tap(VK_DOWN);
  Tap(VK_RIGHT);
  Tap(VK_RIGHT);
  Settle();
  // Line 2 starts at 12; ソ and ー are one character each.
  EXPECT_EQ(Selection(), std::make_pair(14, 14));
  Tap('Q');
  Tap(VK_DELETE);
  Tap(VK_BACK);
  WithControl('X');
  WithControl('Z');
  Settle();
  EXPECT_EQ(PaneText(), filled);
}

}  // namespace
