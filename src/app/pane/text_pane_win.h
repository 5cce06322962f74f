// ZRKRitchEdit: the main window's text pane, a window class of our own over PaneEditor. It
// paints only the visible lines, so a listing of any length costs the memory of its bytes
// and a line index, and takes lines as fast as the listing engine makes them.
//
// It answers the standard edit messages (WM_GETTEXT, EM_GETSEL, EM_EXSETSEL, EM_GETTEXTEX,
// EM_REPLACESEL, WM_COPY, EM_UNDO, ...), so tests and tools can read and drive it. Positions
// count characters, a double-byte character and a line break as one; text comes out with
// CR LF. Read-only (ES_READONLY) stops the user's edits, not the program's.
#pragma once

#include <windows.h>
// The rich edit messages and structures the pane answers (no rich edit is loaded).
#include <richedit.h>

#include <string>

#include "app/pane/pane_editor.h"
#include "base/win/scoped_handle_win.h"
#include "listing/listing_run.h"

class TTextPane : public ListingSink {
 public:
  static constexpr const char* kClassName = "ZRKRitchEdit";

  TTextPane() = default;
  ~TTextPane() override;
  TTextPane(const TTextPane&) = delete;
  TTextPane& operator=(const TTextPane&) = delete;

  // Creates the window as a child of `parent` with the given control id; throws on failure.
  void Create(HWND parent, int control_id);
  HWND Handle() const { return handle_; }

  // ListingSink
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  void CopyAllToClipboard() override;

  // Brings scroll bars and picture up to date after appended lines.
  void Flush() { Refresh(); }

  // Makes the font (and with it line height, columns, caret and scroll steps) that of
  // `dots_per_inch`; the window's own density is taken at creation.
  void ApplyDpi(int dots_per_inch);

  void SetReadOnly(bool read_only);
  void SelectAll();
  // The whole text or the selected part of it, line breaks as CR LF.
  std::string Text() const { return editor_.Text().Text(); }
  std::string SelectedText() const { return editor_.SelectedText(); }
  void GetSelection(LONG& start, LONG& end) const;
  // As EM_SETSEL: the anchor and the caret; -1 as the start deselects, a negative end is the
  // end of the text. The caret is scrolled into view.
  void SetSelection(LONG start, LONG end);
  // Forward search from `start`, letter case exact: the match's start, or -1; `end` gets the
  // position after the match.
  LONG FindForward(const std::string& text, LONG start, LONG* end = nullptr) const;
  // The clipboard's text in place of the selection.
  void Paste();

 private:
  LRESULT WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowMessageFailed();
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // The standard edit messages (text_pane.cpp): true when `message` is one of them.
  bool EditMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
  // A position from a message, or for -1 the selection's start (the caret when none).
  std::size_t CharOrSelectionStart(WPARAM wparam) const;
  LRESULT LineLength(WPARAM wparam) const;
  LRESULT GetSel(DWORD* start, DWORD* end) const;
  void SetText(const char* text);
  void ReplaceSelection(const char* text);
  LRESULT GetText(WPARAM size, char* buffer) const;
  LRESULT GetTextLengthEx(const GETTEXTLENGTHEX* request) const;
  LRESULT GetTextEx(const GETTEXTEX* request, char* buffer) const;
  LRESULT ExSetSel(const CHARRANGE* range);
  LRESULT LineIndex(WPARAM line) const;
  bool Copy();
  void Cut();
  void ClearSelection();
  bool UndoStep(bool redo);

  // Drawing and scrolling (text_pane_view.cpp)
  void Paint();
  // Marks the whole pane for repainting. Under Wine each InvalidateRect is a call to the
  // server: a pane already marked is not marked again, so lines appended one by one while
  // the window cannot paint cost no call each.
  void Invalidate();
  void PaintLine(HDC dc, std::size_t line, int y, const RECT& client);
  void MeasureFont();
  void Refresh();
  void UpdateScrollBars();
  // What a scroll bar was last given: a bar is told again only what changed, since under
  // Wine every redraw of a bar costs milliseconds, more than a repaint of the text.
  struct BarState {
    int max = -1;
    UINT page = 0;
    int pos = -1;
    friend bool operator==(const BarState&, const BarState&) = default;
  };
  void ShowBar(int bar, const BarState& wanted, BarState& shown);
  void ScrollTo(long long first_line, long long first_column);
  void ScrollCaretIntoView();
  void PlaceCaret();
  void VScroll(WORD request);
  void HScroll(WORD request);
  void MouseWheel(short delta);
  void MouseHWheel(short delta);
  int VisibleLines() const;
  int VisibleColumns() const;
  std::size_t PositionFromPoint(POINT point) const;
  POINT PointOfPosition(std::size_t pos) const;
  void WidenTo(std::size_t line);

  // Keyboard, mouse and IME (text_pane_input.cpp)
  bool KeyDown(WPARAM key);
  void Char(unsigned char c);
  void ImeChar(WPARAM wparam);
  void ImeStartComposition();
  // Puts the IME's composition window at the caret while a composition is open.
  void PlaceComposition();
  LRESULT ContextMenu(LPARAM lparam);
  void LButtonDown(LPARAM lparam, bool double_click);
  void MouseMove(LPARAM lparam);
  void LButtonUp();
  void AutoScrollTick();
  void Type(std::string_view text, pane::EditKind kind);
  // After an edit that began on `from_line`: widths, scroll bars, caret in view, repaint.
  void AfterEdit(std::size_t from_line);

  HWND handle_ = nullptr;
  pane::PaneEditor editor_;
  ScopedGdiObject font_;
  int dpi_ = 96;
  int cell_width_ = 6;
  int line_height_ = 12;
  std::size_t first_line_ = 0;
  std::size_t first_column_ = 0;
  // The widest line seen since the text was last replaced, in columns.
  std::size_t max_columns_ = 0;
  int update_depth_ = 0;
  bool scroll_bars_stale_ = true;
  bool invalid_ = false;
  BarState vertical_bar_, horizontal_bar_;
  bool read_only_ = true;
  bool dragging_ = false;
  // Where the mouse was last seen during a drag, in client coordinates: auto-scroll goes on
  // from there while the mouse rests outside the pane.
  POINT drag_point_{};
  bool composing_ = false;
  bool has_caret_ = false;
  unsigned char pending_lead_ = 0;
};
