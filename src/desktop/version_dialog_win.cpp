#include "desktop/version_dialog_win.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/win/dpi_win.h"
#include "base/win/file_version_win.h"
#include "base/win/modal_dialog_win.h"
#include "base/win/module_path_win.h"
#include "base/win/window_text_win.h"
#include "desktop/version_texts.h"
#include "desktop/os_name.h"

namespace {

// Besides choosing class and style in KindOf, kLink is what LayoutControls checks to give a
// control the underlined font.
enum class Kind { kBevel, kIcon, kLabel, kLink, kDefaultButton };

// One control in design units at 96 DPI; id is also the child window's id, which Control finds it
// by.
struct VersionControl {
  int id;
  Kind kind;
  int x, y, width, height;  // labels: width 0, sized to their text
  const char* caption;
};

// Creation order, and so the Z order, follows this table. FitToLabels repeats the bevel's 8, 8,
// 225, 137 and the button's 80, 152, 75, 25, so a change here must be made there too.
constexpr VersionControl kControls[] = {
    {kVersionIconImage, Kind::kIcon, 16, 16, 32, 32, nullptr},
    {kVersionProgramNameLabel, Kind::kLabel, 64, 16, 0, 12, "プログラム名"},
    {kVersionVerLabel, Kind::kLabel, 64, 40, 0, 12, "バージョン"},
    {kVersionBuildNoLabel, Kind::kLabel, 128, 40, 0, 12, "未取得"},
    {kVersionCopyrightLabel, Kind::kLink, 24, 64, 0, 12, "こぴーらいと"},
    {kVersionPhysicalMemoryAreaLabel, Kind::kLabel, 24, 88, 0, 12, "物理メモリ合計："},
    {kVersionPhysicalMemoryAreaSizeLabel, Kind::kLabel, 112, 88, 0, 12, "未取得"},
    {kVersionPhysicalMemoryLoadLabel, Kind::kLabel, 24, 104, 0, 12, "メモリ使用率："},
    {kVersionPhysicalMemoryLoadSizeLabel, Kind::kLabel, 112, 104, 0, 12, "未取得"},
    {kVersionExcuteOsLabel, Kind::kLabel, 24, 120, 0, 12, "動作環境："},
    {kVersionExcuteOsNameLabel, Kind::kLabel, 112, 120, 0, 12, "未取得"},
    {IDOK, Kind::kDefaultButton, 80, 152, 75, 25, "OK"},
    // Last, so that it lies below the controls it frames.
    {kVersionBevel, Kind::kBevel, 8, 8, 225, 137, nullptr},
};

// Linear search over the table; an id that is not in it gives nullptr, which SetLabel takes as
// "keep the size".
const VersionControl* FindControl(int id) {
  for (const VersionControl& control : kControls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

struct WindowKind {
  const char* window_class;
  DWORD style;
};

// SS_NOTIFY makes the link send STN_CLICKED through WM_COMMAND; SS_NOPREFIX keeps an "&" in a
// caption literal instead of underlining the next character.
WindowKind KindOf(Kind kind) {
  switch (kind) {
    case Kind::kBevel:
      return {"STATIC", SS_ETCHEDFRAME};
    case Kind::kIcon:
      return {"STATIC", SS_ICON | SS_REALSIZEIMAGE};
    case Kind::kLabel:
      return {"STATIC", SS_LEFT | SS_NOPREFIX};
    case Kind::kLink:
      return {"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY};
    case Kind::kDefaultButton:
      return {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP};
  }
  return {};
}

// The negative height asks for the characters' height rather than the cell's. The caller takes
// ownership of the returned font.
HFONT MakeFont(bool underline, int dots_per_inch) {
  return CreateFontA(-dpi::Scale(12, dots_per_inch), 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, "ＭＳ Ｐゴシック");
}

}  // namespace

int TZRKVersionDialog::ShowModal() {
  // A single border and only the system menu; the caption is set in FormCreate.
  RunEmptyDialog(owner_, WS_POPUP | WS_CAPTION | WS_SYSMENU, &TZRKVersionDialog::DialogProc, this);
  // Cleared once the modal loop has ended, so the object keeps no handle to the destroyed window.
  handle_ = nullptr;
  // A failure caught during message handling is thrown only here, after the dialog has closed and
  // the owner is enabled again.
  failure_.RethrowIfAny();
  return IDOK;
}

INT_PTR CALLBACK TZRKVersionDialog::DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  auto* form = DialogObject<TZRKVersionDialog>(dialog, message, lparam);
  if (!form) return FALSE;
  // Set before HandleMessage runs, because every step of initialisation reaches the controls
  // through handle_.
  if (message == WM_INITDIALOG) form->handle_ = dialog;
  // The dialog closes with OK however it ends, a failure too; ShowModal throws it.
  return form->failure_.Guard(dialog, IDOK,
                              [&] { return form->HandleMessage(message, wparam, lparam); });
}

INT_PTR TZRKVersionDialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      CreateControls();
      FormCreate();
      // Runs after FormCreate so that it measures the labels with their real texts;
      // CenterOnDesktop follows so that centring uses the widened width.
      FitToLabels(WindowDpi(handle_));
      CenterOnDesktop();
      SetFocus(Control(IDOK));
      // Returning FALSE keeps the system from moving the focus to the first tab stop, which would
      // undo SetFocus.
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // OK, Enter, Esc and the close box all close with OK.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(handle_, IDOK);
      if (LOWORD(wparam) == kVersionCopyrightLabel && HIWORD(wparam) == STN_CLICKED) {
        VersionCopyrightLabelClick();
      }
      // Every WM_COMMAND is reported as handled, including ids that are ignored.
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // A non-null brush only for the link; for other statics FALSE leaves the default colours.
      return LinkColors(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    // HIWORD(wparam) is the new vertical DPI and lparam points at the suggested window rectangle.
    // Fonts and places are redone first, then FitToLabels recomputes extra_width_ before the frame
    // is sized from it. Only the suggested position is used, because the suggested size cannot
    // include extra_width_.
    case kWmDpiChanged: {
      LayoutControls(HIWORD(wparam));
      FitToLabels(HIWORD(wparam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      RECT frame{0, 0, dpi::Scale(kClientWidth, HIWORD(wparam)) + extra_width_,
                 dpi::Scale(kClientHeight, HIWORD(wparam))};
      // Turns the client size into the window size for the dialog's current styles.
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_EXSTYLE)));
      SetWindowPos(handle_, nullptr, suggested.left, suggested.top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_SETCURSOR:
      // FALSE for any window but the link, so the default cursor handling runs there.
      if (!SetLinkCursor(reinterpret_cast<HWND>(wparam))) return FALSE;
      // A dialog procedure returns a message's own result through DWLP_MSGRESULT; TRUE tells the
      // system that the cursor is set and must not be reset.
      SetWindowLongPtrA(handle_, DWLP_MSGRESULT, TRUE);
      return TRUE;
  }
  return FALSE;
}

void TZRKVersionDialog::CreateControls() {
  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(handle_, GWLP_HINSTANCE));
  for (const VersionControl& control : kControls) {
    const WindowKind kind = KindOf(control.kind);
    // Controls start with zero size and are placed by LayoutControls below; a null caption becomes
    // an empty text.
    HWND window = CreateWindowExA(
        0, kind.window_class, control.caption ? control.caption : "",
        kind.style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, handle_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    // Caught by failure_'s guard in DialogProc, which ends the dialog; ShowModal then throws it
    // again.
    if (!window) throw std::runtime_error("could not create the version dialog's controls");
  }
  LayoutControls(WindowDpi(handle_));
}

void TZRKVersionDialog::LayoutControls(int dots_per_inch) {
  // New fonts for this density replace the ones held; every control is given one in the loop
  // below.
  ui_font_.reset(MakeFont(false, dots_per_inch));
  link_font_.reset(MakeFont(true, dots_per_inch));
  for (const VersionControl& control : kControls) {
    HWND window = Control(control.id);
    const HGDIOBJ font = control.kind == Kind::kLink ? link_font_.get() : ui_font_.get();
    // No redraw here, because the MoveWindow that follows repaints anyway.
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const dpi::Rect bounds =
        dpi::Scale(dpi::Rect{control.x, control.y, control.width, control.height}, dots_per_inch);
    MoveWindow(window, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
    // A label sized by its text is measured again in its new font.
    if (control.caption && control.width == 0) SetLabel(control.id, WindowTextOf(window));
  }
}

void TZRKVersionDialog::FitToLabels(int dots_per_inch) {
  // A system's name can be longer than the design leaves room for (Wine's is): the frame and
  // the dialog grow with the widest label rather than cutting it, the button stays centred.
  int widest = 0;
  for (const VersionControl& control : kControls) {
    if (control.width != 0) continue;
    RECT bounds{};
    GetWindowRect(Control(control.id), &bounds);
    // GetWindowRect gives screen coordinates; mapping both corners into the dialog's client area
    // makes right comparable with the bevel's right edge.
    MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&bounds), 2);
    widest = std::max<int>(widest, bounds.right);
  }
  const int bevel_right = dpi::Scale(8 + 225, dots_per_inch);
  // For example, a widest label ending at 250 with a scaled margin of 8 and bevel_right 233 gives
  // 25; a label ending at 225 or less gives 0.
  extra_width_ = std::max(0, widest + dpi::Scale(8, dots_per_inch) - bevel_right);
  const dpi::Rect bevel = dpi::Scale(dpi::Rect{8, 8, 225, 137}, dots_per_inch);
  MoveWindow(Control(kVersionBevel), bevel.x, bevel.y, bevel.width + extra_width_, bevel.height,
             TRUE);
  const dpi::Rect ok = dpi::Scale(dpi::Rect{80, 152, 75, 25}, dots_per_inch);
  // Half of the extra width moves the button so that it stays centred under the widened bevel.
  MoveWindow(Control(IDOK), ok.x + extra_width_ / 2, ok.y, ok.width, ok.height, TRUE);
}

void TZRKVersionDialog::CenterOnDesktop() {
  const int dots_per_inch = WindowDpi(handle_);
  RECT frame{0, 0, dpi::Scale(kClientWidth, dots_per_inch) + extra_width_,
             dpi::Scale(kClientHeight, dots_per_inch)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred on the primary screen, whatever monitor the owner is on.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A label is as large as its text, so that descenders and the link's underline show.
void TZRKVersionDialog::SetLabel(int id, const std::string& text) {
  HWND label = Control(id);
  SetWindowTextA(label, text.c_str());
  const VersionControl* control = FindControl(id);
  // Fixed-size controls and ids that are not in the table only get the new text.
  if (!control || control->width != 0) return;
  HDC dc = GetDC(label);
  // The label's own font must be selected, or the DC's default font would be measured.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // The previous font goes back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, extent.cx, extent.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TZRKVersionDialog::FormCreate() {
  SetWindowTextA(handle_, kCaption);
  // A null module handle means the executable itself; without a "MAINICON" resource the image and
  // caption keep their defaults.
  const HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  if (icon) {
    SendMessageA(Control(kVersionIconImage), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The caption shows the program's icon, as its other windows with a system menu do,
    // instead of the system's icon for dialogs.
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
  // The build-number label shows the executable's own file version.
  SetLabel(kVersionBuildNoLabel, GetFileVersionText(ExecutableFilePath()));
  SetLabel(kVersionProgramNameLabel, kProgramName);
  SetLabel(kVersionCopyrightLabel, kMakerLine);
  SetLabel(kVersionPhysicalMemoryAreaSizeLabel, TotalMemoryText());
  SetLabel(kVersionPhysicalMemoryLoadSizeLabel, MemoryLoadText());
  SetLabel(kVersionExcuteOsNameLabel, OsDisplayName());
}

void TZRKVersionDialog::VersionCopyrightLabelClick() {
  // A page that does not open is not worth a message.
  ShellExecuteA(handle_, "open", kMakerPage, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR TZRKVersionDialog::LinkColors(HDC dc, HWND control) {
  if (control != Control(kVersionCopyrightLabel)) return FALSE;
  SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // Text colour and background are set on the DC, and the returned brush paints the rest of the
  // label's area.
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

bool TZRKVersionDialog::SetLinkCursor(HWND over) {
  if (over != Control(kVersionCopyrightLabel)) return false;
  // The hand cursor comes from the system, hence the null instance.
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
  return true;
}
