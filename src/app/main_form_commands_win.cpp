// The main window's commands: their dispatch, menus, accelerators and hints, and the file,
// edit and view commands.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <fstream>
#include <functional>
#include <vector>

#include "app/clipboard_win.h"
#include "app/main_form_win.h"
#include "settings/settings_dialog_win.h"

// Action states are stored by offset from kFileSaveAction, so kFileSaveAction is slot 0 and the
// ids must follow on without gaps. at() throws std::out_of_range for an id outside the array.
TZRKMainForm::ActionState& TZRKMainForm::State(CommandId id) {
  return action_states_.at(id - kFileSaveAction);
}

// Only records the state. ExecuteCommand and UpdateMenuItems read it on each use, while visibility
// reaches the menus only when BuildMenus runs again.
void TZRKMainForm::SetActionState(CommandId id, bool enabled, bool visible) {
  State(id).enabled = enabled;
  State(id).visible = visible;
}

void TZRKMainForm::SetChecked(CommandId id, bool checked) { State(id).checked = checked; }

// Takes a WM_COMMAND id; an id with no action is ignored.
void TZRKMainForm::ExecuteCommand(UINT id) {
  const Action* action = FindAction(id);
  if (!action) return;
  // A hidden or disabled command does nothing, from its shortcut either.
  const ActionState& state = State(action->id);
  if (!state.enabled || !state.visible) return;
  switch (action->id) {
    case kFileSaveAction: FileSaveActionExecute(); break;
    case kFileExit: FileExitExecute(); break;
    case kEditAllSelect: EditAllSelectExecute(); break;
    case kEditCopy: EditCopyExecute(); break;
    case kEditPaste: EditPasteExecute(); break;
    case kEditClear: EditClearExecute(); break;
    case kEditFind: EditFindExecute(); break;
    case kEditEditMode: EditEditModeExecute(); break;
    case kEditExHidemaru: EditExHidemaruExecute(); break;
    case kEditExEmEditor: EditExEmEditorExecute(); break;
    case kViewStatusBar: ViewStatusBarExecute(); break;
    case kViewMostTop: ViewMostTopExecute(); break;
    case kViewRestore: ViewRestoreExecute(); break;
    case kToolOption: ToolOptionExecute(); break;
    case kToolMakeStartUp: ToolMakeStartUpExecute(); break;
    case kToolDelStartUp: ToolDelStartUpExecute(); break;
    case kToolMakeStartMenu: ToolMakeStartMenuExecute(); break;
    case kToolDelStartMenu: ToolDelStartMenuExecute(); break;
    case kToolMakeDesktop: ToolMakeDesktopExecute(); break;
    case kToolDelDesktop: ToolDelDesktopExecute(); break;
    case kHelpVersion: HelpVersionExecute(); break;
    case kMenuHelpVerUp: MenuHelpVerUpClick(); break;
    case kSeparator: break;
  }
}

namespace {

// Builds one popup from a definition, skipping the items `visible` rejects. Example: the items A,
// separator, hidden B, separator, C give A, one separator, C. A leading separator is dropped
// because no item came before it, and a trailing one because no item follows.
HMENU MakeMenu(std::span<const CommandId> items, const std::function<bool(CommandId)>& visible) {
  HMENU menu = CreatePopupMenu();
  // A separator only between two visible groups: none first, last or twice in a row.
  bool separator_pending = false;
  bool any_item = false;
  for (CommandId id : items) {
    if (id == kSeparator) {
      separator_pending = any_item;
      continue;
    }
    if (!visible(id)) continue;
    if (separator_pending) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    separator_pending = false;
    any_item = true;
    // Every id in a definition other than kSeparator must have an action, because the result is
    // used without a null check.
    const Action* action = FindAction(id);
    std::string text = action->caption;
    if (action->shortcut_text) text.append("\t").append(action->shortcut_text);
    AppendMenuA(menu, MF_STRING, id, text.c_str());
  }
  return menu;
}

}  // namespace

// Rebuilds the whole bar and the pane's popup from their definitions; this is how visibility
// changes reach the menus.
void TZRKMainForm::BuildMenus() {
  auto visible = [this](CommandId id) { return State(id).visible; };
  HMENU bar = CreateMenu();
  for (const MenuDefinition& definition : MainMenuDefinition()) {
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(MakeMenu(definition.items, visible)),
                definition.caption);
  }
  // The new bar is set before the old one is destroyed, so the window never holds a destroyed
  // menu.
  HMENU old = GetMenu(handle_);
  SetMenu(handle_, bar);
  if (old) DestroyMenu(old);
  pane_menu_.reset(MakeMenu(PaneMenuDefinition(), visible));
}

void TZRKMainForm::BuildTrayMenu() {
  // The tray menu shows every item, whatever its visible state.
  HMENU menu = MakeMenu(TrayMenuDefinition(), [](CommandId) { return true; });
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 0, "キャンセル");  // only closes the menu
  ZRKTrayPopupMenu.SetMenu(menu, handle_);
}

void TZRKMainForm::BuildAccelerators() {
  std::vector<ACCEL> table;
  // Only actions with shortcut flags get a key. The entry's command is the action's id, so the key
  // sends the same WM_COMMAND as the menu item.
  for (const Action& action : AllActions()) {
    if (action.shortcut_flags) table.push_back({action.shortcut_flags, action.shortcut_key,
                                                static_cast<WORD>(action.id)});
  }
  accelerators_ = CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
}

bool TZRKMainForm::PreTranslateMessage(MSG& msg) {
  // The find dialog gets the message first so its own keys, such as Tab and Enter, work inside it.
  // A true result means the message was handled.
  if (ZRKFindDialog.IsDialogMessage(msg)) return true;
  if (!handle_ || !accelerators_) return false;
  // Shortcuts apply only to messages for the main window or its children, not to other top-level
  // windows such as the find dialog.
  if (msg.hwnd != handle_ && !IsChild(handle_, msg.hwnd)) return false;
  return TranslateAcceleratorA(handle_, accelerators_, &msg) != 0;
}

void TZRKMainForm::UpdateMenuItems(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    // Items whose id has no action, such as submenus, for which GetMenuItemID gives -1, are left
    // as they are.
    if (!FindAction(id)) continue;
    const ActionState& state = State(static_cast<CommandId>(id));
    EnableMenuItem(menu, id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

void TZRKMainForm::ShowMenuHint(UINT item, UINT flags) {
  if (!status_bar_auto_hint_) return;
  const Action* action = (flags & (MF_POPUP | MF_SEPARATOR)) ? nullptr : FindAction(item);
  // WM_MENUSELECT reports the menu's closing with flags 0xFFFF. The hint is then cleared, as it is
  // for submenus and separators.
  const bool menu_closed = flags == 0xFFFF;
  const char* hint = (action && !menu_closed && action->hint) ? action->hint : "";
  // The bar shows its simple part; its first part gets the hint too, so that the bar's window
  // text is what it shows (a simple bar answers WM_GETTEXT from that part).
  SendMessageA(status_bar_, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(hint));
  SendMessageA(status_bar_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(hint));
}

void TZRKMainForm::ShowPaneMenu(LPARAM lparam) {
  // Cast through short so that coordinates left of or above the primary screen stay negative; -1,
  // -1 comes from the menu key or Shift+F10.
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (at.x == -1 && at.y == -1) {  // from the keyboard: at the pane's corner
    at = {0, 0};
    ClientToScreen(ZRKRitchEdit.Handle(), &at);
  }
  // The chosen item comes to the main window as WM_COMMAND.
  TrackPopupMenu(pane_menu_.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, handle_,
                 nullptr);
}

void TZRKMainForm::FileSaveActionExecute() {
  char file_name[MAX_PATH] = {};
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = handle_;
  // Pairs of label and pattern, each ending with a zero byte; the list ends with one more zero
  // from the literal's end.
  dialog.lpstrFilter =
      "テキストファイル(*.txt)\0*.txt\0CSV形式ファイル(*.csv)\0*.csv\0すべてのファイル(*.*)\0*.*\0";
  dialog.lpstrFile = file_name;
  dialog.nMaxFile = sizeof(file_name);
  dialog.lpstrDefExt = "TXT";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER |
                 OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameA(&dialog)) return;

  std::string text = ZRKRitchEdit.Text();
  // Every line ends with a line break, the last one too.
  if (!text.empty() && text.back() != '\n') text.append("\r\n");
  // Opened in binary mode, so the "\r\n" line breaks are written as they are.
  std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // Checked after close so that a failed flush counts too. The message shows on any failure to
  // open, write or close.
  if (!out) {
    application_.ShowMessageBox("ファイル保存時エラー！(おそらくディスクがいっぱい)",
                                MB_OK | MB_ICONERROR);
  }
}

// Posted, so the close runs through the window's usual WM_CLOSE handling after this command
// returns.
void TZRKMainForm::FileExitExecute() { PostMessageA(handle_, WM_CLOSE, 0, 0); }

void TZRKMainForm::EditAllSelectExecute() { ZRKRitchEdit.SelectAll(); }

// An empty selection puts an empty text on the clipboard; PutOnClipboard reports any failure.
void TZRKMainForm::EditCopyExecute() { PutOnClipboard(ZRKRitchEdit.SelectedText()); }

void TZRKMainForm::EditPasteExecute() { ZRKRitchEdit.Paste(); }

void TZRKMainForm::EditClearExecute() { ZRKRitchEdit.Clear(); }

void TZRKMainForm::EditFindExecute() {
  RECT pane{};
  GetWindowRect(ZRKRitchEdit.Handle(), &pane);
  // Beside the pane's right edge, level with its top.
  ZRKFindDialog.Execute(handle_, POINT{pane.right, pane.top});
}

void TZRKMainForm::ZRKFindDialogFind(TFindDialog& dialog) {
  LONG start = 0, end = 0;
  ZRKRitchEdit.GetSelection(start, end);
  // With a selection, the search starts at its end: after a match at 10 to 15, the next search
  // starts at 15 and finds the next match, not the same one. Without a selection it starts at 0,
  // and when nothing is found the selection stays unchanged.
  const LONG from = (start == end) ? 0 : end;
  const std::string text = dialog.FindText();
  LONG match_end = 0;
  const LONG found = ZRKRitchEdit.FindForward(text, from, &match_end);
  if (found < 0) return;
  SetFocus(ZRKRitchEdit.Handle());
  ZRKRitchEdit.SetSelection(found, match_end);
}

void TZRKMainForm::EditEditModeExecute() {
  // Each view or mode toggle flips its setting and applies it at once.
  ProSetting.EditMode = !ProSetting.EditMode;
  ApplyEditMode();
}

void TZRKMainForm::ViewStatusBarExecute() {
  ProSetting.StatusBar = !ProSetting.StatusBar;
  ApplyStatusBar();
}

void TZRKMainForm::ViewMostTopExecute() {
  ProSetting.TopMost = !ProSetting.TopMost;
  ApplyMostTop();
}

void TZRKMainForm::ViewRestoreExecute() {
  application_.Restore();
  ShowWindow(handle_, SW_SHOWNORMAL);
}

void TZRKMainForm::ToolOptionExecute() {
  {
    TZRKSettingForm form(handle_);
    form.ProSetting = ProSetting;
    // No hints in the status bar while the dialog is open; back on even if it fails.
    struct AutoHintOff {
      bool& auto_hint;
      explicit AutoHintOff(bool& flag) : auto_hint(flag) { auto_hint = false; }
      ~AutoHintOff() { auto_hint = true; }
    } hints_off(status_bar_auto_hint_);
    // The dialog edits a copy, and only OK writes it back.
    if (form.ShowModal() == IDOK) ProSetting = form.ProSetting;
  }
  // Runs after the dialog is closed and hints are back on, after Cancel too, when it re-applies
  // the unchanged settings.
  ApplySettings();
}
