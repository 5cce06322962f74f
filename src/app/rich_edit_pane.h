// ZRKRitchEdit: the main window's plain-text rich edit pane, holding the listing as lines of
// Shift-JIS text. It is also the listing engine's sink: appended lines are collected and
// written into the control in large pieces, which keeps a drop of many files fast; every
// operation that looks at or replaces the text writes the pending lines first.
#pragma once

#include <windows.h>

#include <string>

#include "base/win_handle.h"
#include "listing/listing_run.h"

class TRichEditPane : public ListingSink {
 public:
  TRichEditPane() = default;
  ~TRichEditPane() override;
  TRichEditPane(const TRichEditPane&) = delete;
  TRichEditPane& operator=(const TRichEditPane&) = delete;

  // Creates the control as a child of `parent` with the given control id. The control may
  // be created anew later (see Clear): always ask Handle() for the current window.
  void Create(HWND parent, int control_id);
  HWND Handle() const { return handle_; }

  // ListingSink
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  void CopyAllToClipboard() override;

  // Writes the lines appended since the last flush into the control.
  void Flush();

  void SetReadOnly(bool read_only);
  void SelectAll();
  // The whole text (CR LF line ends) or the selected part of it, in the ANSI code page.
  std::string Text();
  std::string SelectedText();
  // Character positions as the control counts them.
  void GetSelection(LONG& start, LONG& end);
  void SetSelection(LONG start, LONG end);
  // Forward search from `start`, letter case exact; -1 when not found.
  LONG FindForward(const std::string& text, LONG start);
  void Paste();

 private:
  std::string GetTextEx(DWORD flags);
  bool EndsWithLineBreak();
  void CreateControl(const RECT& bounds, bool read_only);

  HWND handle_ = nullptr;
  HWND parent_ = nullptr;
  int control_id_ = 0;
  ScopedModule library_;
  ScopedGdiObject font_;
  std::string pending_;
  int update_depth_ = 0;
};
