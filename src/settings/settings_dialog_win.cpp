#include "settings/settings_dialog_win.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "base/win/dpi_win.h"
#include "base/win/modal_dialog_win.h"
#include "base/win/window_text_win.h"
#include "settings/directory_chooser_win.h"
#include "settings/settings_dialog_model.h"

namespace {

bool Checked(HWND check_box) { return SendMessageA(check_box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

struct EditorFile {
  const char* file_name;
  const char* filter;  // description, then the pattern
  const char* initial_dir;
  const char* title;
};

// The open dialog, set up afresh for one editor; the chosen full path, or "" when cancelled.
std::string ChooseEditorFile(HWND owner, const EditorFile& editor) {
  char path[MAX_PATH] = {};
  lstrcpynA(path, editor.file_name, sizeof(path));
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = editor.filter;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof(path);
  dialog.lpstrInitialDir = editor.initial_dir;
  dialog.lpstrTitle = editor.title;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  return GetOpenFileNameA(&dialog) ? std::string(path) : std::string();
}

// Filters hold their own terminating NULs: description, pattern, and the list's end.
constexpr char kHidemaruFilter[] = "秀丸本体(Hidemaru.exe)\0Hidemaru.exe\0";
constexpr char kEmEditorFilter[] = "EmEditor本体(EmEditor.exe)\0EmEditor.exe\0";

}  // namespace

bool SameTextByLocale(std::string_view a, std::string_view b) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

int TZRKSettingForm::ShowModal() {
  // CreateControls fills the empty frame.
  const INT_PTR result = RunEmptyDialog(owner_, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                        &TZRKSettingForm::DialogProc, this);
  handle_ = nullptr;
  template_edit_ = nullptr;
  failure_.RethrowIfAny();
  return result == IDOK ? IDOK : IDCANCEL;
}

INT_PTR CALLBACK TZRKSettingForm::DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  auto* form = DialogObject<TZRKSettingForm>(dialog, message, lparam);
  if (!form) return FALSE;
  if (message == WM_INITDIALOG) form->handle_ = dialog;
  // A failure closes the dialog as cancelled; ShowModal throws it.
  return form->failure_.Guard(dialog, IDCANCEL,
                              [&] { return form->HandleMessage(message, wparam, lparam); });
}

INT_PTR TZRKSettingForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      CreateControls();
      PlaceOverOwner();
      FormCreate();
      FormShow();
      return TRUE;  // focus to the first tab stop
    case WM_COMMAND:
      HandleCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return TRUE;
    case WM_CONTEXTMENU:  // a right click on the template box's button
      if (reinterpret_cast<HWND>(wparam) != Control(kZRKSFormat)) return FALSE;
      ShowPopupMenu(lparam);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return HeadingColors(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case kWmDpiChanged:
      DpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return TRUE;
  }
  return FALSE;
}

void TZRKSettingForm::HandleCommand(int id, int code, HWND sender) {
  // Esc and the close box come as IDCANCEL, Enter as IDOK.
  if (id == IDCANCEL) return (void)EndDialog(handle_, IDCANCEL);
  if (id == IDOK) return ZRKSOkButtonClick();
  if (!sender) {  // a menu item
    const std::size_t index = static_cast<std::size_t>(id - kZRKSPopupFirstItem);
    if (id >= kZRKSPopupFirstItem && index < PlaceholderMenuItems().size()) {
      PopupClick(PlaceholderMenuItems()[index].name);
    }
    return;
  }
  switch (id) {
    case kZRKSListBox:
      if (code == LBN_SELCHANGE) ZRKSListBoxClick();
      return;
    case kZRKSDelFormatButton:
      if (code == BN_CLICKED) ZRKSDelFormatButtonClick();
      return;
    case kZRKSExHidemaruPathButton:
      if (code == BN_CLICKED) ZRKSExHidemaruPathButtonClick();
      return;
    case kZRKSExEmeditorPathButton:
      if (code == BN_CLICKED) ZRKSExEmeditorPathButtonClick();
      return;
    case kZRKSFormat:
      if (code == CBN_EDITCHANGE) ZRKSEditBoxChange(sender);
      if (code == CBN_SELCHANGE) TemplateEntryPicked(sender);
      return;
  }
  // Both handlers look at the sender's name and ignore the controls they do not know.
  if (code == EN_CHANGE) ZRKSEditBoxChange(sender);
  if (code == BN_CLICKED) ZRKSCheckBoxChange(sender);
}

void TZRKSettingForm::TemplateEntryPicked(HWND box) {
  // The box shows the picked entry only after this notification; the record gets it now.
  const LRESULT picked = SendMessageA(box, CB_GETCURSEL, 0, 0);
  if (picked == CB_ERR) return;
  std::string text(static_cast<std::size_t>(SendMessageA(box, CB_GETLBTEXTLEN, picked, 0)) + 1,
                   '\0');
  text.resize(static_cast<std::size_t>(
      SendMessageA(box, CB_GETLBTEXT, picked, reinterpret_cast<LPARAM>(text.data()))));
  SetWindowTextA(box, text.c_str());
  ZRKSEditBoxChange(box);
}

INT_PTR TZRKSettingForm::HeadingColors(HDC dc, HWND control) {
  if (GetDlgCtrlID(control) != kZRKSStaticText) return FALSE;
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 128));
  return reinterpret_cast<INT_PTR>(heading_brush_.get());
}

LRESULT CALLBACK TZRKSettingForm::TemplateEditProc(HWND edit, UINT message, WPARAM wparam,
                                                   LPARAM lparam, UINT_PTR id, DWORD_PTR form) {
  if (message == WM_CONTEXTMENU) {
    reinterpret_cast<TZRKSettingForm*>(form)->ShowPopupMenu(lparam);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &TZRKSettingForm::TemplateEditProc, id);
  return DefSubclassProc(edit, message, wparam, lparam);
}

void TZRKSettingForm::ShowPopupMenu(LPARAM screen_point) {
  POINT at{static_cast<short>(LOWORD(screen_point)), static_cast<short>(HIWORD(screen_point))};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: below the box's left corner
    RECT box{};
    GetWindowRect(Control(kZRKSFormat), &box);
    at = {box.left, box.bottom};
  }
  TrackPopupMenu(ZRKSPopupMenu.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, handle_,
                 nullptr);
}

void TZRKSettingForm::FormCreate() {
  SendMessageA(Control(kZRKSListBox), LB_SETCURSEL, 0, 0);
  ZRKSListBoxClick();
  SetWindowTextA(handle_, "Quorvel 設定");
  // The caption shows the program's icon beside its system menu, as the main window does.
  if (const HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON")) {
    SendMessageA(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
}

void TZRKSettingForm::FormShow() {
  auto check = [this](int id, bool checked) {
    SendMessageA(Control(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  check(kZRKSAutoClip, ProSetting.AutoClip);
  check(kZRKSAutoClear, ProSetting.AutoClear);
  check(kZRKSFolderSearch, ProSetting.FolderSearch);
  // Filling an edit notifies a change, which copies the same text back: harmless.
  SetWindowTextA(Control(kZRKSDelFormat), ProSetting.DelFormat.c_str());
  SetWindowTextA(Control(kZRKSFormat), ProSetting.Format.c_str());
  check(kZRKSWindowPositionFlg, ProSetting.WindowPositionFlg);
  check(kZRKSWindowSizeFlg, ProSetting.WindowSizeFlg);
  check(kZRKSAutoTasktray, ProSetting.AutoTasktray);
  check(kZRKSExitCheck, ProSetting.ExitCheck);
  check(kZRKSViewStop, ProSetting.ViewStopFlg);
  check(kZRKSStartMinimize, ProSetting.StartMinimize);
  check(kZRKSExHidemaru, ProSetting.IsHidemaru);
  SetWindowTextA(Control(kZRKSExHidemaruPath), ProSetting.HidemaruPath.c_str());
  EnableWindow(Control(kZRKSExHidemaruPath), ProSetting.IsHidemaru);
  check(kZRKSExEmeditor, ProSetting.IsEmEditor);
  SetWindowTextA(Control(kZRKSExEmeditorPath), ProSetting.EmEditorPath.c_str());
  EnableWindow(Control(kZRKSExEmeditorPath), ProSetting.IsEmEditor);
  if (ProSetting.ExPassword) {
    SendMessageA(Control(kZRKSListBox), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(SettingPages()[2].list_text));
  }
  // The list is still empty, so the text in the box stays as it is.
  for (const std::string& entry : ProSetting.FormatHis) {
    SendMessageA(Control(kZRKSFormat), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

void TZRKSettingForm::ZRKSListBoxClick() {
  const LRESULT index = SendMessageA(Control(kZRKSListBox), LB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<std::size_t>(index) >= SettingPages().size()) return;
  ShowPage(static_cast<int>(index));
  SetWindowTextA(Control(kZRKSStaticText), SettingPages()[index].hint);
}

void TZRKSettingForm::ZRKSEditBoxChange(HWND sender) {
  if (std::string* field = EditBoxField(ProSetting, ControlName(sender))) {
    *field = WindowTextOf(sender);
  }
}

void TZRKSettingForm::ZRKSCheckBoxChange(HWND sender) {
  const std::string name = ControlName(sender);
  bool* field = CheckBoxField(ProSetting, name);
  if (!field) return;
  *field = Checked(sender);
  if (name == "ZRKSExHidemaru") EnableWindow(Control(kZRKSExHidemaruPath), *field);
  if (name == "ZRKSExEmeditor") EnableWindow(Control(kZRKSExEmeditorPath), *field);
}

void TZRKSettingForm::ZRKSDelFormatButtonClick() {
  std::string directory;  // empty: the chooser starts in the current directory
  if (SelectDirectory(handle_, directory)) {
    SetWindowTextA(Control(kZRKSDelFormat), directory.c_str());
  }
}

void TZRKSettingForm::ZRKSExHidemaruPathButtonClick() {
  const std::string path = ChooseEditorFile(
      handle_,
      {"Hidemaru.exe", kHidemaruFilter, "C:\\Program Files\\Hidemaru", "秀丸本体を指定する"});
  if (!path.empty()) SetWindowTextA(Control(kZRKSExHidemaruPath), path.c_str());
}

void TZRKSettingForm::ZRKSExEmeditorPathButtonClick() {
  const std::string path = ChooseEditorFile(
      handle_,
      {"EmEditor.exe", kEmEditorFilter, "C:\\Program Files\\EmEditor", "EmEditor本体を指定する"});
  if (!path.empty()) SetWindowTextA(Control(kZRKSExEmeditorPath), path.c_str());
}

void TZRKSettingForm::PopupClick(const std::string& item_name) {
  const PlaceholderItem* item = FindPlaceholderItem(item_name);
  if (!item || !template_edit_) return;
  switch (item->kind) {
    case PlaceholderKind::kInsert:
      // The box reports the change itself, which copies the text into the record.
      SendMessageA(template_edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(item->text));
      return;
    case PlaceholderKind::kClear:
      // Only the box: the record's history stays whole for the next opening. The emptied
      // text is the template from now on, as if the user had deleted it.
      SendMessageA(Control(kZRKSFormat), CB_RESETCONTENT, 0, 0);
      SetWindowTextA(Control(kZRKSFormat), "");
      ZRKSEditBoxChange(Control(kZRKSFormat));
      return;
    case PlaceholderKind::kSeparator:
      return;
  }
}

void TZRKSettingForm::ZRKSOkButtonClick() {
  UpdateFormatHistory(ProSetting.FormatHis, ProSetting.Format, SameTextByLocale);
  EndDialog(handle_, IDOK);
}
