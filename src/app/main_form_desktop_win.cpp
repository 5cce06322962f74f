// The main window's desktop commands: shortcuts to the program in the user's special folders,
// the version dialog and the online update.
#include <windows.h>

#include "app/main_form_win.h"
#include "base/win/module_path_win.h"
#include "desktop/version_dialog_win.h"
#include "desktop/shortcuts_win.h"
#include "update/update_agent_win.h"
#include "update/update_dialog_win.h"

namespace {

constexpr const char* kShortcutName = "Quorvel";

}  // namespace

void TZRKMainForm::ReportShortcutResult(const char* operation, bool succeeded) {
  // The success text has an ideographic space before its face, the failure text a plain one.
  std::string text = std::string("”") + operation + "”";
  text += succeeded ? "に成功しました　（・ω・）" : "に失敗しました （－ω－）";
  application_.ShowMessageBox(text, MB_OK);
}

void TZRKMainForm::ToolMakeStartUpExecute() {
  ReportShortcutResult("スタートアップに作成",
                       CreateStartupShortcut(ExecutableFilePath(), kShortcutName));
}

void TZRKMainForm::ToolDelStartUpExecute() {
  ReportShortcutResult("スタートアップから削除", DeleteStartupShortcut(kShortcutName));
}

void TZRKMainForm::ToolMakeStartMenuExecute() {
  ReportShortcutResult("スタートメニューに作成",
                       CreateProgramsShortcut(ExecutableFilePath(), kShortcutName));
}

void TZRKMainForm::ToolDelStartMenuExecute() {
  ReportShortcutResult("スタートメニューから削除", DeleteProgramsShortcut(kShortcutName));
}

void TZRKMainForm::ToolMakeDesktopExecute() {
  ReportShortcutResult("デスクトップに作成",
                       CreateDesktopShortcut(ExecutableFilePath(), kShortcutName));
}

void TZRKMainForm::ToolDelDesktopExecute() {
  ReportShortcutResult("デスクトップから削除", DeleteDesktopShortcut(kShortcutName));
}

void TZRKMainForm::HelpVersionExecute() {
  TZRKVersionDialog dialog(handle_);
  dialog.ShowModal();
}

void TZRKMainForm::MenuHelpVerUpClick() {
  TUpdateWindow window(handle_, CreateZUpdate());
  window.OnException = [this](const std::exception& error) {
    application_.HandleException(error);
  };
  window.ShowModal();
}
