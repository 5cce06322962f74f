#include "app/rich_edit_pane.h"

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include <stdexcept>

#include "app/clipboard.h"

namespace {

// Lines wait in memory until this many bytes are pending; then they go into the control in
// one piece.
constexpr std::size_t kFlushBytes = 4 << 20;

}  // namespace

TRichEditPane::~TRichEditPane() {
  // The window belongs to the parent and goes with it; the font must outlive the window.
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TRichEditPane::Create(HWND parent, int control_id) {
  library_.reset(LoadLibraryA("riched20.dll"));
  if (!library_) throw std::runtime_error("riched20.dll could not be loaded");
  parent_ = parent;
  control_id_ = control_id;
  font_.reset(CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック"));
  CreateControl(RECT{0, 0, 0, 0}, true);
}

void TRichEditPane::CreateControl(const RECT& bounds, bool read_only) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP |
                      ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL |
                      ES_WANTRETURN | ES_DISABLENOSCROLL;
  HWND created = CreateWindowExA(WS_EX_CLIENTEDGE, RICHEDIT_CLASSA, "", style, bounds.left,
                                 bounds.top, bounds.right - bounds.left,
                                 bounds.bottom - bounds.top, parent_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id_)),
                                 GetModuleHandleA(nullptr), nullptr);
  // On failure the pane keeps the control it had (Clear then leaves the text as it was).
  if (!created) throw std::runtime_error("the text pane could not be created");
  handle_ = created;

  SendMessageA(handle_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
  SendMessageA(handle_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageA(handle_, EM_SETTARGETDEVICE, 0, 1);  // no word wrap
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  SetReadOnly(read_only);
  if (update_depth_ > 0) SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
}

void TRichEditPane::BeginUpdate() {
  if (update_depth_++ == 0) SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
}

void TRichEditPane::EndUpdate() {
  Flush();
  if (update_depth_ > 0 && --update_depth_ == 0) {
    SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
  }
}

void TRichEditPane::Clear() {
  pending_.clear();
  // Deleting a long text paragraph by paragraph takes minutes in some rich edit controls
  // (seen: 25 s for 5,000 lines); a new, empty control takes milliseconds.
  RECT bounds{};
  GetWindowRect(handle_, &bounds);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&bounds), 2);
  const bool read_only = (GetWindowLongA(handle_, GWL_STYLE) & ES_READONLY) != 0;
  const bool had_focus = GetFocus() == handle_;
  HWND old = handle_;
  CreateControl(bounds, read_only);
  SetWindowPos(handle_, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(old);
  if (had_focus) SetFocus(handle_);
}

void TRichEditPane::AppendLine(std::string_view line) {
  pending_.append(line).append("\r\n");
  if (pending_.size() >= kFlushBytes) Flush();
}

void TRichEditPane::Flush() {
  if (pending_.empty()) return;
  // A line is added after the last one; text the user typed without a final line break
  // keeps its own line.
  if (!EndsWithLineBreak() && GetWindowTextLengthA(handle_) > 0) pending_.insert(0, "\r\n");
  CHARRANGE end{-1, -1};
  SendMessageA(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  SETTEXTEX set{ST_SELECTION | ST_KEEPUNDO, CP_ACP};
  std::string text;
  text.swap(pending_);
  SendMessageA(handle_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
               reinterpret_cast<LPARAM>(text.c_str()));
}

bool TRichEditPane::EndsWithLineBreak() {
  GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
  const LONG chars = static_cast<LONG>(
      SendMessageA(handle_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  if (chars <= 0) return true;
  wchar_t last[2] = {};
  TEXTRANGEW range{{chars - 1, chars}, last};
  SendMessageW(handle_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  return last[0] == L'\r' || last[0] == L'\n';
}

void TRichEditPane::CopyAllToClipboard() {
  Flush();
  SetSelection(0, -1);
  SendMessageA(handle_, WM_COPY, 0, 0);
  SetSelection(0, 0);
}

void TRichEditPane::SetReadOnly(bool read_only) {
  SendMessageA(handle_, EM_SETREADONLY, read_only, 0);
}

void TRichEditPane::SelectAll() {
  Flush();
  SetSelection(0, -1);
}

std::string TRichEditPane::GetTextEx(DWORD flags) {
  Flush();
  GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMBYTES, CP_ACP};
  const LONG bytes = static_cast<LONG>(
      SendMessageA(handle_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  if (bytes <= 0) return "";
  std::string text(static_cast<std::size_t>(bytes) + 1, '\0');
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>(text.size());
  get.flags = flags | GT_USECRLF;
  get.codepage = CP_ACP;
  const LRESULT got = SendMessageA(handle_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::string TRichEditPane::Text() { return GetTextEx(GT_DEFAULT); }
std::string TRichEditPane::SelectedText() { return GetTextEx(GT_SELECTION); }

void TRichEditPane::GetSelection(LONG& start, LONG& end) {
  CHARRANGE range{};
  SendMessageA(handle_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  start = range.cpMin;
  end = range.cpMax;
}

void TRichEditPane::SetSelection(LONG start, LONG end) {
  CHARRANGE range{start, end};
  SendMessageA(handle_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

LONG TRichEditPane::FindForward(const std::string& text, LONG start) {
  Flush();
  FINDTEXTEXA find{};
  find.chrg.cpMin = start;
  find.chrg.cpMax = -1;
  find.lpstrText = text.c_str();
  return static_cast<LONG>(SendMessageA(handle_, EM_FINDTEXTEX, FR_DOWN | FR_MATCHCASE,
                                        reinterpret_cast<LPARAM>(&find)));
}

void TRichEditPane::Paste() {
  Flush();
  // The clipboard's plain text in place of the selection. (The control's own WM_PASTE is
  // not used: one rich edit we run on replaces the whole text with it.)
  std::string text;
  if (!GetClipboardText(handle_, text)) return;
  SendMessageA(handle_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}
