// The pane's keyboard, mouse and IME input.
#include <windows.h>
// imm.h needs windows.h first.
#include <imm.h>

#include <algorithm>

#include "app/pane/text_pane_win.h"
#include "base/cp932_text.h"

namespace {

constexpr UINT_PTR kAutoScrollTimer = 1;
constexpr UINT kAutoScrollMs = 50;

bool KeyIsDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

bool TTextPane::KeyDown(WPARAM key) {
  const bool shift = KeyIsDown(VK_SHIFT), control = KeyIsDown(VK_CONTROL);
  using pane::Motion;
  Motion motion;
  switch (key) {
    case VK_LEFT:
      motion = control ? Motion::kWordLeft : Motion::kLeft;
      break;
    case VK_RIGHT:
      motion = control ? Motion::kWordRight : Motion::kRight;
      break;
    case VK_UP:
      motion = Motion::kUp;
      break;
    case VK_DOWN:
      motion = Motion::kDown;
      break;
    case VK_HOME:
      motion = control ? Motion::kTextStart : Motion::kLineStart;
      break;
    case VK_END:
      motion = control ? Motion::kTextEnd : Motion::kLineEnd;
      break;
    case VK_PRIOR:
      motion = Motion::kPageUp;
      break;
    case VK_NEXT:
      motion = Motion::kPageDown;
      break;
    case VK_DELETE:
      if (shift) {
        Cut();
      } else if (!read_only_) {
        const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
        editor_.DeleteForward();
        AfterEdit(from);
      }
      return true;
    case VK_INSERT:
      if (control) Copy();
      if (shift && !read_only_) Paste();
      return true;
    default:
      if (!control) return false;
      switch (key) {
        case 'A':
          SelectAll();
          return true;
        case 'C':
          Copy();
          return true;
        case 'V':
          if (!read_only_) Paste();
          return true;
        case 'X':
          Cut();
          return true;
        case 'Z':
          UndoStep(false);
          return true;
        case 'Y':
          UndoStep(true);
          return true;
      }
      return false;
  }
  const long long page = VisibleLines();
  editor_.Move(motion, shift, static_cast<std::size_t>(page));
  // A page key moves the view by a page along with the caret.
  if (motion == Motion::kPageUp || motion == Motion::kPageDown) {
    const long long step = motion == Motion::kPageUp ? -page : page;
    ScrollTo(static_cast<long long>(first_line_) + step, static_cast<long long>(first_column_));
  }
  ScrollCaretIntoView();
  Invalidate();
  return true;
}

void TTextPane::Char(unsigned char c) {
  if (read_only_) {
    pending_lead_ = 0;
    return;
  }
  // A double-byte character arrives as two WM_CHAR messages: lead byte, then trail byte. A
  // lead byte followed by anything else is dropped, and the key after it counts as itself.
  if (pending_lead_) {
    const char pair[2] = {static_cast<char>(pending_lead_), static_cast<char>(c)};
    pending_lead_ = 0;
    if (cp932::IsTrailByte(c)) {
      Type(std::string_view(pair, 2), pane::EditKind::kTyping);
      return;
    }
  }
  if (cp932::IsLeadByte(c)) {
    pending_lead_ = c;
    return;
  }
  switch (c) {
    case '\b': {
      const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
      editor_.DeleteBack();
      AfterEdit(from);
      return;
    }
    case '\r':
      Type("\r\n", pane::EditKind::kTyping);
      return;
    case '\t':
      Type("\t", pane::EditKind::kTyping);
      return;
  }
  if (c < 0x20 || c == 0x7F) return;  // control keys (Ctrl+letters) type nothing
  const char single = static_cast<char>(c);
  Type(std::string_view(&single, 1), pane::EditKind::kTyping);
}

void TTextPane::ImeChar(WPARAM wparam) {
  // An ANSI window gets a double-byte character with its lead byte in the high byte.
  const unsigned char lead = HIBYTE(LOWORD(wparam));
  const unsigned char trail = LOBYTE(LOWORD(wparam));
  if (lead) Char(lead);
  Char(trail);
}

void TTextPane::ImeStartComposition() {
  composing_ = true;
  HIMC context = ImmGetContext(handle_);
  if (!context) return;
  LOGFONTA font{};
  if (GetObjectA(font_.get(), sizeof(font), &font)) ImmSetCompositionFontA(context, &font);
  ImmReleaseContext(handle_, context);
  PlaceComposition();
}

void TTextPane::PlaceComposition() {
  if (!composing_) return;
  HIMC context = ImmGetContext(handle_);
  if (!context) return;
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_POINT;
  form.ptCurrentPos = PointOfPosition(editor_.Caret());
  ImmSetCompositionWindow(context, &form);
  ImmReleaseContext(handle_, context);
}

LRESULT TTextPane::ContextMenu(LPARAM lparam) {
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  // From the keyboard (Shift+F10, the menu key) there is no point: the menu opens below the
  // caret, as in an edit box, and inside the pane when the caret is scrolled away.
  if (at.x == -1 && at.y == -1) {
    RECT client{};
    GetClientRect(handle_, &client);
    const POINT caret = PointOfPosition(editor_.Caret());
    at.x = std::clamp<LONG>(caret.x, 0, std::max<LONG>(client.right - 1, 0));
    at.y = std::clamp<LONG>(caret.y + line_height_, 0, std::max<LONG>(client.bottom - 1, 0));
    ClientToScreen(handle_, &at);
  }
  // The menu is the main window's; it tells the pane's menu from others by the window.
  return SendMessageA(GetParent(handle_), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_),
                      MAKELPARAM(at.x, at.y));
}

void TTextPane::Type(std::string_view text, pane::EditKind kind) {
  const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
  editor_.ReplaceSelection(text, kind);
  AfterEdit(from);
}

void TTextPane::AfterEdit(std::size_t from_line) {
  const std::size_t last = editor_.Text().LineFromChar(editor_.Caret());
  for (std::size_t line = std::min(from_line, last); line <= last; ++line) WidenTo(line);
  scroll_bars_stale_ = true;
  if (update_depth_ > 0) return;
  ScrollCaretIntoView();
  Invalidate();
}

void TTextPane::LButtonDown(LPARAM lparam, bool double_click) {
  SetFocus(handle_);
  const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const std::size_t pos = PositionFromPoint(point);
  if (double_click) {
    editor_.SelectWordAt(pos);
  } else {
    editor_.Select(KeyIsDown(VK_SHIFT) ? editor_.Anchor() : pos, pos);
    dragging_ = true;
    drag_point_ = point;
    SetCapture(handle_);
  }
  ScrollCaretIntoView();
  Invalidate();
}

void TTextPane::MouseMove(LPARAM lparam) {
  if (!dragging_) return;
  const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  drag_point_ = point;
  RECT client{};
  GetClientRect(handle_, &client);
  // Outside the pane the view scrolls on its own while the button is held.
  if (PtInRect(&client, point)) {
    KillTimer(handle_, kAutoScrollTimer);
  } else {
    SetTimer(handle_, kAutoScrollTimer, kAutoScrollMs, nullptr);
  }
  editor_.Select(editor_.Anchor(), PositionFromPoint(point));
  PlaceCaret();
  Invalidate();
}

void TTextPane::LButtonUp() {
  if (!dragging_) return;
  dragging_ = false;
  KillTimer(handle_, kAutoScrollTimer);
  if (GetCapture() == handle_) ReleaseCapture();
}

void TTextPane::AutoScrollTick() {
  if (!dragging_) {
    KillTimer(handle_, kAutoScrollTimer);
    return;
  }
  const POINT point = drag_point_;
  RECT client{};
  GetClientRect(handle_, &client);
  long long line = static_cast<long long>(first_line_);
  long long column = static_cast<long long>(first_column_);
  if (point.y < 0) --line;
  if (point.y >= client.bottom) ++line;
  if (point.x < 0) --column;
  if (point.x >= client.right) ++column;
  ScrollTo(line, column);
  editor_.Select(editor_.Anchor(), PositionFromPoint(point));
  PlaceCaret();
  Invalidate();
}
