// The pane's window driven by the messages a user's keys, mouse and IME send, and by the
// standard edit messages that tests and tools use, inside this process.
#include "app/pane/text_pane_win.h"

#include <gtest/gtest.h>
#include <imm.h>

#include <string>
#include <vector>

#include "app/clipboard_win.h"

namespace {

// The last context menu request the pane's parent got: the window named and the point.
struct MenuRequest {
  HWND window = nullptr;
  POINT at{};
};
MenuRequest g_menu_request;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CONTEXTMENU) {
    g_menu_request = {reinterpret_cast<HWND>(wparam),
                      {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))}};
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A plain top-level window to hold the pane.
class PaneHost {
 public:
  PaneHost() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuorvelPaneHost";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, wc.lpszClassName, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    pane.Create(parent_, 1);
    MoveWindow(pane.Handle(), 0, 0, 300, 200, TRUE);
    pane.SetReadOnly(false);
    SetFocus(pane.Handle());
  }
  ~PaneHost() { DestroyWindow(parent_); }
  HWND Handle() const { return pane.Handle(); }
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageA(pane.Handle(), message, wparam, lparam);
  }
  void SetText(const std::string& text) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::string Text() {
    std::string text(static_cast<std::size_t>(Send(WM_GETTEXTLENGTH)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        Send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
  }
  std::pair<LONG, LONG> Selection() {
    CHARRANGE range{};
    Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return {range.cpMin, range.cpMax};
  }
  void Select(LONG start, LONG end) { Send(EM_SETSEL, start, end); }

  TTextPane pane;

 private:
  HWND parent_ = nullptr;
};

// Shift and Ctrl as the pane reads them (GetKeyState) for the next key messages.
void SetModifiers(bool shift, bool control) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(keys);
}

// One input: a key press, a typed byte, or an IME character.
struct Input {
  UINT message;
  WPARAM code;
  bool shift = false;
  bool control = false;
};
Input Key(WPARAM key, bool shift = false, bool control = false) {
  return {WM_KEYDOWN, key, shift, control};
}
Input Ime(WPARAM double_byte) { return {WM_IME_CHAR, double_byte}; }
// Typed text as the system delivers it to an ANSI window: one WM_CHAR per byte.
std::vector<Input> Typed(const std::string& text) {
  std::vector<Input> inputs;
  for (char c : text) inputs.push_back({WM_CHAR, static_cast<unsigned char>(c)});
  return inputs;
}

struct KeyCase {
  const char* name;
  std::string text;
  LONG start, end;
  std::vector<Input> inputs;
  std::string expected;
  LONG expected_start, expected_end;
};

std::vector<KeyCase> KeyCases() {
  auto join = [](std::vector<Input> a, const std::vector<Input>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  return {
      {"TypedDoubleBytesArriveAsTwoChars", "ab", 1, 1, Typed("表ソ"), "a表ソb", 3, 3},
      {"HalfWidthKana", "", 0, 0, Typed("ｱｲ"), "ｱｲ", 2, 2},
      {"ImeCharacters", "x", 1, 1, {Ime(0x955C), Ime(0x835C), Ime('A')}, "x表ソA", 4, 4},
      {"EnterMakesCrLf", "ab", 1, 1, Typed("\r"), "a\r\nb", 2, 2},
      {"TabIsText", "ab", 1, 1, Typed("\t"), "a\tb", 2, 2},
      {"BackspaceTakesTheWholeCharacter", "a表\\", 2, 2, Typed("\b"), "a\\", 1, 1},
      {"DeleteTakesTheWholeCharacter", "aソ\\", 1, 1, {Key(VK_DELETE)}, "a\\", 1, 1},
      {"ControlLettersTypeNothing", "ab", 1, 1, Typed("\x01\x18"), "ab", 1, 1},
      {"ALeadByteWithoutItsTrailIsDropped", "ab", 2, 2, Typed("\x95\b\x95\t"), "a\t", 2, 2},
      {"ShiftArrowsSelect",
       "表ソab",
       0,
       0,
       {Key(VK_RIGHT, true), Key(VK_RIGHT, true)},
       "表ソab",
       0,
       2},
      {"CtrlShiftEnd", "ab\r\ncd", 1, 1, {Key(VK_END, true, true)}, "ab\r\ncd", 1, 5},
      {"CtrlRightByWords", "foo bar", 0, 0, {Key(VK_RIGHT, false, true)}, "foo bar", 4, 4},
      {"HomeEnd", "ab\r\ncd", 4, 4, {Key(VK_HOME), Key(VK_END, true)}, "ab\r\ncd", 3, 5},
      {"UpDownKeepColumn",
       "abcd\r\n表表\r\nabcd",
       2,
       2,
       {Key(VK_DOWN), Key(VK_DOWN)},
       "abcd\r\n表表\r\nabcd",
       10,
       10},
      {"TypingThenUndo", "", 0, 0, join(Typed("abc"), {Key('Z', false, true)}), "", 0, 0},
      {"UndoThenRedo", "", 0, 0, join(Typed("abc"), {Key('Z', false, true), Key('Y', false, true)}),
       "abc", 3, 3},
      {"CutThenUndo", "abcd", 1, 3, {Key('X', false, true), Key('Z', false, true)}, "abcd", 1, 3},
      {"TypingOverASelection", "abcd", 1, 3, Typed("表"), "a表d", 2, 2},
  };
}

TEST(TextPane, KeysAndImeGiveTextAndSelection) {
  PaneHost host;
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.name);
    host.SetText(c.text);
    host.Select(c.start, c.end);
    for (const Input& input : c.inputs) {
      SetModifiers(input.shift, input.control);
      host.Send(input.message, input.code, 1);
    }
    SetModifiers(false, false);
    EXPECT_EQ(host.Text(), c.expected);
    EXPECT_EQ(host.Selection(), std::make_pair(c.expected_start, c.expected_end));
  }
}

TEST(TextPane, ReadOnlyRefusesTheUserButNotTheProgram) {
  PaneHost host;
  host.SetText("表示");
  host.pane.SetReadOnly(true);
  EXPECT_TRUE(GetWindowLongA(host.Handle(), GWL_STYLE) & ES_READONLY);
  host.Select(1, 2);
  for (const Input& input : Typed("x\b")) host.Send(input.message, input.code, 1);
  host.Send(WM_KEYDOWN, VK_DELETE, 1);
  host.Send(WM_CUT);
  host.Send(WM_PASTE);
  host.Send(WM_CLEAR);
  host.Send(WM_UNDO);
  EXPECT_EQ(host.Text(), "表示");
  host.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("ソ"));
  host.pane.AppendLine("追加");
  EXPECT_EQ(host.Text(), "表ソ\r\n追加\r\n");
  host.Send(EM_SETREADONLY, FALSE);
  EXPECT_FALSE(GetWindowLongA(host.Handle(), GWL_STYLE) & ES_READONLY);
}

TEST(TextPane, StandardEditMessagesCountCharactersAndLineBreaksAsOne) {
  PaneHost host;
  host.SetText("表.txt\r\nabc\r\n");
  EXPECT_EQ(host.Send(WM_GETTEXTLENGTH), 13);
  EXPECT_EQ(host.Send(EM_GETLINECOUNT), 3);
  EXPECT_EQ(host.Send(EM_LINEINDEX, 1), 6);
  EXPECT_EQ(host.Send(EM_LINEINDEX, 2), 10);
  EXPECT_EQ(host.Send(EM_LINEINDEX, 3), -1);
  EXPECT_EQ(host.Send(EM_LINEFROMCHAR, 6), 1);
  EXPECT_EQ(host.Send(EM_LINEFROMCHAR, 5), 0);

  // -1: the line of the selection's start, and the characters the selection leaves on its
  // lines ("表." before it, "bc" after it).
  host.Select(2, 7);
  EXPECT_EQ(host.Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 0);
  EXPECT_EQ(host.Send(EM_LINELENGTH, static_cast<WPARAM>(-1)), 4);
  EXPECT_EQ(host.Send(EM_LINELENGTH, 7), 3);
  host.Select(7, 7);
  EXPECT_EQ(host.Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 1);
  EXPECT_EQ(host.Send(EM_LINELENGTH, static_cast<WPARAM>(-1)), 3);

  CHARRANGE range{1, 7};
  EXPECT_EQ(host.Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)), 7);
  DWORD start = 0, end = 0;
  EXPECT_EQ(host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
            MAKELRESULT(1, 7));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 7u);

  char buffer[32] = {};
  GETTEXTEX get{sizeof(buffer), GT_SELECTION | GT_USECRLF, CP_ACP, nullptr, nullptr};
  EXPECT_EQ(
      host.Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer)), 7);
  EXPECT_STREQ(buffer, ".txt\r\na");
  get.flags = GT_DEFAULT;  // line breaks as the control keeps them: CR
  host.Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer));
  EXPECT_STREQ(buffer, "表.txt\rabc\r");
  wchar_t wide[32] = {};
  get = {sizeof(wide), GT_USECRLF, 1200, nullptr, nullptr};
  EXPECT_EQ(host.Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(wide)),
            12);
  EXPECT_STREQ(wide, L"表.txt\r\nabc\r\n");

  struct LengthCase {
    DWORD flags;
    UINT codepage;
    LRESULT expected;
  };
  for (const LengthCase& c :
       {LengthCase{GTL_DEFAULT, CP_ACP, 10}, LengthCase{GTL_USECRLF, CP_ACP, 12},
        LengthCase{GTL_USECRLF | GTL_NUMBYTES, CP_ACP, 13}, LengthCase{GTL_NUMBYTES, CP_ACP, 11},
        LengthCase{GTL_USECRLF | GTL_NUMBYTES, 1200, 24}}) {
    GETTEXTLENGTHEX length{c.flags, c.codepage};
    EXPECT_EQ(host.Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length)), c.expected)
        << c.flags << " " << c.codepage;
  }

  // WM_GETTEXT never cuts a double-byte character in two.
  char small[3] = {};
  EXPECT_EQ(host.Send(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(host.Send(WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_STREQ(small, "表");

  host.Select(0, -1);
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 10L));
  // Past 65,535 the packed result of EM_GETSEL cannot hold the positions: it is -1, and the
  // pointers get them.
  host.SetText(std::string(70000, 'x'));
  host.Select(3, 70000);
  EXPECT_EQ(host.Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
            -1);
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 70000u);
  host.SetText("表.txt\r\nabc\r\n");
  host.Select(0, -1);
  host.Select(-1, 0);  // deselects; the caret stays at the end
  EXPECT_EQ(host.Selection(), std::make_pair(10L, 10L));

  host.Select(3, 3);
  host.Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("X\r\nY"));
  EXPECT_EQ(host.Text(), "表.tX\r\nYxt\r\nabc\r\n");
  EXPECT_TRUE(host.Send(EM_CANUNDO));
  EXPECT_TRUE(host.Send(EM_UNDO));
  EXPECT_EQ(host.Text(), "表.txt\r\nabc\r\n");
  host.Send(EM_EMPTYUNDOBUFFER);
  EXPECT_FALSE(host.Send(EM_CANUNDO));
}

TEST(TextPane, CopyAndPasteRoundTripShiftJis) {
  PaneHost host;
  const std::string text = "表\tソ\\ｱ\r\n能力\r\n";
  host.SetText(text);
  host.Select(0, -1);
  host.Send(WM_COPY);
  std::string copied;
  ASSERT_TRUE(GetClipboardText(host.Handle(), copied));
  EXPECT_EQ(copied, text);

  host.SetText("");
  host.Send(WM_PASTE);
  EXPECT_EQ(host.Text(), text);
  host.Send(WM_PASTE);
  EXPECT_EQ(host.Text(), text + text);

  host.Select(2, 4);  // ソ and the backslash after it
  host.Send(WM_CUT);
  ASSERT_TRUE(GetClipboardText(host.Handle(), copied));
  EXPECT_EQ(copied, "ソ\\");
  EXPECT_EQ(host.Text().substr(0, 10), "表\tｱ\r\n能力");
  host.Select(0, 0);
  host.Send(WM_PASTE);
  EXPECT_EQ(host.Text().substr(0, 6), "ソ\\表\t");
  EXPECT_EQ(host.Selection(), std::make_pair(2L, 2L));
}

int FirstVisibleLine(PaneHost& host) { return static_cast<int>(host.Send(EM_GETFIRSTVISIBLELINE)); }

TEST(TextPane, TheCaretIsKeptInView) {
  PaneHost host;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
  host.SetText(text);
  EXPECT_EQ(FirstVisibleLine(host), 0);
  const LONG line_500 = static_cast<LONG>(host.Send(EM_LINEINDEX, 500));
  host.Select(line_500, line_500);
  const int first = FirstVisibleLine(host);
  EXPECT_LE(first, 500);
  EXPECT_GT(first, 450);  // the pane is well under 50 lines high
  SetModifiers(false, true);
  host.Send(WM_KEYDOWN, VK_END, 1);
  SetModifiers(false, false);
  EXPECT_GT(FirstVisibleLine(host), 950);
  host.Send(WM_KEYDOWN, VK_PRIOR, 1);
  EXPECT_LT(FirstVisibleLine(host), 990);
  SetModifiers(false, true);
  host.Send(WM_KEYDOWN, VK_HOME, 1);
  SetModifiers(false, false);
  EXPECT_EQ(FirstVisibleLine(host), 0);
  // The wheel scrolls without moving the caret.
  host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_GT(FirstVisibleLine(host), 0);
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 0L));
  // Both scroll bars are always there, even for a short text.
  host.SetText("x");
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof(bar);
  ASSERT_TRUE(GetScrollBarInfo(host.Handle(), OBJID_HSCROLL, &bar));
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  ASSERT_TRUE(GetScrollBarInfo(host.Handle(), OBJID_VSCROLL, &bar));
  EXPECT_FALSE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

// The pane's character cell, measured as the pane measures it.
SIZE Cell(HWND pane) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(pane, WM_GETFONT, 0, 0)));
  SIZE cell{};
  GetTextExtentPoint32A(dc, "M", 1, &cell);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  cell.cy = metrics.tmHeight + metrics.tmExternalLeading;
  SelectObject(dc, old);
  ReleaseDC(pane, dc);
  return cell;
}

LPARAM At(SIZE cell, double column, int line) {
  return MAKELPARAM(static_cast<int>(column * cell.cx), line * cell.cy + cell.cy / 2);
}

TEST(TextPane, MouseClicksDragsAndDoubleClicks) {
  PaneHost host;
  // Columns: C : \ d i r \ 表(7-8) 示(9-10) . t x t, then a TAB line.
  host.SetText("C:\\dir\\表示.txt\r\n\tab cd");
  const SIZE cell = Cell(host.Handle());
  host.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, At(cell, 9.5, 0));
  EXPECT_EQ(host.Selection(), std::make_pair(7L, 9L));  // 表示, the kanji run
  host.Send(WM_LBUTTONUP, 0, At(cell, 9.5, 0));
  host.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, At(cell, 8.2, 1));
  EXPECT_EQ(host.Selection(), std::make_pair(15L, 17L));  // "ab" after the TAB

  // A click on a double-byte character's right half lands after it.
  host.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(cell, 8.6, 0));
  host.Send(WM_LBUTTONUP, 0, At(cell, 8.6, 0));
  EXPECT_EQ(host.Selection(), std::make_pair(8L, 8L));
  // A drag selects; Shift+click extends from the anchor.
  host.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(cell, 0.2, 0));
  host.Send(WM_MOUSEMOVE, MK_LBUTTON, At(cell, 3.1, 0));
  host.Send(WM_LBUTTONUP, 0, At(cell, 3.1, 0));
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 3L));
  SetModifiers(true, false);
  host.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, At(cell, 11.1, 1));
  host.Send(WM_LBUTTONUP, 0, At(cell, 11.1, 1));
  SetModifiers(false, false);
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 18L));
}

TEST(TextPane, TheImeCompositionWindowStartsAtTheCaret) {
  PaneHost host;
  host.SetText("ab\r\n表c");
  host.Select(4, 4);  // after 表 on the second line: column 2, line 1
  host.Send(WM_IME_STARTCOMPOSITION);
  HIMC context = ImmGetContext(host.Handle());
  ASSERT_NE(context, nullptr);
  COMPOSITIONFORM form{};
  EXPECT_TRUE(ImmGetCompositionWindow(context, &form));
  ImmReleaseContext(host.Handle(), context);
  const SIZE cell = Cell(host.Handle());
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, 2 * cell.cx);
  EXPECT_EQ(caret.y, cell.cy);
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT));
  EXPECT_EQ(form.ptCurrentPos.x, 2 * cell.cx);
  EXPECT_EQ(form.ptCurrentPos.y, cell.cy);

  // While the composition is open the window goes where the caret goes; after it, it stays.
  auto composition_at = [&] {
    HIMC imc = ImmGetContext(host.Handle());
    COMPOSITIONFORM now{};
    ImmGetCompositionWindow(imc, &now);
    ImmReleaseContext(host.Handle(), imc);
    return std::make_pair(now.ptCurrentPos.x, now.ptCurrentPos.y);
  };
  host.Send(WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(composition_at(), std::make_pair(2 * cell.cx, 0L));
  host.Send(WM_IME_ENDCOMPOSITION);
  host.Send(WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(composition_at(), std::make_pair(2 * cell.cx, 0L));
}

TEST(TextPane, ContextMenusGoToTheParentNamingThePane) {
  PaneHost host;
  host.SetText("ab\r\n表c");
  host.Select(4, 4);  // column 2 of line 1
  const SIZE cell = Cell(host.Handle());
  // From the keyboard: below the caret.
  g_menu_request = {};
  host.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.Handle()), MAKELPARAM(-1, -1));
  POINT below_caret{2 * cell.cx, 2 * cell.cy};
  ClientToScreen(host.Handle(), &below_caret);
  EXPECT_EQ(g_menu_request.window, host.Handle());
  EXPECT_EQ(g_menu_request.at.x, below_caret.x);
  EXPECT_EQ(g_menu_request.at.y, below_caret.y);
  // From the mouse: a right button released over the pane, at that point on the screen.
  g_menu_request = {};
  host.Send(WM_RBUTTONUP, 0, MAKELPARAM(30, 20));
  POINT clicked{30, 20};
  ClientToScreen(host.Handle(), &clicked);
  EXPECT_EQ(g_menu_request.window, host.Handle());
  EXPECT_EQ(g_menu_request.at.x, clicked.x);
  EXPECT_EQ(g_menu_request.at.y, clicked.y);
  // A right click leaves the selection as it was.
  EXPECT_EQ(host.Selection(), std::make_pair(4L, 4L));
}

// Handles this thread's messages (the pane's timer among them) until `condition` holds.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= timeout_ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

TEST(TextPane, ADragOutsideThePaneScrollsOnItsOwn) {
  PaneHost host;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  host.SetText(text);
  const SIZE cell = Cell(host.Handle());
  RECT client{};
  GetClientRect(host.Handle(), &client);
  const LONG below = client.bottom + cell.cy / 2;
  // The system adds mouse moves of its own while the pane holds the mouse, from where the
  // pointer really is: it goes where the test's messages say.
  auto move_to = [&](LONG x, LONG y) {
    POINT at{x, y};
    ClientToScreen(host.Handle(), &at);
    SetCursorPos(at.x, at.y);
    host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  };

  move_to(2 * cell.cx, cell.cy / 2);
  host.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(cell, 2, 0));
  // The mouse leaves the pane at the bottom and rests there: the view follows on its own and
  // the selection reaches the line under the mouse.
  move_to(cell.cx, below);
  ASSERT_TRUE(PumpUntil([&] { return FirstVisibleLine(host) >= 5; }, 5000));
  host.Send(WM_LBUTTONUP, 0, MAKELPARAM(cell.cx, below));
  const int first = FirstVisibleLine(host);
  const auto [start, end] = host.Selection();
  EXPECT_EQ(start, 2);
  EXPECT_EQ(host.Send(EM_LINEFROMCHAR, end), first + below / cell.cy);
  // With the button up a late timer message scrolls no more.
  host.Send(WM_TIMER, 1);
  EXPECT_EQ(FirstVisibleLine(host), first);

  // Above the top, back up to the first line; the anchor stays where the drag began.
  move_to(cell.cx, 3 * cell.cy + cell.cy / 2);
  host.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(cell, 1, 3));
  const LONG anchor = host.Selection().first;
  move_to(0, -cell.cy / 2);
  ASSERT_TRUE(PumpUntil([&] { return FirstVisibleLine(host) == 0; }, 10000));
  host.Send(WM_LBUTTONUP, 0, MAKELPARAM(0, -cell.cy / 2));
  EXPECT_EQ(host.Selection().first, 0);
  EXPECT_EQ(host.Selection().second, anchor);
}

TEST(TextPane, TheTiltWheelScrollsSideways) {
  PaneHost host;
  host.SetText(std::string(400, 'x') + "\r\nshort");
  EXPECT_EQ(GetScrollPos(host.Handle(), SB_HORZ), 0);
  host.Send(WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  const int right = GetScrollPos(host.Handle(), SB_HORZ);
  EXPECT_GT(right, 0);
  host.Send(WM_MOUSEHWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(GetScrollPos(host.Handle(), SB_HORZ), 0);
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 0L));  // the caret stays
}

TEST(TextPane, ClearAndAppendedLinesKeepTheSelection) {
  PaneHost host;
  host.pane.BeginUpdate();
  host.pane.AppendLine("a.txt");
  host.pane.AppendLine("表.txt");
  host.pane.EndUpdate();
  EXPECT_EQ(host.Text(), "a.txt\r\n表.txt\r\n");
  host.Select(1, 3);
  host.pane.AppendLine("b.txt");
  EXPECT_EQ(host.Selection(), std::make_pair(1L, 3L));
  LONG end = 0;
  EXPECT_EQ(host.pane.FindForward(".txt", 4, &end), 7);
  EXPECT_EQ(end, 11);
  host.pane.Clear();
  EXPECT_EQ(host.Text(), "");
  EXPECT_EQ(host.Selection(), std::make_pair(0L, 0L));
  EXPECT_FALSE(host.Send(EM_CANUNDO));
}

}  // namespace
