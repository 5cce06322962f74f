// The settings dialog's controls as data: name, kind, page, bounds in client pixels, caption.
// They are created in table order, which is also the tab order and the z-order (the first
// created lies on top): the page controls lie above the page control, the heading band above
// its tab row, and a group box below the check box that heads it.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "base/win/dpi_win.h"
#include "settings/settings_dialog_win.h"
#include "settings/settings_dialog_model.h"

namespace {

// Page value of controls that show whatever page is selected: they are created visible and
// ShowPage skips them. Real pages are 0, 1 and 2, the same as the list box index.
constexpr int kAllPages = -1;

// KindOf turns each kind into a window class and styles. kHeading also gets the bold heading font
// in LayoutControls.
enum class Kind {
  kList,
  kTabs,
  kHeading,
  kCheck,
  kLabel,
  kEdit,
  kButton,
  kDefaultButton,
  kCombo,
  kGroup
};

// One table row. id is the child window id given to CreateWindowExA and read back with
// GetDlgCtrlID. name is what the model's field lookups match. The bounds are unscaled and go
// through dpi::Scale at layout; a width of 0 or less asks for a measured check box width.
struct SettingControl {
  int id;
  const char* name;
  Kind kind;
  int page;
  int x, y, width, height;
  const char* caption;
};

// Page 0 starts below the heading band (20 pixels high).
constexpr SettingControl kControls[] = {
    {kZRKSListBox, "ZRKSListBox", Kind::kList, kAllPages, 0, 0, 121, 233, nullptr},

    {kZRKSAutoClip, "ZRKSAutoClip", Kind::kCheck, 0, 136, 30, 292, 17,
     "ドラッグ時に自動でクリップボードへ転送する。"},
    {kZRKSAutoClear, "ZRKSAutoClear", Kind::kCheck, 0, 136, 50, 292, 17,
     "ドラッグ時に自動でログをクリアする。"},
    {kZRKSFolderSearch, "ZRKSFolderSearch", Kind::kCheck, 0, 136, 70, 292, 17,
     "フォルダがドラッグされたら内部まで検索する。"},
    {kZRKSDelFormatLabel, "ZRKSDelFormatLabel", Kind::kLabel, 0, 136, 100, 200, 14, "パス除外文字"},
    {kZRKSDelFormat, "ZRKSDelFormat", Kind::kEdit, 0, 136, 115, 222, 21, nullptr},
    {kZRKSDelFormatButton, "ZRKSDelFormatButton", Kind::kButton, 0, 364, 114, 64, 23, "参照..."},
    {kZRKSFormatLabel, "ZRKSFormatLabel", Kind::kLabel, 0, 136, 148, 200, 14, "表示文字列"},
    // The height is the dropped-down list's: ten entries show without scrolling.
    {kZRKSFormat, "ZRKSFormat", Kind::kCombo, 0, 136, 163, 292, 200, nullptr},
    // Wider than the row beside the page selector in the Japanese fonts: it wraps onto a
    // second line rather than being cut at the dialog's edge.
    {kZRKSFormatNote, "ZRKSFormatNote", Kind::kLabel, 0, 134, 190, 298, 28,
     "（右クリックで指定可能な文字列の一覧が表示されます）"},

    {kZRKSWindowPositionFlg, "ZRKSWindowPositionFlg", Kind::kCheck, 1, 136, 30, 292, 17,
     "起動時にウィンドウの位置を復元する。"},
    {kZRKSWindowSizeFlg, "ZRKSWindowSizeFlg", Kind::kCheck, 1, 136, 50, 292, 17,
     "起動時にウィンドウの大きさを復元する。"},
    {kZRKSAutoTasktray, "ZRKSAutoTasktray", Kind::kCheck, 1, 136, 70, 292, 17,
     "最小化時、タスクトレイへ格納する。"},
    {kZRKSExitCheck, "ZRKSExitCheck", Kind::kCheck, 1, 136, 90, 292, 17,
     "終了確認ダイアログを表示する。"},
    {kZRKSViewStop, "ZRKSViewStop", Kind::kCheck, 1, 136, 110, 292, 17, "処理中は描画を停止する。"},
    {kZRKSStartMinimize, "ZRKSStartMinimize", Kind::kCheck, 1, 136, 130, 292, 17,
     "最小化状態で起動する。(次回起動時有効)"},

    // A heading check box is as wide as its caption, so that it breaks the group box's top
    // line only there (width 0: measured).
    {kZRKSExHidemaru, "ZRKSExHidemaru", Kind::kCheck, 2, 142, 28, 0, 17,
     "秀丸転送機能を使用する。"},
    {kZRKSExHidemaruPathLabel, "ZRKSExHidemaruPathLabel", Kind::kLabel, 2, 146, 54, 100, 14,
     "起動パス"},
    {kZRKSExHidemaruPath, "ZRKSExHidemaruPath", Kind::kEdit, 2, 146, 69, 208, 21, nullptr},
    {kZRKSExHidemaruPathButton, "ZRKSExHidemaruPathButton", Kind::kButton, 2, 360, 68, 60, 23,
     "参照..."},
    {kZRKSExHidemaruGroup, "ZRKSExHidemaruGroup", Kind::kGroup, 2, 134, 29, 294, 74, nullptr},
    {kZRKSExEmeditor, "ZRKSExEmeditor", Kind::kCheck, 2, 142, 118, 0, 17,
     "EmEditor転送機能を使用する。"},
    {kZRKSExEmeditorPathLabel, "ZRKSExEmeditorPathLabel", Kind::kLabel, 2, 146, 144, 100, 14,
     "起動パス"},
    {kZRKSExEmeditorPath, "ZRKSExEmeditorPath", Kind::kEdit, 2, 146, 159, 208, 21, nullptr},
    {kZRKSExEmeditorPathButton, "ZRKSExEmeditorPathButton", Kind::kButton, 2, 360, 158, 60, 23,
     "参照..."},
    {kZRKSExEmeditorGroup, "ZRKSExEmeditorGroup", Kind::kGroup, 2, 134, 119, 294, 74, nullptr},

    {IDOK, "ZRKSOkButton", Kind::kDefaultButton, kAllPages, 280, 248, 75, 25, "ＯＫ"},
    {IDCANCEL, "ZRKSCancelButton", Kind::kButton, kAllPages, 360, 248, 75, 25, "キャンセル"},
    {kZRKSStaticText, "ZRKSStaticText", Kind::kHeading, kAllPages, 128, 0, 305, 20, nullptr},
    {kZRKSPageControl, "ZRKSPageControl", Kind::kTabs, kAllPages, 128, 0, 305, 233, nullptr},
};

// Linear search over the table, where the first row with the id wins. An id that no row has, such
// as the 0 that GetDlgCtrlID returns for a window without one, gives nullptr.
const SettingControl* FindControl(int id) {
  for (const SettingControl& control : kControls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Window class and styles for one Kind. CreateControls adds WS_CHILD and WS_CLIPSIBLINGS to every
// control, and WS_VISIBLE to the every-page ones.
struct WindowKind {
  const char* window_class;
  DWORD style;
  DWORD ex_style;
};

WindowKind KindOf(Kind kind) {
  switch (kind) {
    case Kind::kList:
      // LBS_NOINTEGRALHEIGHT keeps the list box at exactly the table height instead of rounding it
      // down to whole items.
      return {"LISTBOX", WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE};
    case Kind::kTabs:
      // The page tabs are drawn as flat buttons; ShowPage keeps their selection in step with the
      // list box.
      return {WC_TABCONTROLA, TCS_BUTTONS | TCS_FLATBUTTONS, 0};
    case Kind::kHeading:
      // SS_CENTERIMAGE centres the hint vertically in the band, and SS_NOPREFIX keeps an ampersand
      // in a hint from turning into an underline.
      return {"STATIC", SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | WS_BORDER, 0};
    case Kind::kCheck:
      return {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case Kind::kLabel:
      return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case Kind::kEdit:
      return {"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case Kind::kButton:
      return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case Kind::kDefaultButton:
      return {"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 0};
    case Kind::kCombo:
      return {"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
    case Kind::kGroup:
      return {"BUTTON", BS_GROUPBOX, 0};
  }
  return {};
}

// A check box as wide as its box plus its caption in `font`.
int CheckBoxWidth(HWND dialog, HFONT font, const char* caption) {
  // The caption is measured in the font the box will use. The font is selected into the window's
  // DC and the old object is put back before the DC is released, so the DC is left as it was.
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32A(dc, caption, static_cast<int>(std::char_traits<char>::length(caption)),
                        &extent);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // The system's check mark width plus a fixed 8 pixels plus the text width. For example, a
  // 13-pixel box and a 150-pixel caption give 171 pixels.
  return GetSystemMetrics(SM_CXMENUCHECK) + 8 + extent.cx;
}

// A negative height asks for that character height in pixels rather than cell height. The
// Shift-JIS charset and the face name let the Japanese captions render.
HFONT MakeFont(int height, int weight) {
  return CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, "ＭＳ Ｐゴシック");
}

}  // namespace

// Creates every child at zero size, then sizes them all through LayoutControls. It runs from
// WM_INITDIALOG before FormCreate and FormShow, which look the controls up by id. A control that
// cannot be created throws; the dialog's failure guard turns that into a cancelled dialog, and
// ShowModal rethrows it.
void TZRKSettingForm::CreateControls() {
  // The brush is kept in a member because HeadingColors hands it back each time the heading band
  // is painted.
  heading_brush_.reset(CreateSolidBrush(RGB(0, 0, 128)));  // navy
  const HINSTANCE instance =
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(handle_, GWLP_HINSTANCE));
  // Controls are created in table order, which fixes the tab order and z-order. Controls that
  // belong to one page are created hidden, and only ShowPage shows them.
  for (const SettingControl& control : kControls) {
    const WindowKind kind = KindOf(control.kind);
    HWND window = CreateWindowExA(
        kind.ex_style, kind.window_class, control.caption ? control.caption : "",
        kind.style | WS_CHILD | WS_CLIPSIBLINGS | (control.page == kAllPages ? WS_VISIBLE : 0), 0,
        0, 0, 0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance,
        nullptr);
    if (!window) throw std::runtime_error(std::string("could not create ") + control.name);
  }
  // Layout needs the windows to exist already, because it finds each one by id and moves it.
  LayoutControls(WindowDpi(handle_));

  const std::span<const SettingPage> pages = SettingPages();
  HWND tabs = Control(kZRKSPageControl);
  // The tab control gets all three pages, but the list box gets only the first two here. FormShow
  // adds the third when ExPassword is set, so list indices and tab indices stay equal.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(pages[i].list_text);
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  for (const SettingPage& page : pages.first(2)) {
    SendMessageA(Control(kZRKSListBox), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(page.list_text));
  }

  HWND combo = Control(kZRKSFormat);
  // Ten visible entries match the ten-entry template history, so the drop-down shows every entry.
  SendMessageA(combo, CB_SETMINVISIBLE, 10, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  // The combo's inner edit is the window that receives typing and right clicks. PopupClick and the
  // subclass below both need it, so when this call fails neither is set up from here.
  if (GetComboBoxInfo(combo, &info)) template_edit_ = info.hwndItem;
  // The template box's own right-click menu is the placeholder menu.
  if (template_edit_) {
    // The subclass uses id 1 and passes the form pointer as reference data. TemplateEditProc
    // removes itself on WM_NCDESTROY, and until then it calls through this pointer.
    SetWindowSubclass(template_edit_, &TZRKSettingForm::TemplateEditProc, 1,
                      reinterpret_cast<DWORD_PTR>(this));
  }

  ZRKSPopupMenu.reset(CreatePopupMenu());
  const std::span<const PlaceholderItem> items = PlaceholderMenuItems();
  // Each menu id is kZRKSPopupFirstItem plus the item's index, with separators counted.
  // HandleCommand uses this to map an id straight back to PlaceholderMenuItems()[index].
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == PlaceholderKind::kSeparator) {
      AppendMenuA(ZRKSPopupMenu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(ZRKSPopupMenu.get(), MF_STRING, kZRKSPopupFirstItem + i, items[i].caption);
    }
  }
}

// Runs at creation and on every DPI change. It rebuilds both fonts for the given DPI, then gives
// each control its font and its scaled bounds.
void TZRKSettingForm::LayoutControls(int dots_per_inch) {
  // Fonts first: a check box's width is measured in its font.
  ui_font_.reset(MakeFont(dpi::Scale(12, dots_per_inch), FW_NORMAL));
  // The 12- and 15-pixel heights are scaled together with the bounds, so text keeps its size
  // relative to the controls.
  heading_font_.reset(MakeFont(dpi::Scale(15, dots_per_inch), FW_BOLD));
  for (const SettingControl& control : kControls) {
    HWND window = Control(control.id);
    const HFONT font =
        static_cast<HFONT>(control.kind == Kind::kHeading ? heading_font_.get() : ui_font_.get());
    dpi::Rect bounds =
        dpi::Scale(dpi::Rect{control.x, control.y, control.width, control.height}, dots_per_inch);
    // The measured width is already in device pixels, because it comes from the scaled font. It
    // therefore replaces the scaled width instead of being scaled again.
    if (control.width <= 0) bounds.width = CheckBoxWidth(handle_, font, control.caption);
    // FALSE skips a redraw here because MoveWindow with TRUE repaints the control right
    // afterwards.
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    MoveWindow(window, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
  }
}

// The controls are laid out before the frame moves to the system's suggested rectangle. Then the
// whole client area is invalidated, so nothing drawn at the old scale remains.
void TZRKSettingForm::DpiChanged(int dots_per_inch, const RECT& suggested) {
  LayoutControls(dots_per_inch);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(handle_, nullptr, TRUE);
}

// The window size is the client size scaled to the window's DPI, grown by the frame that the
// window's own styles add.
void TZRKSettingForm::PlaceOverOwner() {
  const int dots_per_inch = WindowDpi(handle_);
  RECT frame{0, 0, dpi::Scale(kClientWidth, dots_per_inch),
             dpi::Scale(kClientHeight, dots_per_inch)};
  AdjustWindowRectEx(&frame, GetWindowLongA(handle_, GWL_STYLE), FALSE,
                     GetWindowLongA(handle_, GWL_EXSTYLE));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT owner{};
  // With no owner, or with an owner that is minimised or whose rectangle cannot be read, the
  // dialog centres on the primary monitor's work area instead.
  if (!owner_ || IsIconic(owner_) || !GetWindowRect(owner_, &owner)) {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &owner, 0);
  }
  // For example, an owner running from 100 to 900 and a window 460 pixels wide give left = 100 +
  // (800 - 460) / 2 = 270.
  int left = owner.left + (owner.right - owner.left - width) / 2;
  int top = owner.top + (owner.bottom - owner.top - height) / 2;
  // Centred over the owner, but never off the screen's work area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoA(MonitorFromRect(&owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    // The right edge is clamped first and the left edge last. A window wider than the work area
    // therefore ends up aligned with the work area's left edge.
    left = std::max<int>(work.left, std::min<int>(left, work.right - width));
    top = std::max<int>(work.top, std::min<int>(top, work.bottom - height));
  }
  SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// An id that no table row has gives the empty name, and the model's field lookups answer that with
// nullptr.
std::string TZRKSettingForm::ControlName(HWND control) const {
  const SettingControl* found = FindControl(GetDlgCtrlID(control));
  return found ? found->name : std::string();
}

// A page control is shown only when its page equals index, and SW_SHOWNA shows it without
// activating it. The tab row then moves to the same index, so both selectors agree.
void TZRKSettingForm::ShowPage(int index) {
  for (const SettingControl& control : kControls) {
    if (control.page == kAllPages) continue;
    ShowWindow(Control(control.id), control.page == index ? SW_SHOWNA : SW_HIDE);
  }
  SendMessageA(Control(kZRKSPageControl), TCM_SETCURSEL, index, 0);
}
