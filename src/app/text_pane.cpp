/*
 * A window class that stands in for an edit or rich edit control, with `editor_` holding the text,
 * the selection and the undo history. WindowProc ties each window to its TTextPane at WM_NCCREATE
 * and passes messages to HandleMessage, which answers the edit-control messages from `editor_` and
 * leaves the rest to DefWindowProcA. Each edit passes the first line it touched to AfterEdit, and
 * `max_columns_` tracks the widest line. A listing fills the pane through BeginUpdate, AppendLine
 * and EndUpdate, which keep nesting in `update_depth_`. Create must run before any other member
 * uses `handle_`.
 */
#include "app/text_pane.h"

#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/clipboard.h"

namespace {

// Positions in messages are LONG or 16-bit halves; the store counts in size_t.
LONG ToLong(std::size_t pos) { return static_cast<LONG>(std::min<std::size_t>(pos, 0x7FFFFFFF)); }

// Copies `text` into a caller's buffer of `size` bytes with a closing zero, never cutting a
// double-byte character in two. Returns the bytes copied.
LRESULT CopyOut(const std::string& text, std::size_t size, char* buffer) {
  // The zero size is checked here because `size - 1` below would wrap for it.
  if (!buffer || size == 0) return 0;
  std::size_t count = 0;
  while (count < text.size()) {
    const std::size_t length = pane::CharLengthInLine(text, count);
    // `size - 1` leaves room for the closing zero. For example, "ab表" (4 bytes) into a buffer of 4
    // copies "ab" and returns 2, because 表 would need bytes 2 and 3 and leave no room for the
    // zero.
    if (count + length > size - 1) break;
    count += length;
  }
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<LRESULT>(count);
}

// Turns each CR LF pair into a lone CR and any other lone LF into CR, as in "a\r\nb\nc" to
// "a\rb\rc"; a lone CR is kept.
std::string WithoutLineFeeds(const std::string& crlf_text) {
  std::string text;
  text.reserve(crlf_text.size());
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    if (crlf_text[i] == '\r' && i + 1 < crlf_text.size() && crlf_text[i + 1] == '\n') continue;
    text.push_back(crlf_text[i] == '\n' ? '\r' : crlf_text[i]);
  }
  return text;
}

}  // namespace

// WM_NCDESTROY clears `handle_`, so once the parent has destroyed the window this does nothing.
TTextPane::~TTextPane() {
  // The window belongs to the parent and goes with it; the font must outlive the window.
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

// Registers the class only if it isn't registered yet, then creates the window with `this` as its
// creation parameter; throws if either step fails.
void TTextPane::Create(HWND parent, int control_id) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExA(instance, kClassName, &wc)) {
    // cbSize is set again because GetClassInfoExA may have written into `wc` before it failed.
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TTextPane::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc))
      throw std::runtime_error("the text pane class could not be registered");
  }
  // A negative height asks for a character height of 12 pixels; `font_` owns the font.
  font_.reset(CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック"));
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                      ES_NOHIDESEL | ES_WANTRETURN | ES_DISABLENOSCROLL | ES_READONLY;
  // `handle_` is set inside WM_NCCREATE before CreateWindowExA returns, so only the null result
  // needs checking here.
  HWND created =
      CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance, this);
  if (!created) throw std::runtime_error("the text pane could not be created");
  MeasureFont();
  UpdateScrollBars();
}

// Messages that arrive before WM_NCCREATE find no pane and go straight to DefWindowProcA.
LRESULT CALLBACK TTextPane::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* pane = reinterpret_cast<TTextPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    pane = static_cast<TTextPane*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    pane->handle_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
  }
  if (!pane) return DefWindowProcA(hwnd, message, wparam, lparam);
  // WM_NCDESTROY is the window's last message. The pointer is detached and `handle_` cleared so
  // that neither the window procedure nor the destructor uses the dead window.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    pane->handle_ = nullptr;
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  // No exception may cross back into the system's dispatcher (out of memory on a huge paste,
  // say): the edit is refused and the text stays as it was.
  try {
    return pane->HandleMessage(message, wparam, lparam);
  } catch (const std::exception&) {
    MessageBeep(MB_ICONERROR);
    return 0;
  }
}

// Handled messages return here; unhandled ones, and keys that KeyDown declines, reach
// DefWindowProcA at the end. The text messages take their buffer from `lparam`.
LRESULT TTextPane::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  char* const text_buffer = reinterpret_cast<char*>(lparam);
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_SIZE:
      UpdateScrollBars();
      ScrollTo(first_line_, first_column_);
      return 0;
    case WM_SETFOCUS:
      PlaceCaret();
      return 0;
    case WM_KILLFOCUS:
      // `has_caret_` is cleared with the caret so later code does not move a caret that no longer
      // exists.
      DestroyCaret();
      has_caret_ = false;
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_VSCROLL:
      VScroll(LOWORD(wparam));
      return 0;
    case WM_HSCROLL:
      HScroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      // The high word is cast to short to keep the sign of the wheel delta, for example -120 for
      // one notch toward the user.
      MouseWheel(static_cast<short>(HIWORD(wparam)));
      return 0;
    case WM_LBUTTONDOWN:
      LButtonDown(lparam, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      LButtonDown(lparam, true);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(lparam);
      return 0;
    case WM_LBUTTONUP:
      LButtonUp();
      return 0;
    // Losing the capture ends a drag the same way a button release does.
    case WM_CAPTURECHANGED:
      LButtonUp();
      return 0;
    case WM_TIMER:
      AutoScrollTick();
      return 0;
    case WM_KEYDOWN:
      if (KeyDown(wparam)) return 0;
      break;
    case WM_CHAR:
      Char(static_cast<unsigned char>(wparam));
      return 0;
    case WM_IME_CHAR:
      ImeChar(wparam);
      return 0;
    case WM_IME_STARTCOMPOSITION:
      ImeStartComposition();
      // The break still lets DefWindowProcA run its default composition handling after
      // ImeStartComposition.
      break;
    case WM_SETFONT:
      return 0;  // the pane keeps its own font
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_.get());

    case WM_GETTEXT:
      return GetText(wparam, text_buffer);
    case WM_GETTEXTLENGTH:
      return ToLong(editor_.Text().CrlfBytes());
    case WM_SETTEXT:
      editor_.SetText(text_buffer ? text_buffer : "");
      max_columns_ = 0;
      for (std::size_t line = 0; line < editor_.Text().LineCount(); ++line) WidenTo(line);
      first_line_ = first_column_ = 0;
      AfterEdit(0);
      return TRUE;
    // The full 32-bit positions go through the optional pointers; the return value packs both into
    // 16-bit halves clamped at 0xFFFF, so a selection 70000 to 70010 returns 0xFFFF twice.
    case EM_GETSEL: {
      LONG start = 0, end = 0;
      GetSelection(start, end);
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(start);
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(end);
      return MAKELRESULT(std::min<LONG>(start, 0xFFFF), std::min<LONG>(end, 0xFFFF));
    }
    case EM_SETSEL:
      SetSelectionFromMessage(static_cast<LONG>(wparam), static_cast<LONG>(lparam));
      return 0;
    case EM_EXGETSEL: {
      auto* range = reinterpret_cast<CHARRANGE*>(lparam);
      if (range) GetSelection(range->cpMin, range->cpMax);
      return 0;
    }
    case EM_EXSETSEL:
      return ExSetSel(reinterpret_cast<const CHARRANGE*>(lparam));
    case EM_REPLACESEL: {
      // The line is taken before ReplaceSelection, which moves the selection.
      const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
      editor_.ReplaceSelection(text_buffer ? text_buffer : "");
      AfterEdit(from);
      return 0;
    }
    case EM_SETREADONLY:
      SetReadOnly(wparam != 0);
      return TRUE;
    case EM_GETLINECOUNT:
      return ToLong(editor_.Text().LineCount());
    case EM_LINEINDEX:
      return LineIndex(wparam);
    case EM_LINEFROMCHAR: {
      const LONG pos = static_cast<LONG>(wparam);
      // Any negative position means the caret's line.
      return ToLong(editor_.Text().LineFromChar(pos < 0 ? editor_.Caret() : pos));
    }
    case EM_EXLINEFROMCHAR:
      // EM_EXLINEFROMCHAR carries its position in `lparam`, not `wparam`.
      return ToLong(editor_.Text().LineFromChar(static_cast<std::size_t>(lparam)));
    case EM_LINELENGTH: {
      const LONG pos = static_cast<LONG>(wparam);
      const std::size_t line = editor_.Text().LineFromChar(pos < 0 ? editor_.Caret() : pos);
      return ToLong(editor_.Text().LineLength(line));
    }
    case EM_GETFIRSTVISIBLELINE:
      return ToLong(first_line_);
    case EM_SCROLLCARET:
      ScrollCaretIntoView();
      return 0;
    case EM_GETTEXTLENGTHEX:
      return GetTextLengthEx(reinterpret_cast<const GETTEXTLENGTHEX*>(wparam));
    case EM_GETTEXTEX:
      return GetTextEx(reinterpret_cast<const GETTEXTEX*>(wparam), text_buffer);
    case EM_CANUNDO:
      return editor_.CanUndo();
    case EM_CANREDO:
      return editor_.CanRedo();
    case EM_UNDO:
    case WM_UNDO:
      return UndoStep(false);
    case EM_REDO:
      return UndoStep(true);
    case EM_EMPTYUNDOBUFFER:
      editor_.ForgetHistory();
      return 0;
    case WM_COPY:
      Copy();
      return 0;
    case WM_CUT:
      Cut();
      return 0;
    case WM_PASTE:
      // Paste and clear are refused here for a read-only pane; Cut and UndoStep check `read_only_`
      // themselves.
      if (!read_only_) Paste();
      return 0;
    case WM_CLEAR:
      if (!read_only_) ClearSelection();
      return 0;
  }
  return DefWindowProcA(handle_, message, wparam, lparam);
}

LRESULT TTextPane::GetText(WPARAM size, char* buffer) const {
  return CopyOut(editor_.Text().Text(), size, buffer);
}

LRESULT TTextPane::GetTextLengthEx(const GETTEXTLENGTHEX* request) const {
  const pane::PaneText& text = editor_.Text();
  // A null request counts as no flags and the ANSI code page.
  const bool crlf = request && (request->flags & GTL_USECRLF);
  // The number of line breaks, one fewer than the lines.
  const std::size_t breaks = text.LineCount() - 1;
  if (request && request->codepage == 1200) {  // UTF-16: one unit per character here
    const std::size_t units = text.Length() + (crlf ? breaks : 0);
    return ToLong((request->flags & GTL_NUMBYTES) ? units * 2 : units);
  }
  if (request && (request->flags & GTL_NUMBYTES)) {
    // Without GTL_USECRLF each break counts as one byte, so one byte per break comes off the CR LF
    // byte count.
    return ToLong(crlf ? text.CrlfBytes() : text.CrlfBytes() - breaks);
  }
  // For example, three lines asked for in UTF-16 with GTL_USECRLF and GTL_NUMBYTES give (Length()
  // + 2) * 2 on the branch above; here there is no doubling.
  return ToLong(text.Length() + (crlf ? breaks : 0));
}

// `cb` is the buffer size in bytes. The text is the selection or everything; without GT_USECRLF
// each line break becomes a lone CR. Returns the characters or bytes copied, not counting the
// zero.
LRESULT TTextPane::GetTextEx(const GETTEXTEX* request, char* buffer) const {
  if (!request || !buffer || request->cb == 0) return 0;
  std::string text = (request->flags & GT_SELECTION) ? SelectedText() : Text();
  if (!(request->flags & GT_USECRLF)) text = WithoutLineFeeds(text);
  if (request->codepage == 1200) {
    const std::size_t units = request->cb / sizeof(wchar_t);
    if (units == 0) return 0;
    auto* wide = reinterpret_cast<wchar_t*>(buffer);
    std::wstring converted(text.size() + 1, L'\0');
    const int got = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        converted.data(), static_cast<int>(converted.size()));
    // A failed conversion gives 0 and an empty result. `units - 1` leaves room for the zero: a
    // `cb` of 10 holds at most 4 characters.
    const std::size_t count = std::min<std::size_t>(got > 0 ? got : 0, units - 1);
    std::memcpy(wide, converted.data(), count * sizeof(wchar_t));
    wide[count] = L'\0';
    return static_cast<LRESULT>(count);
  }
  return CopyOut(text, request->cb, buffer);
}

void TTextPane::GetSelection(LONG& start, LONG& end) const {
  start = ToLong(editor_.SelectionStart());
  end = ToLong(editor_.SelectionEnd());
}

void TTextPane::SetSelection(LONG start, LONG end) { SetSelectionFromMessage(start, end); }

// A start of -1 drops the selection and keeps the caret. Any other negative start, or a negative
// end, means the end of the text, so (0, -1) selects everything.
void TTextPane::SetSelectionFromMessage(LONG start, LONG end) {
  const std::size_t length = editor_.Text().Length();
  if (start == -1) {  // deselect, the caret stays
    editor_.Select(editor_.Caret(), editor_.Caret());
  } else {
    const std::size_t anchor = start < 0 ? length : static_cast<std::size_t>(start);
    // `start` becomes the anchor and `end` the caret, which keeps the direction of the selection.
    const std::size_t caret = end < 0 ? length : static_cast<std::size_t>(end);
    editor_.Select(anchor, caret);
  }
  ScrollCaretIntoView();
  InvalidateRect(handle_, nullptr, FALSE);
}

LRESULT TTextPane::ExSetSel(const CHARRANGE* range) {
  if (!range) return 0;
  SetSelectionFromMessage(range->cpMin, range->cpMax);
  // Returns the end as it was placed, after negative values have become the text's length.
  return ToLong(editor_.SelectionEnd());
}

LRESULT TTextPane::LineIndex(WPARAM wparam) const {
  const LONG line = static_cast<LONG>(wparam);
  const pane::PaneText& text = editor_.Text();
  // A negative line means the caret's line; a line past the last one gives -1.
  const std::size_t wanted = line < 0 ? text.LineFromChar(editor_.Caret()) : line;
  if (wanted >= text.LineCount()) return -1;
  return ToLong(text.LineStart(wanted));
}

void TTextPane::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  const LONG style = GetWindowLongA(handle_, GWL_STYLE);
  // The style bit is kept in step with `read_only_` so that anyone reading the window's style sees
  // the same state.
  SetWindowLongA(handle_, GWL_STYLE, read_only ? (style | ES_READONLY) : (style & ~ES_READONLY));
}

void TTextPane::SelectAll() { SetSelectionFromMessage(0, -1); }

LONG TTextPane::FindForward(const std::string& text, LONG start, LONG* end) const {
  std::size_t match_end = 0;
  // A negative start searches from 0; `end`, when given, receives the end of the match.
  const std::size_t found = editor_.Text().Find(text, start < 0 ? 0 : start, &match_end);
  if (found == pane::kNoPosition) return -1;
  if (end) *end = ToLong(match_end);
  return ToLong(found);
}

// Returns whether SetClipboardText succeeded.
bool TTextPane::Copy() { return SetClipboardText(handle_, SelectedText()); }

void TTextPane::Cut() {
  if (read_only_ || !editor_.HasSelection()) return;
  // The text goes only when it reached the clipboard.
  if (Copy()) ClearSelection();
}

void TTextPane::ClearSelection() {
  const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
  editor_.ReplaceSelection({});
  AfterEdit(from);
}

void TTextPane::Paste() {
  std::string text;
  // If the clipboard cannot be read, the text is left unchanged.
  if (!GetClipboardText(handle_, text)) return;
  const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
  editor_.ReplaceSelection(text);
  AfterEdit(from);
}

bool TTextPane::UndoStep(bool redo) {
  if (read_only_) return false;
  const bool done = redo ? editor_.Redo() : editor_.Undo();
  if (done) {
    // The width is rebuilt from every line because the step may have removed the widest one, and
    // `max_columns_` otherwise only grows.
    max_columns_ = 0;
    for (std::size_t line = 0; line < editor_.Text().LineCount(); ++line) WidenTo(line);
    AfterEdit(editor_.Text().LineFromChar(editor_.Caret()));
  }
  return done;
}

// Calls nest through `update_depth_`, and the undo group is sealed at both ends of a batch.
void TTextPane::BeginUpdate() {
  ++update_depth_;
  editor_.SealUndoGroup();
}

void TTextPane::EndUpdate() {
  // The depth never goes below zero, and Refresh runs even while an outer update is still open.
  if (update_depth_ > 0) --update_depth_;
  editor_.SealUndoGroup();
  Refresh();
}

void TTextPane::Clear() {
  editor_.Clear();
  max_columns_ = 0;
  first_line_ = first_column_ = 0;
  Refresh();
}

void TTextPane::AppendLine(std::string_view line) {
  editor_.AppendLine(line);
  // The width only grows here. The scroll bars are marked stale rather than recomputed for each
  // appended line.
  max_columns_ = std::max(max_columns_, pane::LineColumns(line));
  scroll_bars_stale_ = true;
  // Painting waits for the message loop; a run without ViewStopFlg repaints once it ends.
  if (update_depth_ == 0) InvalidateRect(handle_, nullptr, FALSE);
}

// The earlier selection is lost: everything is copied, then the caret goes to the start with
// nothing selected. A failed copy is ignored.
void TTextPane::CopyAllToClipboard() {
  editor_.SelectAll();
  Copy();
  editor_.Select(0, 0);
  Refresh();
}
