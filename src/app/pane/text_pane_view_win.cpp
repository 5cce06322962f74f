// The pane's picture: the visible lines, the selection, the caret and the scroll bars.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/pane/text_pane_win.h"
#include "base/dpi_scale.h"

namespace {

// A memory device context the size of the pane, so a repaint never flickers.
class BufferDc {
 public:
  // The bitmap is at least 1 by 1 because the client area can be empty.
  BufferDc(HDC target, int width, int height)
      : dc_(CreateCompatibleDC(target)),
        bitmap_(CreateCompatibleBitmap(target, std::max(width, 1), std::max(height, 1))) {
    // The bitmap is selected only when both objects exist; old_ then marks the buffer as usable.
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_.get());
  }
  ~BufferDc() {
    // The original bitmap is put back before the DC is deleted; bitmap_ is destroyed only after
    // this body has run.
    if (old_) SelectObject(dc_, old_);
    if (dc_) DeleteDC(dc_);
  }
  BufferDc(const BufferDc&) = delete;
  BufferDc& operator=(const BufferDc&) = delete;
  // Returns null when the setup failed, and Paint then draws straight to the window DC.
  HDC get() const { return old_ ? dc_ : nullptr; }

 private:
  HDC dc_;
  ScopedGdiObject bitmap_;
  HGDIOBJ old_ = nullptr;
};

wchar_t WideChar(std::string_view bytes) {
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  // ASCII maps directly, and a tab becomes a space whose width comes from its advance. Other bytes
  // are converted through the ANSI code page, and '?' stays if the conversion writes nothing. The
  // bytes must not be empty.
  if (bytes.size() == 1 && first < 0x80) return first == '\t' ? L' ' : static_cast<wchar_t>(first);
  wchar_t wide = L'?';
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide, 1);
  return wide;
}

}  // namespace

// The cell width is the extent of "M" and the line height is the font's height plus its external
// leading. Both are kept at 1 or more because they divide pixel sizes in VisibleLines, PaintLine
// and PositionFromPoint.
void TTextPane::MeasureFont() {
  HDC dc = GetDC(handle_);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, font_.get());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE half{};
  GetTextExtentPoint32A(dc, "M", 1, &half);
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  cell_width_ = std::max<int>(half.cx, 1);
  line_height_ = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, 1);
}

int TTextPane::VisibleLines() const {
  RECT client{};
  GetClientRect(handle_, &client);
  // Only whole lines count, and the result is at least 1, so paging and scrolling always move.
  return std::max<int>(client.bottom / line_height_, 1);
}

int TTextPane::VisibleColumns() const {
  RECT client{};
  GetClientRect(handle_, &client);
  return std::max<int>(client.right / cell_width_, 1);
}

// invalid_ merges repeated requests into one InvalidateRect until Paint clears it; nothing is
// erased because Paint fills the whole client area.
void TTextPane::Invalidate() {
  if (invalid_) return;
  InvalidateRect(handle_, nullptr, FALSE);
  invalid_ = true;
}

void TTextPane::Paint() {
  // While updates are held (a drop with ViewStopFlg) the bars wait for EndUpdate: the window
  // repaints its children with every progress step of a long drop, and under Wine the bars
  // are the dear part of a repaint.
  if (scroll_bars_stale_ && update_depth_ == 0) UpdateScrollBars();
  // The flag is cleared before drawing, so any change made from here on queues a fresh repaint.
  invalid_ = false;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(handle_, &paint);
  if (!dc) return;
  RECT client{};
  GetClientRect(handle_, &client);
  BufferDc buffer(dc, client.right, client.bottom);
  HDC target = buffer.get() ? buffer.get() : dc;
  FillRect(target, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old_font = SelectObject(target, font_.get());
  const std::size_t lines = editor_.Text().LineCount();
  // Lines are drawn from first_line_ downwards until the text or the client height runs out.
  for (std::size_t line = first_line_, y = 0; line < lines && static_cast<LONG>(y) < client.bottom;
       ++line, y += line_height_) {
    PaintLine(target, line, static_cast<int>(y), client);
  }
  SelectObject(target, old_font);
  if (target != dc) BitBlt(dc, 0, 0, client.right, client.bottom, target, 0, 0, SRCCOPY);
  EndPaint(handle_, &paint);
}

void TTextPane::PaintLine(HDC dc, std::size_t line, int y, const RECT& client) {
  const pane::PaneText& text = editor_.Text();
  const std::string_view bytes = text.Line(line);
  const std::size_t selection_start = editor_.SelectionStart();
  const std::size_t selection_end = editor_.SelectionEnd();
  // Walking goes a couple of columns past the right edge so that a character cut by the edge is
  // still drawn and clipped.
  const std::size_t last_column =
      first_column_ + static_cast<std::size_t>(client.right / cell_width_) + 2;

  // The visible characters, each with its advance and whether it is selected.
  std::wstring chars;
  std::vector<INT> advances;
  std::vector<bool> selected;
  int x = 0;
  std::size_t pos = text.LineStart(line), column = 0, byte = 0;
  for (; byte < bytes.size() && column < last_column; ++pos) {
    const std::size_t length = pane::CharLengthInLine(bytes, byte);
    // A tab runs to the next multiple of kTabColumns, so its width depends on its column. Any
    // other character is as many columns as it has bytes, which makes a double-byte character two
    // cells wide.
    const std::size_t width =
        bytes[byte] == '\t' ? pane::kTabColumns - column % pane::kTabColumns : length;
    // A character is drawn if any part of it lies right of first_column_. One that starts left of
    // the view gets a negative x and is clipped.
    if (column + width > first_column_) {
      if (chars.empty()) {
        x = (static_cast<int>(column) - static_cast<int>(first_column_)) * cell_width_;
      }
      chars.push_back(WideChar(bytes.substr(byte, length)));
      advances.push_back(static_cast<INT>(width) * cell_width_);
      // Selection is tested by character position, half-open like the editor's range.
      selected.push_back(pos >= selection_start && pos < selection_end);
    }
    column += width;
    byte += length;
  }
  // A selected line break shows as one selected cell after the line.
  if (byte >= bytes.size() && pos >= selection_start && pos < selection_end &&
      line + 1 < text.LineCount() && column >= first_column_ && column < last_column) {
    if (chars.empty()) x = static_cast<int>(column - first_column_) * cell_width_;
    chars.push_back(L' ');
    advances.push_back(cell_width_);
    selected.push_back(true);
  }

  // Characters with the same selection state are grouped into runs, and each run is one
  // ExtTextOutW call. The advances keep every character on its cell grid whatever the font's own
  // widths.
  for (std::size_t run = 0; run < chars.size();) {
    std::size_t end = run;
    int width = 0;
    while (end < chars.size() && selected[end] == selected[run]) width += advances[end++];
    const bool highlight = selected[run];
    SetBkColor(dc, GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // ETO_OPAQUE fills the cell with the background colour, which paints the selection highlight.
    RECT cell{x, y, x + width, y + line_height_};
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cell, chars.data() + run,
                static_cast<UINT>(end - run), advances.data() + run);
    x += width;
    run = end;
  }
}

void TTextPane::UpdateScrollBars() {
  scroll_bars_stale_ = false;
  // Values are capped to fit SCROLLINFO's int fields.
  const auto capped = [](std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, 0x7FFFFFFE));
  };
  // The vertical range is 0 to the last line with a page of visible lines; the horizontal range
  // runs to the widest line seen.
  ShowBar(SB_VERT,
          {capped(editor_.Text().LineCount() - 1), static_cast<UINT>(VisibleLines()),
           capped(first_line_)},
          vertical_bar_);
  ShowBar(SB_HORZ,
          {capped(max_columns_), static_cast<UINT>(VisibleColumns()), capped(first_column_)},
          horizontal_bar_);
}

void TTextPane::ShowBar(int bar, const BarState& wanted, BarState& shown) {
  // SetScrollInfo is skipped when nothing changed. SIF_DISABLENOSCROLL keeps a bar shown but
  // disabled instead of hiding it, so the client size does not change.
  if (wanted == shown) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMax = wanted.max;
  info.nPage = wanted.page;
  info.nPos = wanted.pos;
  SetScrollInfo(handle_, bar, &info, TRUE);
  shown = wanted;
}

void TTextPane::Refresh() {
  if (update_depth_ > 0) return;
  // Scrolling to the current place clamps it again after the text has changed.
  ScrollTo(first_line_, first_column_);
  Invalidate();
}

void TTextPane::ScrollTo(long long first_line, long long first_column) {
  const long long lines = static_cast<long long>(editor_.Text().LineCount());
  const long long columns = static_cast<long long>(max_columns_) + 1;
  // For example, with 100 lines and 30 visible, first_line_ is at most 70. Columns allow one past
  // the widest line so that a caret after it can be shown.
  first_line = std::clamp<long long>(first_line, 0, std::max<long long>(lines - VisibleLines(), 0));
  first_column =
      std::clamp<long long>(first_column, 0, std::max<long long>(columns - VisibleColumns(), 0));
  if (static_cast<std::size_t>(first_line) != first_line_ ||
      static_cast<std::size_t>(first_column) != first_column_) {
    first_line_ = static_cast<std::size_t>(first_line);
    first_column_ = static_cast<std::size_t>(first_column);
    // The pane is invalidated only when the view moved, but the bars and caret are always brought
    // up to date.
    Invalidate();
  }
  UpdateScrollBars();
  PlaceCaret();
}

void TTextPane::ScrollCaretIntoView() {
  const pane::Location at = editor_.Text().Locate(editor_.Caret());
  const long long column =
      static_cast<long long>(pane::ColumnOf(editor_.Text().Line(at.line), at.byte));
  long long line = static_cast<long long>(first_line_),
            first = static_cast<long long>(first_column_);
  const long long visible_lines = VisibleLines(), visible_columns = VisibleColumns();
  const long long caret_line = static_cast<long long>(at.line);
  if (caret_line < line) line = caret_line;
  // Vertical scrolling moves just enough to bring the caret's line into view.
  if (caret_line >= line + visible_lines) line = caret_line - visible_lines + 1;
  // Sideways the view jumps a quarter of its width, so typing does not scroll every key.
  if (column < first) first = std::max<long long>(column - visible_columns / 4, 0);
  // For example, with 80 visible columns, first 0 and the caret at column 100, first becomes 100 -
  // 80 + 20 + 1 = 41.
  if (column >= first + visible_columns) first = column - visible_columns + visible_columns / 4 + 1;
  ScrollTo(line, first);
}

POINT TTextPane::PointOfPosition(std::size_t pos) const {
  const pane::Location at = editor_.Text().Locate(pos);
  const long long column =
      static_cast<long long>(pane::ColumnOf(editor_.Text().Line(at.line), at.byte));
  // The column comes from ColumnOf on the line's bytes, so the point can be negative or outside
  // the client area.
  return POINT{
      static_cast<LONG>((column - static_cast<long long>(first_column_)) * cell_width_),
      static_cast<LONG>((static_cast<long long>(at.line) - static_cast<long long>(first_line_)) *
                        line_height_)};
}

std::size_t TTextPane::PositionFromPoint(POINT point) const {
  // This is floor division, so a y just above the pane gives row -1 rather than 0; with a line
  // height of h, y = -h - 1 gives -1 - h / h = -2.
  const long long row = point.y >= 0 ? point.y / line_height_ : -1 - (-point.y - 1) / line_height_;
  const long long last = static_cast<long long>(editor_.Text().LineCount()) - 1;
  // Rows above or below the text clamp to the first or last line, so a drag past the text still
  // selects.
  const std::size_t line = static_cast<std::size_t>(
      std::clamp<long long>(static_cast<long long>(first_line_) + row, 0, last));
  // x is measured from the start of the line in pixels, adding the columns scrolled away.
  const long long x =
      static_cast<long long>(point.x) + static_cast<long long>(first_column_) * cell_width_;
  const std::string_view bytes = editor_.Text().Line(line);
  return editor_.Text().PositionOf(
      {line, pane::ByteAtX(bytes, std::max<long long>(x, 0), cell_width_)});
}

void TTextPane::PlaceCaret() {
  // The caret exists only while the pane has focus. It is created once, with a width scaled by dpi
  // and at least 1 pixel, and the IME window follows it.
  if (!handle_ || GetFocus() != handle_) return;
  if (!has_caret_) {
    CreateCaret(handle_, nullptr, std::max(dpi::Scale(1, dpi_), 1), line_height_);
    has_caret_ = true;
    ShowCaret(handle_);
  }
  const POINT at = PointOfPosition(editor_.Caret());
  SetCaretPos(at.x, at.y);
  PlaceComposition();
}

void TTextPane::WidenTo(std::size_t line) {
  // The width only grows here, so max_columns_ never shrinks when a line gets shorter.
  max_columns_ = std::max(max_columns_, pane::LineColumns(editor_.Text().Line(line)));
}

namespace {
// Where the user holds a scroll bar's thumb: the 32-bit position, not the message's 16 bits.
int TrackPosition(HWND window, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_TRACKPOS;
  GetScrollInfo(window, bar, &info);
  return info.nTrackPos;
}
}  // namespace

void TTextPane::VScroll(WORD request) {
  long long line = static_cast<long long>(first_line_);
  const long long page = VisibleLines();
  switch (request) {
    case SB_LINEUP:
      --line;
      break;
    case SB_LINEDOWN:
      ++line;
      break;
    case SB_PAGEUP:
      line -= page;
      break;
    case SB_PAGEDOWN:
      line += page;
      break;
    case SB_TOP:
      line = 0;
      break;
    case SB_BOTTOM:
      // Line counts past the end are left for ScrollTo to clamp, so SB_BOTTOM lands on the last
      // page.
      line = static_cast<long long>(editor_.Text().LineCount());
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The 32-bit track position is used, so lines beyond 65535 can be reached.
      line = TrackPosition(handle_, SB_VERT);
      break;
    default:
      return;
  }
  ScrollTo(line, static_cast<long long>(first_column_));
}

void TTextPane::HScroll(WORD request) {
  long long column = static_cast<long long>(first_column_);
  const long long page = VisibleColumns();
  switch (request) {
    case SB_LINELEFT:
      --column;
      break;
    case SB_LINERIGHT:
      ++column;
      break;
    case SB_PAGELEFT:
      column -= page;
      break;
    case SB_PAGERIGHT:
      column += page;
      break;
    case SB_LEFT:
      column = 0;
      break;
    case SB_RIGHT:
      // ScrollTo clamps this, showing the right end of the widest line.
      column = static_cast<long long>(max_columns_);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      column = TrackPosition(handle_, SB_HORZ);
      break;
    default:
      return;
  }
  ScrollTo(static_cast<long long>(first_line_), column);
}

void TTextPane::MouseWheel(short delta) {
  UINT lines_per_notch = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines_per_notch, 0);
  // A forward notch of 120 with 3 lines gives -3, moving the view up three lines. Integer division
  // drops the remainder, so a delta of 30 gives -90 / 120 = 0 and scrolls nothing.
  const long long lines = -static_cast<long long>(delta) * lines_per_notch / WHEEL_DELTA;
  ScrollTo(static_cast<long long>(first_line_) + lines, static_cast<long long>(first_column_));
}

void TTextPane::MouseHWheel(short delta) {
  UINT chars_per_notch = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLCHARS, 0, &chars_per_notch, 0);
  // Tilted to the right (a positive delta), the view moves right.
  const long long columns = static_cast<long long>(delta) * chars_per_notch / WHEEL_DELTA;
  ScrollTo(static_cast<long long>(first_line_), static_cast<long long>(first_column_) + columns);
}
