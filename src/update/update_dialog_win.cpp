/*
 * Builds and runs the modal update dialog. The constructor routes the agent's progress, confirm
 * and log events to the window, and DialogProc hands each message to HandleMessage inside a
 * catch-all. On WM_INITDIALOG the controls are created from the kControls table, placed at design
 * coordinates scaled to the window's DPI, and the window is sized to the design client area, then
 * folded and centred. WM_SIZE and DPI changes stretch the label, gauge and memo so that their
 * right and bottom gaps stay the same. The buttons run the agent synchronously through RunGuarded,
 * which together with Close lets a close during a run cancel it and end the dialog only after it
 * has returned.
 */
#include "update/update_dialog_win.h"

#include <windows.h>
// needs the types of windows.h
#include <commctrl.h>

#include <algorithm>

#include "base/win/dpi_win.h"
#include "base/win/modal_dialog_win.h"
#include "update/gauge_win.h"
#include "update/update_texts.h"

namespace {

// The system's find-computer animation, a resource of the shell library.
constexpr WORD kFindComputerAvi = 152;

// Distances to the client area's right and bottom edges at design size, kept when the window
// changes size.
constexpr int kLabelRightGap = TUpdateWindow::kClientWidth - (32 + 360);
// Worked at 96 DPI: label 400 − 392 = 8, gauge 400 − 393 = 7, memo right 400 − 392 = 8, memo
// bottom 209 − 202 = 7 pixels, each taken from its row in kControls.
constexpr int kGaugeRightGap = TUpdateWindow::kClientWidth - (8 + 385);
constexpr int kMemoRightGap = TUpdateWindow::kClientWidth - (8 + 384);
constexpr int kMemoBottomGap = TUpdateWindow::kClientHeight - (104 + 98);

// A negative lfHeight asks for the character height in pixels rather than the cell height, so the
// text keeps its size whatever the font's leading.
HFONT MakeFont(int pixel_height) {
  LOGFONTA font{};
  font.lfHeight = -pixel_height;
  font.lfCharSet = SHIFTJIS_CHARSET;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynA(font.lfFaceName, "ＭＳ Ｐゴシック", LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

// The controls at design size (96 DPI).
struct ControlSpec {
  int id;
  const char* window_class;
  const char* text;
  DWORD style;
  DWORD ex_style;
  int x, y, width, height;
};
constexpr ControlSpec kControls[] = {
    // Centred in its design box: a bigger animation than the system's usual one (Wine's) is
    // clipped instead of covering the label.
    {kAnimate1, ANIMATE_CLASSA, "", ACS_TRANSPARENT | ACS_CENTER, 0, 8, 8, 16, 16},
    {kLabel1, "STATIC", "", SS_LEFT | SS_NOTIFY | SS_NOPREFIX, 0, 32, 8, 360, 17},
    {kGauge1, kGaugeClassName, "", 0, 0, 8, 40, 385, 25},
    {kButton1, "BUTTON", "Check", BS_PUSHBUTTON | WS_TABSTOP, 0, 235, 72, 75, 25},
    {kButton2, "BUTTON", "アップデート", BS_PUSHBUTTON | WS_TABSTOP, 0, 315, 72, 75, 25},
    {kMemo1, "EDIT", "",
     ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL |
         WS_BORDER | WS_TABSTOP,
     0, 8, 104, 384, 98},
};

}  // namespace

// The handlers capture `this`; copying is deleted, and no move is declared, so the window object
// cannot change address while the agent it owns can still call back.
TUpdateWindow::TUpdateWindow(HWND owner, std::unique_ptr<ZUpdate> agent)
    : ZUpdate1(std::move(agent)), owner_(owner) {
  ZUpdate1->InfoURL = kDefaultInfoURL;
  ZUpdate1->AutoVerSet = true;
  ZUpdate1->OnProgress = [this](ZUpdate& sender, std::int32_t file_size, std::int32_t received) {
    ZUpdate1Progress(sender, file_size, received);
  };
  ZUpdate1->OnConfirmDL = [this](ZUpdate& sender, const std::string& new_ver, bool& do_dl) {
    ZUpdate1ConfirmDL(sender, new_ver, do_dl);
  };
  ZUpdate1->OnLog = [this](ZUpdate& sender, const std::string& log_msg) {
    ZUpdate1Log(sender, log_msg);
  };
}

void TUpdateWindow::ShowModal() {
  // Registered before the dialog exists, because CreateControls creates the gauge by
  // kGaugeClassName.
  RegisterGaugeClass(GetModuleHandleA(nullptr));
  RunEmptyDialog(owner_, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                 &TUpdateWindow::DialogProc, this);
  // After the modal loop the dialog window is gone, so its handle is cleared; only now can the
  // shell library go, since the animation read frames from it until then.
  handle_ = nullptr;
  shell_library_.reset();
}

INT_PTR CALLBACK TUpdateWindow::DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  auto* window = DialogObject<TUpdateWindow>(dialog, message, lparam);
  // Messages for which no window object is found get default dialog handling.
  if (!window) return FALSE;
  // Set before HandleMessage so that CreateControls and every later step can address the dialog.
  if (message == WM_INITDIALOG) window->handle_ = dialog;
  // No exception may cross the system's dispatcher. The window stays as the failure left it
  // (the animation running, the label searching) and the error is shown.
  try {
    return window->HandleMessage(message, wparam, lparam);
  } catch (const std::exception& error) {
    if (window->OnException) {
      window->OnException(error);
    } else {
      MessageBoxA(dialog, error.what(), kCaption, MB_OK | MB_ICONERROR);
    }
    // TRUE reports the message as handled, so the system does no default processing after an
    // exception.
    return TRUE;
  }
}

INT_PTR TUpdateWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      CreateControls();
      SetDesignSize();
      FormShow();
      // Centred as it is shown, folded: over the owner's middle, not the design size's.
      PlaceOverOwner();
      return TRUE;
    case WM_SIZE:
      LayoutControls();
      return TRUE;
    case WM_COMMAND:
      HandleCommand(LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case kWmDpiChanged:
      // The Y density is in the high word of wparam; lparam points to the window rectangle the
      // system suggests for the new density.
      DpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return TRUE;
  }
  return FALSE;
}

void TUpdateWindow::HandleCommand(int id, int code) {
  switch (id) {
    case IDCANCEL:
      Close();
      return;  // Esc and the close box
    case kLabel1:
      // A quick second click arrives as STN_DBLCLK instead, so handling both makes every click
      // toggle the fold.
      if (code == STN_CLICKED || code == STN_DBLCLK) Label1Click();
      return;
    case kButton1:
      if (code == BN_CLICKED) Button1Click();
      return;
    case kButton2:
      if (code == BN_CLICKED) Button2Click();
      return;
  }
}

void TUpdateWindow::CreateControls() {
  SetWindowTextA(handle_, kCaption);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  for (const ControlSpec& c : kControls) {
    // Created with zero size; PlaceControls gives each control its scaled position and font right
    // after the loop.
    HWND control =
        CreateWindowExA(c.ex_style, c.window_class, c.text, WS_CHILD | c.style, 0, 0, 0, 0, handle_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    // The "Check" button exists but is not shown.
    if (c.id != kButton1) ShowWindow(control, SW_SHOW);
  }
  PlaceControls(WindowDpi(handle_));
  SendMessageA(Control(kGauge1), PBM_SETBARCOLOR, 0, RGB(0, 0, 128));
  // The shell library may not be loaded yet; the animation reads its frames from it while it
  // plays, so it stays loaded as long as the window.
  shell_library_.reset(LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
  SendMessageA(Control(kAnimate1), ACM_OPENA, reinterpret_cast<WPARAM>(shell_library_.get()),
               reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(kFindComputerAvi)));
  // Focus starts on the visible update button, so the space bar starts a run.
  SetFocus(Control(kButton2));
}

// Both fonts are rebuilt at the new density, the label's a pixel taller than the rest, and every
// control is moved back to its scaled design box; LayoutControls must run afterwards to restore
// the stretching.
void TUpdateWindow::PlaceControls(int dots_per_inch) {
  dpi_ = dots_per_inch;
  font_.reset(MakeFont(dpi::Scale(12, dpi_)));
  label_font_.reset(MakeFont(dpi::Scale(13, dpi_)));
  for (const ControlSpec& c : kControls) {
    HWND control = Control(c.id);
    SendMessageA(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(c.id == kLabel1 ? label_font_.get() : font_.get()), 0);
    const dpi::Rect bounds = dpi::Scale(dpi::Rect{c.x, c.y, c.width, c.height}, dpi_);
    MoveWindow(control, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
  }
}

// PlaceControls resets widths to design values, and SetWindowPos sends no WM_SIZE when the
// suggested size equals the current one, so LayoutControls is called explicitly.
void TUpdateWindow::DpiChanged(int dots_per_inch, const RECT& suggested) {
  PlaceControls(dots_per_inch);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutControls();
}

void TUpdateWindow::SetDesignSize() {
  // The scaled client size is turned into an outer size for the window's style and extended style,
  // with no menu.
  RECT frame{0, 0, dpi::Scale(kClientWidth, dpi_), dpi::Scale(kClientHeight, dpi_)};
  AdjustWindowRectEx(&frame, GetWindowLongA(handle_, GWL_STYLE), FALSE,
                     GetWindowLongA(handle_, GWL_EXSTYLE));
  SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutControls();
}

// Worked example: owner spans x 100–900 and the dialog is 400 wide, so left = 100 + (800 − 400) /
// 2 = 300; a minimised or absent owner falls back to the work area.
void TUpdateWindow::PlaceOverOwner() {
  RECT bounds{};
  GetWindowRect(handle_, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  RECT owner{};
  if (!owner_ || IsIconic(owner_) || !GetWindowRect(owner_, &owner)) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &owner, 0);
  }
  // Never above or left of the desktop, where the caption could not be taken to move it.
  const int left = std::max<int>(owner.left + (owner.right - owner.left - width) / 2,
                                 GetSystemMetrics(SM_XVIRTUALSCREEN));
  const int top = std::max<int>(owner.top + (owner.bottom - owner.top - height) / 2,
                                GetSystemMetrics(SM_YVIRTUALSCREEN));
  SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TUpdateWindow::LayoutControls() {
  RECT client{};
  GetClientRect(handle_, &client);
  // Each control keeps its left and top; its width is set so that its right edge lies right_gap
  // from the client's right edge, and a negative bottom_gap keeps its height. For example, a
  // client 600 wide with the gauge at left 8 and a gap of 7 gives 585; a too-narrow client clamps
  // to zero.
  auto stretch = [&](int id, int right_gap, int bottom_gap) {
    HWND control = Control(id);
    if (!control) return;
    RECT bounds{};
    GetWindowRect(control, &bounds);
    // Converts the two screen corners into the dialog's client coordinates.
    MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&bounds), 2);
    const int width = std::max<int>(0, client.right - right_gap - bounds.left);
    const int height = bottom_gap < 0 ? bounds.bottom - bounds.top
                                      : std::max<int>(0, client.bottom - bottom_gap - bounds.top);
    MoveWindow(control, bounds.left, bounds.top, width, height, TRUE);
  };
  stretch(kLabel1, dpi::Scale(kLabelRightGap, dpi_), -1);
  stretch(kGauge1, dpi::Scale(kGaugeRightGap, dpi_), -1);
  stretch(kMemo1, dpi::Scale(kMemoRightGap, dpi_), dpi::Scale(kMemoBottomGap, dpi_));
}

// The height is the outer height; the current width and position are kept.
void TUpdateWindow::SetHeight(int height) {
  RECT bounds{};
  GetWindowRect(handle_, &bounds);
  SetWindowPos(handle_, nullptr, 0, 0, bounds.right - bounds.left, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TUpdateWindow::FormShow() { SetHeight(dpi::Scale(kFoldedHeight, dpi_)); }

// At exactly the unfolded height the window folds; at any other height it unfolds, e.g. 235
// becomes 130 and 130 becomes 235 at 96 DPI.
void TUpdateWindow::Label1Click() {
  RECT bounds{};
  GetWindowRect(handle_, &bounds);
  const int unfolded = dpi::Scale(kUnfoldedHeight, dpi_);
  SetHeight(bounds.bottom - bounds.top == unfolded ? dpi::Scale(kFoldedHeight, dpi_) : unfolded);
}

void TUpdateWindow::Close() {
  if (!running_) {
    EndDialog(handle_, IDCANCEL);
    return;
  }
  // The run is somewhere down the stack, in the request's wait: it is told to stop, and the
  // window ends when it has returned.
  close_pending_ = true;
  ZUpdate1->Cancel();
}

template <typename Operation>
void TUpdateWindow::RunGuarded(Operation&& operation) {
  // Messages are dispatched while a run waits, so a click can re-enter here; the flag turns it
  // away.
  if (running_) return;
  running_ = true;
  close_pending_ = false;
  // A second click must not start a second run on the same agent.
  EnableWindow(Control(kButton1), FALSE);
  EnableWindow(Control(kButton2), FALSE);
  // The destructor also runs when the operation throws, so the flag and the buttons are restored
  // before DialogProc shows the error, and a close asked for meanwhile still ends the dialog.
  struct Restore {
    TUpdateWindow& window;
    ~Restore() {
      window.running_ = false;
      EnableWindow(window.Control(kButton1), TRUE);
      EnableWindow(window.Control(kButton2), TRUE);
      if (window.close_pending_) EndDialog(window.handle_, IDCANCEL);
    }
  } restore{*this};
  Animate_Play(Control(kAnimate1), 0, -1, -1);
  const int status = operation();
  Animate_Stop(Control(kAnimate1));
  // A window that is about to end gets no status text.
  if (!close_pending_) ChangeStatsLabel(status);
}

void TUpdateWindow::Button2Click() {
  SetWindowTextA(Control(kLabel1), "検索しています...");
  // Painted at once, because the run that follows blocks until the agent returns.
  UpdateWindow(Control(kLabel1));
  RunGuarded([this] { return ZUpdate1->RunUpdate(); });
}

void TUpdateWindow::Button1Click() {
  RunGuarded([this] { return ZUpdate1->CheckVersion(); });
}

void TUpdateWindow::ChangeStatsLabel(int code) {
  // StatusText turns the operation's result code into the label's text.
  SetWindowTextA(Control(kLabel1), StatusText(code).c_str());
  UpdateWindow(Control(kLabel1));
}

void TUpdateWindow::ZUpdate1Log(ZUpdate&, const std::string& log_msg) {
  HWND memo = Control(kMemo1);
  if (!memo) return;
  // The newest line always on top.
  SendMessageA(memo, EM_SETSEL, 0, 0);
  const std::string line = log_msg + "\r\n";
  SendMessageA(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
  // EM_REPLACESEL leaves the caret after the inserted text, so it is moved back to the start and
  // scrolled into view to keep the top of the log visible.
  SendMessageA(memo, EM_SETSEL, 0, 0);
  SendMessageA(memo, EM_SCROLLCARET, 0, 0);
}

void TUpdateWindow::ZUpdate1Progress(ZUpdate&, std::int32_t file_size, std::int32_t received) {
  HWND gauge = Control(kGauge1);
  // The range is set again on every call from the current file size, e.g. size 2,000,000 with
  // 500,000 received fills a quarter of the bar.
  SendMessageA(gauge, PBM_SETRANGE32, 0, file_size);
  SendMessageA(gauge, PBM_SETPOS, static_cast<WPARAM>(received), 0);
  UpdateWindow(gauge);
}

void TUpdateWindow::ZUpdate1ConfirmDL(ZUpdate&, const std::string& new_ver, bool& do_dl) {
  // Only a Yes answer lets the download go ahead.
  do_dl = MessageBoxA(handle_, ConfirmDownloadText(new_ver).c_str(), "確認",
                      MB_YESNO | MB_ICONQUESTION) == IDYES;
}
