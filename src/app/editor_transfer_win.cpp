// Handing the whole listing to an external editor: start it, put the text on the clipboard,
// bring its window forward and tell it to paste.
#include "app/clipboard_win.h"
#include "app/main_form_win.h"
#include "base/win/scoped_handle_win.h"
#include "listing/file_line.h"

namespace {

// How long RunEditor waits for the started editor to become ready for input, in milliseconds. When
// the time runs out, a notice is shown and the transfer goes on.
constexpr DWORD kEditorIdleTimeoutMs = 5000;

}  // namespace

void TZRKMainForm::EditExHidemaruExecute() {
  TransferToEditor(ProSetting.HidemaruPath, "Hidemaru32Class",
                   "秀丸が見つかりませんでした（－ω－）");
}

void TZRKMainForm::EditExEmEditorExecute() {
  TransferToEditor(ProSetting.EmEditorPath, "EmEditorMainFrame3",
                   "EmEditorが見つかりませんでした（－ω－）");
}

// The steps run in a fixed order: start the editor, fill the clipboard, then find the editor's
// window by class and paste. RunEditor reports its failures but returns nothing, so the paste can
// still reach an instance of the editor that was already running.
void TZRKMainForm::TransferToEditor(const std::string& editor_path, const char* window_class,
                                    const char* not_found_text) {
  const FilePathParts parts = SplitFilePath(editor_path);
  RunEditor(parts.folder, parts.name);

  std::string text = ZRKRitchEdit.Text();
  // The pasted text ends with a line break: "abc" becomes "abc\r\n", while an empty pane stays
  // empty.
  if (!text.empty() && text.back() != '\n') text.append("\r\n");
  // Pasting now would give the editor whatever the clipboard held before.
  if (!PutOnClipboard(text)) return;

  HWND editor = FindWindowA(window_class, nullptr);
  if (!editor) {
    application_.ShowMessageBox(not_found_text, MB_OK | MB_ICONQUESTION);
    return;
  }
  ActivateWindow(editor);
  SendMessageA(editor, WM_PASTE, 0, 0);
}

void TZRKMainForm::RunEditor(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    application_.ShowMessageBox("設定画面でパスを指定してください！（－ω－）",
                                MB_OK | MB_ICONWARNING);
    return;
  }
  STARTUPINFOA startup{};
  // The editor starts with this process's startup information, such as its show state.
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION info{};
  // CreateProcessA may write into its command line, so it gets a writable empty buffer rather than
  // a literal, and the editor receives no arguments.
  char command_line[1] = {'\0'};
  if (!CreateProcessA(path.c_str(), command_line, nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    application_.ShowMessageBox("起動失敗（－ω－）", MB_OK | MB_ICONWARNING);
    return;
  }
  ScopedKernelObject process(info.hProcess);
  ScopedKernelObject thread(info.hThread);
  // Zero means the editor is waiting for input. A timeout or failure only shows a notice.
  if (WaitForInputIdle(process.get(), kEditorIdleTimeoutMs) != 0) {
    application_.ShowMessageBox("起動完了までみとどけられませんでした（－ω－）",
                                MB_OK | MB_ICONQUESTION);
  }
}

void TZRKMainForm::ActivateWindow(HWND window) {
  const DWORD window_thread = GetWindowThreadProcessId(window, nullptr);
  const DWORD foreground_thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // SetActiveWindow acts only on the calling thread's input state, so the editor's thread is
  // briefly joined to the foreground thread's input and then detached again.
  if (window_thread != foreground_thread) {
    AttachThreadInput(window_thread, foreground_thread, TRUE);
    SetActiveWindow(window);
    AttachThreadInput(window_thread, foreground_thread, FALSE);
  }
  BringWindowToTop(window);
}
