/*
 * Implements a text pane as a window class of its own: Create registers the class once, makes a
 * font scaled to the parent's density and creates the child window. Messages go from WindowMessage
 * through HandleMessage, and the standard edit and rich edit messages are answered in EditMessage
 * from the text and selection that editor_ holds. Each edit first notes the line where the edit
 * begins, lets editor_ change the text, and then passes that line to AfterEdit. Replacing the
 * whole text, or an undo or redo, rebuilds max_columns_ by widening line by line. Appended listing
 * lines only grow the width, mark the scroll bars stale and invalidate while no update is open.
 */
#include "app/pane/text_pane_win.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/clipboard_win.h"
#include "base/win/dpi_win.h"
#include "base/win/window_object_win.h"

namespace {

// Positions in messages are LONG or 16-bit halves; the store counts in size_t.
LONG ToLong(std::size_t pos) { return static_cast<LONG>(std::min<std::size_t>(pos, 0x7FFFFFFF)); }

// Copies `text` into a caller's buffer of `size` bytes with a closing zero, never cutting a
// double-byte character in two. Returns the bytes copied.
LRESULT CopyOut(const std::string& text, std::size_t size, char* buffer) {
  // A null buffer or zero size copies nothing; the test also keeps size - 1 from wrapping below
  // zero.
  if (!buffer || size == 0) return 0;
  std::size_t count = 0;
  // Whole characters are taken while one byte is still left for the zero. With size 4 and the text
  // "a", a two-byte character, "b": count goes 1, then 3, and 3 + 1 > 3 stops the loop, so 3 bytes
  // are copied.
  while (count < text.size()) {
    const std::size_t length = pane::CharLengthInLine(text, count);
    if (count + length > size - 1) break;
    count += length;
  }
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<LRESULT>(count);
}

// Turns each CR LF pair into a lone CR and each bare LF into CR: "a\r\nb\nc" becomes "a\rb\rc".
std::string WithoutLineFeeds(const std::string& crlf_text) {
  std::string text;
  text.reserve(crlf_text.size());
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    // The CR of a pair is dropped here; its LF becomes the CR on the next pass.
    if (crlf_text[i] == '\r' && i + 1 < crlf_text.size() && crlf_text[i + 1] == '\n') continue;
    text.push_back(crlf_text[i] == '\n' ? '\r' : crlf_text[i]);
  }
  return text;
}

}  // namespace

namespace {

// "ＭＳ ゴシック", 12 pixels high at 96 DPI.
HFONT MakePaneFont(int dots_per_inch) {
  // The negative height asks for the character height rather than the cell height, 12 pixels
  // scaled from 96 DPI to the given density.
  return CreateFontA(-dpi::Scale(12, dots_per_inch), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック");
}

}  // namespace

void TTextPane::ApplyDpi(int dots_per_inch) {
  // Nothing changes for the same density or before the window exists; Create sets dpi_ itself.
  if (dots_per_inch == dpi_ || !handle_) return;
  dpi_ = dots_per_inch;
  // The new font is made first, so on failure the old font and its measures stay in use.
  ScopedGdiObject font(MakePaneFont(dpi_));
  if (!font) return;
  font_ = std::move(font);
  // Line height, column width, caret and scroll steps all follow from the font's measures.
  MeasureFont();
  // The existing caret was made with the old measures; it is destroyed and has_caret_ cleared
  // before PlaceCaret runs.
  if (has_caret_) {
    DestroyCaret();
    has_caret_ = false;
  }
  // Line height and column width changed, so the scroll ranges must be worked out again.
  scroll_bars_stale_ = true;
  PlaceCaret();
  Refresh();
}

TTextPane::~TTextPane() {
  // The window belongs to the parent and goes with it; the font must outlive the window.
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TTextPane::Create(HWND parent, int control_id) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  // The class is registered once per module; later panes find it here and reuse it.
  if (!GetClassInfoExA(instance, kClassName, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc =
        &ObjectWindowProc<TTextPane, &TTextPane::WindowMessage, &TTextPane::WindowMessageFailed>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc))
      throw std::runtime_error("the text pane class could not be registered");
  }
  // The density is read before the font is made, so the first font already matches the parent's
  // screen.
  dpi_ = WindowDpi(parent);
  font_.reset(MakePaneFont(dpi_));
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                      ES_NOHIDESEL | ES_WANTRETURN | ES_DISABLENOSCROLL | ES_READONLY;
  // The window starts with zero size; the parent sizes it. `this` goes as the creation parameter,
  // and handle_ is already set from WM_NCCREATE when the call returns, so `created` is only
  // checked.
  HWND created =
      CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance, this);
  if (!created) throw std::runtime_error("the text pane could not be created");
  // Measuring needs the font and the window, so it comes after both exist.
  MeasureFont();
  UpdateScrollBars();
}

LRESULT TTextPane::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Taking the handle from WM_NCCREATE lets handlers run during creation use handle_.
  if (message == WM_NCCREATE) handle_ = hwnd;
  if (message == WM_NCDESTROY) {
    // Clearing handle_ here keeps the destructor from destroying a window that is already gone.
    handle_ = nullptr;
    return DefWindowProcA(hwnd, message, wparam, lparam);
  }
  return HandleMessage(message, wparam, lparam);
}

// No exception may cross back into the system's dispatcher (out of memory on a huge paste,
// say): the edit is refused and the text stays as it was.
void TTextPane::WindowMessageFailed() { MessageBeep(MB_ICONERROR); }

// clang-format off
LRESULT TTextPane::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Returning 1 tells the system the background is done; skipping the erase avoids flicker
    // before Paint.
    case WM_ERASEBKGND: return 1;  // Paint covers every pixel
    // Scrolling to the current position again lets the new client size take effect.
    case WM_SIZE: ScrollTo(first_line_, first_column_); return 0;
    case WM_SETFOCUS: PlaceCaret(); return 0;
    // The caret exists only while the pane has focus; it is made again on WM_SETFOCUS.
    case WM_KILLFOCUS: DestroyCaret(); has_caret_ = false; return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_VSCROLL: VScroll(LOWORD(wparam)); return 0;
    case WM_HSCROLL: HScroll(LOWORD(wparam)); return 0;
    case WM_MOUSEWHEEL: MouseWheel(static_cast<short>(HIWORD(wparam))); return 0;
    case WM_MOUSEHWHEEL: MouseHWheel(static_cast<short>(HIWORD(wparam))); return 0;
    case WM_LBUTTONDOWN: LButtonDown(lparam, false); return 0;
    case WM_LBUTTONDBLCLK: LButtonDown(lparam, true); return 0;
    case WM_MOUSEMOVE: MouseMove(lparam); return 0;
    case WM_LBUTTONUP: LButtonUp(); return 0;
    case WM_CAPTURECHANGED: LButtonUp(); return 0;
    case WM_TIMER: AutoScrollTick(); return 0;
    // Keys that KeyDown does not take fall through to DefWindowProcA.
    case WM_KEYDOWN: if (KeyDown(wparam)) return 0; break;
    case WM_CHAR: Char(static_cast<unsigned char>(wparam)); return 0;
    case WM_IME_CHAR: ImeChar(wparam); return 0;
    // Both IME cases break so that default processing still runs.
    case WM_IME_STARTCOMPOSITION: ImeStartComposition(); break;  // the system draws it
    case WM_IME_ENDCOMPOSITION: composing_ = false; break;
    case WM_CONTEXTMENU: return ContextMenu(lparam);
    case WM_SETFONT: return 0;  // the pane keeps its own font
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_.get());
    default: {
      LRESULT result = 0;
      // Messages that are not edit messages either go on to DefWindowProcA.
      if (EditMessage(message, wparam, lparam, result)) return result;
    }
  }
  return DefWindowProcA(handle_, message, wparam, lparam);
}

bool TTextPane::EditMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  // lparam is read as a text pointer for every message, but only the text messages use it.
  char* const text = reinterpret_cast<char*>(lparam);
  const pane::PaneText& store = editor_.Text();
  switch (message) {
    case WM_GETTEXT: result = GetText(wparam, text); return true;
    case WM_GETTEXTLENGTH: result = ToLong(store.CrlfBytes()); return true;
    // A null text is taken as the empty text.
    case WM_SETTEXT: SetText(text ? text : ""); result = TRUE; return true;
    case EM_GETSEL: result = GetSel(reinterpret_cast<DWORD*>(wparam), reinterpret_cast<DWORD*>(lparam)); return true;
    case EM_SETSEL: SetSelection(static_cast<LONG>(wparam), static_cast<LONG>(lparam)); return true;
    // A null range is ignored; the result stays 0.
    case EM_EXGETSEL: if (auto* range = reinterpret_cast<CHARRANGE*>(lparam)) GetSelection(range->cpMin, range->cpMax); return true;
    case EM_EXSETSEL: result = ExSetSel(reinterpret_cast<const CHARRANGE*>(lparam)); return true;
    case EM_REPLACESEL: ReplaceSelection(text ? text : ""); return true;
    case EM_SETREADONLY: SetReadOnly(wparam != 0); result = TRUE; return true;
    case EM_GETLINECOUNT: result = ToLong(store.LineCount()); return true;
    case EM_LINEINDEX: result = LineIndex(wparam); return true;
    case EM_LINEFROMCHAR: result = ToLong(store.LineFromChar(CharOrSelectionStart(wparam))); return true;
    case EM_EXLINEFROMCHAR: result = ToLong(store.LineFromChar(static_cast<std::size_t>(lparam))); return true;
    case EM_LINELENGTH: result = LineLength(wparam); return true;
    case EM_GETFIRSTVISIBLELINE: result = ToLong(first_line_); return true;
    case EM_POSFROMCHAR: { const POINT at = PointOfPosition(static_cast<std::size_t>(wparam)); result = MAKELONG(at.x, at.y); return true; }
    case EM_SCROLLCARET: ScrollCaretIntoView(); return true;
    case EM_GETTEXTLENGTHEX: result = GetTextLengthEx(reinterpret_cast<const GETTEXTLENGTHEX*>(wparam)); return true;
    case EM_GETTEXTEX: result = GetTextEx(reinterpret_cast<const GETTEXTEX*>(wparam), text); return true;
    case EM_CANUNDO: result = editor_.CanUndo(); return true;
    case EM_CANREDO: result = editor_.CanRedo(); return true;
    case EM_UNDO: case WM_UNDO: result = UndoStep(false); return true;
    case EM_REDO: result = UndoStep(true); return true;
    case EM_EMPTYUNDOBUFFER: editor_.ForgetHistory(); return true;
    case WM_COPY: Copy(); return true;
    case WM_CUT: Cut(); return true;
    // Paste and clear honour read-only here; Cut checks it itself, and copying is always allowed.
    case WM_PASTE: if (!read_only_) Paste(); return true;
    case WM_CLEAR: if (!read_only_) ClearSelection(); return true;
  }
  return false;
}
// clang-format on

std::size_t TTextPane::CharOrSelectionStart(WPARAM wparam) const {
  // The cast makes a WPARAM of -1 negative; any negative value means the selection's start.
  const LONG pos = static_cast<LONG>(wparam);
  return pos < 0 ? editor_.SelectionStart() : static_cast<std::size_t>(pos);
}

LRESULT TTextPane::LineLength(WPARAM wparam) const {
  const pane::PaneText& text = editor_.Text();
  const LONG pos = static_cast<LONG>(wparam);
  // For a position, the length of the line that holds it.
  if (pos >= 0) return ToLong(text.LineLength(text.LineFromChar(static_cast<std::size_t>(pos))));
  // -1: the characters left unselected on the lines the selection touches.
  const std::size_t start = editor_.SelectionStart(), end = editor_.SelectionEnd();
  const std::size_t last = text.LineFromChar(end);
  // Example: lines "abcde" (start 0) and "fghi" (start 6), selection 3 to 8: before is 3, after is
  // 6 + 4 - 8 = 2, result 5.
  const std::size_t before = start - text.LineStart(text.LineFromChar(start));
  const std::size_t after = text.LineStart(last) + text.LineLength(last) - end;
  return ToLong(before + after);
}

LRESULT TTextPane::GetSel(DWORD* start_out, DWORD* end_out) const {
  LONG start = 0, end = 0;
  GetSelection(start, end);
  if (start_out) *start_out = static_cast<DWORD>(start);
  if (end_out) *end_out = static_cast<DWORD>(end);
  // Positions that do not fit the result's two halves make it -1; the pointers have them.
  if (start > 0xFFFF || end > 0xFFFF) return -1;
  return MAKELRESULT(start, end);
}

void TTextPane::SetText(const char* text) {
  editor_.SetText(text);
  max_columns_ = 0;
  // The widest line is found again by widening to each line in turn, which costs a pass over the
  // whole text.
  for (std::size_t line = 0; line < editor_.Text().LineCount(); ++line) WidenTo(line);
  first_line_ = first_column_ = 0;
  AfterEdit(0);
}

void TTextPane::ReplaceSelection(const char* text) {
  // The line is taken before the edit, while the selection's start still lies on it.
  const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
  editor_.ReplaceSelection(text);
  AfterEdit(from);
}

LRESULT TTextPane::GetText(WPARAM size, char* buffer) const {
  return CopyOut(editor_.Text().Text(), size, buffer);
}

LRESULT TTextPane::GetTextLengthEx(const GETTEXTLENGTHEX* request) const {
  const pane::PaneText& text = editor_.Text();
  // Without a request the count is of characters, with no CR LF.
  const bool crlf = request && (request->flags & GTL_USECRLF);
  // Each line break counts as one character; with CR LF it adds one more.
  const std::size_t breaks = text.LineCount() - 1;
  // Example: 10 characters on 3 lines with GTL_USECRLF and GTL_NUMBYTES gives (10 + 2) * 2 = 24.
  if (request && request->codepage == 1200) {  // UTF-16: one unit per character here
    const std::size_t units = text.Length() + (crlf ? breaks : 0);
    return ToLong((request->flags & GTL_NUMBYTES) ? units * 2 : units);
  }
  if (request && (request->flags & GTL_NUMBYTES)) {
    // CrlfBytes counts two bytes per break, so one per break comes off without CR LF.
    return ToLong(crlf ? text.CrlfBytes() : text.CrlfBytes() - breaks);
  }
  return ToLong(text.Length() + (crlf ? breaks : 0));
}

LRESULT TTextPane::GetTextEx(const GETTEXTEX* request, char* buffer) const {
  if (!request || !buffer || request->cb == 0) return 0;
  std::string text = (request->flags & GT_SELECTION) ? SelectedText() : Text();
  // Text() yields CR LF; without GT_USECRLF each pair becomes a lone CR.
  if (!(request->flags & GT_USECRLF)) text = WithoutLineFeeds(text);
  if (request->codepage == 1200) {
    // cb counts bytes; one unit of the buffer is kept for the closing zero.
    const std::size_t units = request->cb / sizeof(wchar_t);
    if (units == 0) return 0;
    auto* wide = reinterpret_cast<wchar_t*>(buffer);
    // Converting from the ANSI code page yields no more UTF-16 units than there are bytes, so size
    // + 1 is enough.
    std::wstring converted(text.size() + 1, L'\0');
    const int got = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        converted.data(), static_cast<int>(converted.size()));
    // A failed conversion (got 0) gives an empty string; longer text is cut to units - 1.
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

void TTextPane::SetSelection(LONG start, LONG end) {
  const std::size_t length = editor_.Text().Length();
  if (start == -1) {  // deselect, the caret stays
    editor_.Select(editor_.Caret(), editor_.Caret());
  } else {
    // Any other negative start or end stands for the end of the text; the anchor may lie after the
    // caret.
    const std::size_t anchor = start < 0 ? length : static_cast<std::size_t>(start);
    const std::size_t caret = end < 0 ? length : static_cast<std::size_t>(end);
    editor_.Select(anchor, caret);
  }
  ScrollCaretIntoView();
  Invalidate();
}

LRESULT TTextPane::ExSetSel(const CHARRANGE* range) {
  if (!range) return 0;
  SetSelection(range->cpMin, range->cpMax);
  return ToLong(editor_.SelectionEnd());
}

LRESULT TTextPane::LineIndex(WPARAM wparam) const {
  const LONG line = static_cast<LONG>(wparam);
  const pane::PaneText& text = editor_.Text();
  // A negative line means the caret's line; a line past the last gives -1.
  const std::size_t wanted = line < 0 ? text.LineFromChar(editor_.Caret()) : line;
  if (wanted >= text.LineCount()) return -1;
  return ToLong(text.LineStart(wanted));
}

void TTextPane::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  const LONG style = GetWindowLongA(handle_, GWL_STYLE);
  // The style bit follows read_only_, so anyone reading the window style sees the state.
  SetWindowLongA(handle_, GWL_STYLE, read_only ? (style | ES_READONLY) : (style & ~ES_READONLY));
}

void TTextPane::SelectAll() { SetSelection(0, -1); }

LONG TTextPane::FindForward(const std::string& text, LONG start, LONG* end) const {
  std::size_t match_end = 0;
  // A negative start searches from the beginning.
  const std::size_t found = editor_.Text().Find(text, start < 0 ? 0 : start, &match_end);
  if (found == pane::kNoPosition) return -1;
  if (end) *end = ToLong(match_end);
  return ToLong(found);
}

bool TTextPane::Copy() { return SetClipboardText(handle_, SelectedText()); }

void TTextPane::Cut() {
  // Nothing is cut when read-only or when there is no selection.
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
  // When the clipboard gives no text, the pane's text stays as it was.
  if (!GetClipboardText(handle_, text)) return;
  const std::size_t from = editor_.Text().LineFromChar(editor_.SelectionStart());
  editor_.ReplaceSelection(text);
  AfterEdit(from);
}

bool TTextPane::UndoStep(bool redo) {
  // Read-only refuses undo and redo, so EM_UNDO and EM_REDO answer 0.
  if (read_only_) return false;
  const bool done = redo ? editor_.Redo() : editor_.Undo();
  if (done) {
    // An undo step can change any line, so the widest line is found again from scratch.
    max_columns_ = 0;
    for (std::size_t line = 0; line < editor_.Text().LineCount(); ++line) WidenTo(line);
    AfterEdit(editor_.Text().LineFromChar(editor_.Caret()));
  }
  return done;
}

void TTextPane::BeginUpdate() {
  // update_depth_ counts nested updates; the undo group is sealed when an update opens and again
  // when it ends.
  ++update_depth_;
  editor_.SealUndoGroup();
}

void TTextPane::EndUpdate() {
  // An unmatched EndUpdate leaves the depth at zero rather than going negative.
  if (update_depth_ > 0) --update_depth_;
  editor_.SealUndoGroup();
  // The pane is refreshed at every EndUpdate, even a nested one.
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
  // Only the new line is measured; the width can grow here but never shrink.
  max_columns_ = std::max(max_columns_, pane::LineColumns(line));
  scroll_bars_stale_ = true;
  // Painting waits for the message loop; a run without ViewStopFlg repaints once it ends.
  if (update_depth_ == 0) Invalidate();
}

void TTextPane::CopyAllToClipboard() {
  // The selection is not restored afterwards: it ends at position 0, whatever it was before, and a
  // failed copy goes unreported.
  editor_.SelectAll();
  Copy();
  editor_.Select(0, 0);
  Refresh();
}
