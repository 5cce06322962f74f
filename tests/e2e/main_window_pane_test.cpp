// The pane of the real window under real key presses, and what it looks like filled with
// Japanese names and TABs.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/win/scoped_handle_win.h"
#include "main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr DWORD kUp = KEYEVENTF_KEYUP;

UINT Tap(WORD key) { return e2e::PressKeys({{key, 0}, {key, kUp}}); }
UINT WithControl(WORD key) {
  return e2e::PressKeys({{VK_CONTROL, 0}, {key, 0}, {key, kUp}, {VK_CONTROL, kUp}});
}
UINT WithShift(WORD key) {
  return e2e::PressKeys({{VK_SHIFT, 0}, {key, 0}, {key, kUp}, {VK_SHIFT, kUp}});
}

// The pane's client area as the screen shows it.
class PaneShot {
 public:
  explicit PaneShot(HWND pane) {
    RECT client{};
    GetClientRect(pane, &client);
    POINT origin{0, 0};
    ClientToScreen(pane, &origin);
    width_ = client.right;
    height_ = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    ScopedGdiObject bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap && bits) {
      HGDIOBJ old = SelectObject(memory, bitmap.get());
      BitBlt(memory, 0, 0, width_, height_, screen, origin.x, origin.y, SRCCOPY);
      GdiFlush();
      const auto* first = static_cast<const DWORD*>(bits);
      pixels_.assign(first, first + static_cast<std::size_t>(width_) * height_);
      SelectObject(memory, old);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  // The rows holding pixels of `color`: the first and the one after the last ({0, 0}: none).
  std::pair<int, int> Rows(COLORREF color) const {
    int first = -1, end = 0;
    for (int y = 0; y < height_; ++y) {
      if (Columns(color, y, y + 1).second == 0) continue;
      if (first < 0) first = y;
      end = y + 1;
    }
    return {first < 0 ? 0 : first, end};
  }
  // The columns pixels of `color` span in rows [top, bottom): the first and the one after
  // the last ({0, 0}: none).
  std::pair<int, int> Columns(COLORREF color, int top, int bottom) const {
    const DWORD wanted = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    int left = -1, right = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
      for (int x = 0; x < width_; ++x) {
        if ((pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF) != wanted) continue;
        if (left < 0 || x < left) left = x;
        right = std::max(right, x + 1);
      }
    }
    return {left < 0 ? 0 : left, right};
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<DWORD> pixels_;
};

// The height of the pane's lines: its font, 12 pixels ＭＳ ゴシック, measured here.
int PaneLineHeight() {
  ScopedGdiObject font(CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック"));
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.get());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

// A right click at a point of the screen, through the system's input queue.
UINT RightClickAt(POINT at) {
  INPUT click[3] = {};
  for (INPUT& input : click) {
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  click[1].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_ABSOLUTE;
  click[2].mi.dwFlags = MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_ABSOLUTE;
  return SendInput(3, click, sizeof(INPUT));
}

// The open popup menu (its window class is #32768), or nullptr.
HWND OpenMenu() {
  HWND menu = FindWindowA("#32768", nullptr);
  return menu && IsWindowVisible(menu) ? menu : nullptr;
}

// The file names of the modules loaded in `process`, in lower case.
std::vector<std::string> LoadedModules(HANDLE process) {
  std::vector<HMODULE> modules(512);
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules.data(),
                          static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
    return {};
  }
  modules.resize(std::min<std::size_t>(needed / sizeof(HMODULE), modules.size()));
  std::vector<std::string> names;
  for (HMODULE module : modules) {
    char name[MAX_PATH] = {};
    if (!GetModuleBaseNameA(process, module, name, sizeof(name))) continue;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(lower);
  }
  return names;
}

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
    ASSERT_TRUE(e2e::BringToFront(main_));
  }
  // Keys reach the pane through the system's input queue, later than the call that pressed
  // them: the checks wait for the state the keys should make (and then say what there is).
  void ExpectPaneText(const std::string& expected) {
    e2e::WaitUntil([&] { return PaneText() == expected; }, 10000);
    EXPECT_EQ(PaneText(), expected);
  }
  void ExpectSelection(std::pair<int, int> expected) {
    e2e::WaitUntil([&] { return Selection() == expected; }, 10000);
    EXPECT_EQ(Selection(), expected);
  }
};

TEST_F(PaneTest, JapaneseNamesAndTabsOnScreen) {
  StartFilled(false);
  // The second line and two characters of the third selected, then the focus goes to the
  // find dialog: the selection stays visible.
  SendMessageA(Pane(), EM_SETSEL, 12, 23);
  EXPECT_EQ(Selection(), std::make_pair(12, 23));
  Command(kEditFind);
  HWND find = quorvel_.WaitForDialog(10000);
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(e2e::WaitUntil([&] { return GetForegroundWindow() == find; }, 5000));
  Screenshot("pane_japanese_tabs");

  // The highlight, as the screen shows it: none on the first line; on the second, "ソース.c"
  // (8 columns), a TAB to column 16, "c", a TAB to column 24 and the line break's cell, 25
  // columns in all; on the third "ﾃｽ", two half-width columns. So the TABs stop every 8.
  const PaneShot shot(Pane());
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const auto [top, bottom] = shot.Rows(highlight);
  const int line_height = top;  // the first line has none
  ASSERT_GT(line_height, 0);
  EXPECT_EQ(bottom, 3 * line_height);
  const auto [left2, right2] = shot.Columns(highlight, top, top + line_height);
  const auto [left3, right3] = shot.Columns(highlight, top + line_height, bottom);
  const int cell = right3 / 2;
  EXPECT_GT(cell, 0);
  EXPECT_EQ(left2, 0);
  EXPECT_EQ(left3, 0);
  EXPECT_EQ(right3, 2 * cell);
  EXPECT_EQ(right2, 25 * cell);
  SendMessageA(find, WM_CLOSE, 0, 0);
}

TEST_F(PaneTest, ContextMenuFromTheMouseAndFromTheKeyboard) {
  StartFilled(false);
  SendMessageA(Pane(), EM_SETSEL, 0, -1);
  const std::pair<int, int> all = Selection();
  SendMessageA(Pane(), EM_SETSEL, 0, 0);

  // A right click on the text opens the pane's menu; its first item, 全て選択(&A), by its key.
  RECT pane{};
  GetWindowRect(Pane(), &pane);
  ASSERT_EQ(RightClickAt({pane.left + 60, pane.top + 40}), 3u);
  HWND menu = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
  RECT at{};
  GetWindowRect(menu, &at);
  EXPECT_EQ(at.left, pane.left + 60);
  EXPECT_EQ(at.top, pane.top + 40);
  Screenshot("pane_context_menu");
  Tap('A');
  EXPECT_TRUE(e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000));
  ExpectSelection(all);

  // Shift+F10 opens it below the caret, here the start of the third line; Escape closes it.
  SendMessageA(Pane(), EM_SETSEL, 21, 21);
  ASSERT_EQ(WithShift(VK_F10), 4u);
  ASSERT_TRUE(e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000));
  GetWindowRect(menu, &at);
  POINT below_caret{0, 3 * PaneLineHeight()};
  ClientToScreen(Pane(), &below_caret);
  EXPECT_EQ(at.left, below_caret.x);
  EXPECT_EQ(at.top, below_caret.y);
  Tap(VK_ESCAPE);
  EXPECT_TRUE(e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000));
  EXPECT_EQ(Selection(), std::make_pair(21, 21));
}

TEST_F(PaneTest, RealKeysEditCutAndUndoInEditMode) {
  StartFilled(true);
  const std::string filled = PaneText();
  // Ctrl+End, then a new line typed at the end.
  ASSERT_EQ(WithControl(VK_END), 4u);
  Tap('Q');
  Tap(VK_RETURN);
  Tap('W');
  ExpectPaneText(filled + "q\r\nw");
  Tap(VK_BACK);
  ExpectPaneText(filled + "q\r\n");
  // Ctrl+Home, Shift+End selects the first line; Ctrl+X cuts it to the clipboard.
  WithControl(VK_HOME);
  WithShift(VK_END);
  WithControl('X');
  EXPECT_EQ(e2e::AwaitClipboardText("表示.txt\ttxt\t"), "表示.txt\ttxt\t");
  e2e::WaitUntil([&] { return PaneLines().front().empty(); }, 10000);
  EXPECT_EQ(PaneLines().front(), "");
  // Ctrl+Z brings the line back; the typing before it goes with the next Ctrl+Z.
  WithControl('Z');
  ExpectPaneText(filled + "q\r\n");
  ExpectSelection(std::make_pair(0, 11));
  WithControl('Z');
  WithControl('Z');
  ExpectPaneText(filled);
  WithControl('Y');
  ExpectPaneText(filled + "q\r\nw");

  // Filled, edited, copied and cut: no rich edit library was ever loaded for the pane.
  const std::vector<std::string> modules = LoadedModules(quorvel_.Handle());
  EXPECT_NE(std::find(modules.begin(), modules.end(), "user32.dll"), modules.end());
  for (const char* rich_edit : {"riched20.dll", "riched32.dll", "msftedit.dll"}) {
    EXPECT_EQ(std::find(modules.begin(), modules.end(), rich_edit), modules.end()) << rich_edit;
  }
}

TEST_F(PaneTest, RealKeysMoveButDoNotEditInViewMode) {
  StartFilled(false);
  const std::string filled = PaneText();
  WithControl(VK_HOME);
  Tap(VK_DOWN);
  Tap(VK_RIGHT);
  Tap(VK_RIGHT);
  // Line 2 starts at 12; ソ and ー are one character each.
  ExpectSelection(std::make_pair(14, 14));
  Tap('Q');
  Tap(VK_DELETE);
  Tap(VK_BACK);
  WithControl('X');
  WithControl('Z');
  // Home, pressed last, moves the caret to the line's start once the keys before it were
  // handled: only then does an unchanged text prove they changed nothing.
  Tap(VK_HOME);
  ExpectSelection(std::make_pair(12, 12));
  EXPECT_EQ(PaneText(), filled);
}

}  // namespace
