// Handing the pane to an external editor, with a small editor of ours playing Hidemaru and
// EmEditor: it pastes the clipboard into "pasted.txt" beside itself.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace {

// Whether a process of this executable name runs.
bool ProcessRunning(const char* exe_name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    found = _stricmp(entry.szExeFile, exe_name) == 0;
  }
  CloseHandle(snapshot);
  return found;
}

struct Editor {
  const char* exe_name;
  const char* window_class;
  CommandId command;
  const char* not_found_text;
};
const Editor kHidemaru{"Hidemaru.exe", "Hidemaru32Class", kEditExHidemaru,
                       "秀丸が見つかりませんでした（－ω－）"};
const Editor kEmEditor{"EmEditor.exe", "EmEditorMainFrame3", kEditExEmEditor,
                       "EmEditorが見つかりませんでした（－ω－）"};

class EditorTransferTest : public MainWindowTest {
 protected:
  ~EditorTransferTest() override { CloseEditors(); }

  // Quorvel with two lines in its pane and the fake editor copied into the sandbox.
  void StartWithEditor(const Editor& editor, bool unlock, bool path_set) {
    Start(
        [&](ZProSetting& s) {
          s.Format = "$FileName";
          s.ExPassword = unlock;  // makes the store write EX_SETTING
          s.IsHidemaru = s.IsEmEditor = true;
          if (path_set) s.HidemaruPath = s.EmEditorPath = Sandbox(editor.exe_name);
        },
        unlock);
    CopyFileA(e2e::WindowsPath(FAKE_EDITOR_EXE).c_str(), Sandbox(editor.exe_name).c_str(), FALSE);
    MakeFiles(Sandbox("files"), {"表.txt", "b.c"});
    ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\表.txt"), Sandbox("files\\b.c")}));
  }
  std::string Pasted() { return e2e::ReadFileBytes(Sandbox("pasted.txt")); }
  bool WaitForPasted(const std::string& text) {
    return e2e::WaitUntil([&] { return Pasted() == text; }, 10000);
  }
  // Presses OK on the program's message box with this text; false if none came.
  bool AnswerBox(const std::string& text) {
    HWND box = WaitForMessageBox();
    if (!box || !MessageBoxHasText(box, text)) return false;
    e2e::PressButton(box, IDOK);
    e2e::Sync(main_);
    return true;
  }
  void CloseEditors() {
    for (const Editor* editor : {&kHidemaru, &kEmEditor}) {
      while (HWND window = FindWindowA(editor->window_class, nullptr)) {
        SendMessageA(window, WM_CLOSE, 0, 0);
        Sleep(50);
      }
    }
  }
};

TEST_F(EditorTransferTest, TheWholePaneArrivesInTheStartedEditor) {
  for (const Editor* editor : {&kHidemaru, &kEmEditor}) {
    SCOPED_TRACE(editor->exe_name);
    StartWithEditor(*editor, true, true);
    e2e::SetClipboardText("the user's old clipboard");
    Command(editor->command);
    EXPECT_TRUE(WaitForPasted("表.txt\r\nb.c\r\n")) << Pasted();
    EXPECT_EQ(e2e::AwaitClipboardText("表.txt\r\nb.c\r\n"), "表.txt\r\nb.c\r\n");
    EXPECT_NE(FindWindowA(editor->window_class, nullptr), nullptr);
    CloseEditors();
    CloseAndWait();
  }
}

TEST_F(EditorTransferTest, HiddenWithoutTheUnlockWhateverTheEditorFlagSays) {
  StartWithEditor(kHidemaru, false, true);
  // The command starts the editor, if it does, before it returns: no wait is needed to see
  // that it did not.
  Command(kEditExHidemaru);
  EXPECT_FALSE(ProcessRunning("Hidemaru.exe"));
  EXPECT_EQ(FindWindowA("Hidemaru32Class", nullptr), nullptr);
  EXPECT_EQ(quorvel_.WaitForDialog(300), nullptr);
  EXPECT_FALSE(e2e::FileExists(Sandbox("pasted.txt")));
}

TEST_F(EditorTransferTest, AMissingPathWarnsAndARunningEditorStillGetsThePaste) {
  StartWithEditor(kHidemaru, true, false);
  e2e::Process running_editor;
  ASSERT_TRUE(running_editor.Start(Sandbox("Hidemaru.exe")));
  ASSERT_NE(running_editor.WaitForWindow("Hidemaru32Class", nullptr, 10000), nullptr);
  Command(kEditExHidemaru);
  EXPECT_TRUE(AnswerBox("設定画面でパスを指定してください！（－ω－）"));
  EXPECT_TRUE(WaitForPasted("表.txt\r\nb.c\r\n")) << Pasted();
}

TEST_F(EditorTransferTest, NoEditorWindowSaysSoAndLeavesTheTextOnTheClipboard) {
  for (const Editor* editor : {&kHidemaru, &kEmEditor}) {
    SCOPED_TRACE(editor->exe_name);
    StartWithEditor(*editor, true, false);
    Command(editor->command);
    EXPECT_TRUE(AnswerBox("設定画面でパスを指定してください！（－ω－）"));
    EXPECT_TRUE(AnswerBox(editor->not_found_text));
    EXPECT_EQ(e2e::AwaitClipboardText("表.txt\r\nb.c\r\n"), "表.txt\r\nb.c\r\n");
    CloseAndWait();
  }
}

// What stands at the configured path decides the first message; the text reaches the
// clipboard in every case, and an editor window that exists gets the paste.
TEST_F(EditorTransferTest, AnEditorThatDoesNotStartOrIsSlowToStartIsReported) {
  struct Case {
    const char* what;
    const char* file_name;  // at the configured path
    bool fake_editor;       // the fake editor there, or a file that is no program
    std::vector<std::string> boxes;
    const char* pasted;
  };
  const Case cases[] = {
      {"no program",
       "Hidemaru.exe",
       false,
       {"起動失敗（－ω－）", "秀丸が見つかりませんでした（－ω－）"},
       ""},
      {"busy for 7 s",
       "BusyHidemaru.exe",
       true,
       {"起動完了までみとどけられませんでした（－ω－）"},
       "表.txt\r\nb.c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(
        [&](ZProSetting& s) {
          s.Format = "$FileName";
          s.ExPassword = true;
          s.IsHidemaru = true;
          s.HidemaruPath = Sandbox(c.file_name);
        },
        true);
    if (c.fake_editor) {
      CopyFileA(e2e::WindowsPath(FAKE_EDITOR_EXE).c_str(), Sandbox(c.file_name).c_str(), FALSE);
    } else {
      e2e::WriteFileBytes(Sandbox(c.file_name), "this is no program\r\n");
    }
    MakeFiles(Sandbox("files"), {"表.txt", "b.c"});
    ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\表.txt"), Sandbox("files\\b.c")}));
    e2e::SetClipboardText("the user's old clipboard");
    e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kEditExHidemaru, 0), 0);
    for (const std::string& box : c.boxes) EXPECT_TRUE(AnswerBox(box)) << box;
    EXPECT_EQ(e2e::AwaitClipboardText("表.txt\r\nb.c\r\n"), "表.txt\r\nb.c\r\n");
    if (*c.pasted) {
      EXPECT_TRUE(WaitForPasted(c.pasted)) << Pasted();
    } else {
      EXPECT_FALSE(e2e::FileExists(Sandbox("pasted.txt")));
    }
    EXPECT_EQ(quorvel_.WaitForDialog(300), nullptr) << "no further message";
    CloseEditors();
    CloseAndWait();
  }
}

TEST_F(EditorTransferTest, AnEmptyPaneEmptiesTheClipboardAndPastesNothing) {
  StartWithEditor(kEmEditor, true, true);
  Command(kEditClear);
  e2e::SetClipboardText("the user's old clipboard");
  Command(kEditExEmEditor);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(Sandbox("pasted.txt")); }, 10000));
  EXPECT_EQ(Pasted(), "");
  EXPECT_EQ(e2e::AwaitClipboardText(""), "");
}

}  // namespace
