/*
 * Implements the fixture that gives each test a sandbox folder named after its suite and test,
 * writes the settings INI there, starts the program and finds its main window, status bar and
 * pane. Start must run first, because Restart, the pane readers and the INI readers all use the
 * folder_ and main_ it fills. The helpers read the pane as text, lines or a selection, read keys
 * from the INI, wait for dialogs and take screenshots. The destructor ends the process through
 * Kill.
 */
#include "main_window_fixture.h"

#include <windows.h>
#include <richedit.h>

#include <sstream>

#include "settings/settings_store.h"

MainWindowTest::~MainWindowTest() { quorvel_.Kill(); }

void MainWindowTest::Start(const std::function<void(ZProSetting&)>& configure,
                           bool unlock_hidden) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = e2e::MakeSandbox(std::string(info->test_suite_name()) + "." + info->name());
  ZProSetting setting;
  InitProSetting(setting, folder_ + "\\Quorvel.exe");
  // The settings are saved only when a test passes configure; otherwise this writes no INI.
  if (configure) {
    configure(setting);
    ASSERT_EQ(SaveProSetting(setting), IniSaveResult::kSaved);
  }
  if (unlock_hidden) {
    std::string ini = e2e::ReadFileBytes(setting.IniFileName);
    const std::size_t basic = ini.find("[BASIC]\r\n");
    ASSERT_NE(basic, std::string::npos);
    // 9 is the length of "[BASIC]\r\n", so the key becomes the first line of that section.
    ini.insert(basic + 9, "EX_PASSWORD=1\r\n");
    e2e::WriteFileBytes(setting.IniFileName, ini);
  }
  Restart();
}

void MainWindowTest::Restart() {
  ASSERT_TRUE(quorvel_.Start(folder_ + "\\Quorvel.exe"));
  main_ = quorvel_.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  ASSERT_NE(main_, nullptr);
  status_bar_ = GetDlgItem(main_, 2);
  // Pane is looked up by control id 1 on every call, so this checks once that the control exists
  // before any test uses it.
  ASSERT_NE(Pane(), nullptr);
}

void MainWindowTest::CloseAndWait() {
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ(quorvel_.WaitForExit(15000), 0);
}

void MainWindowTest::Command(CommandId id) {
  e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  e2e::Sync(main_);
}

std::string MainWindowTest::PaneText() { return quorvel_.RichEditText(Pane()); }

// A lone CR, a lone LF or a CRLF pair each end one line, and a trailing break adds no empty line:
// "a\r\n\r\nb" gives {"a", "", "b"}.
std::vector<std::string> MainWindowTest::PaneLines() {
  std::vector<std::string> lines;
  std::string text = PaneText();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

std::pair<int, int> MainWindowTest::Selection() {
  DWORD start = 0, end = 0;
  const LRESULT packed = SendMessageA(Pane(), EM_GETSEL, 0, 0);
  // EM_GETSEL packs both positions into one result, so only the low 16 bits of each are kept.
  start = LOWORD(packed);
  end = HIWORD(packed);
  return {static_cast<int>(start), static_cast<int>(end)};
}

std::string MainWindowTest::IniText() { return e2e::ReadFileBytes(Sandbox("Quorvel.ini")); }

std::string MainWindowTest::IniValue(const std::string& key) {
  const std::string text = IniText();
  const std::string needle = "\n" + key + "=";
  // The leading "\n" lets a key on the first line match and gives only whole key names. The first
  // match wins, whatever its section. For "A=1\r\n", at is 0 and start is 0 + 3 - 1 = 2, which
  // gives "1".
  const std::size_t at = ("\n" + text).find(needle);
  if (at == std::string::npos) return "";
  const std::size_t start = at + needle.size() - 1;
  const std::size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

HWND MainWindowTest::WaitForMessageBox() { return quorvel_.WaitForDialog(10000); }

bool MainWindowTest::MessageBoxHasText(HWND box, const std::string& text) {
  for (const std::string& child : e2e::ChildTexts(box)) {
    if (child == text) return true;
  }
  return false;
}

void MainWindowTest::Screenshot(const std::string& name) {
  // Let every window of the program paint first.
  e2e::Sync(main_, 5000);
  Sleep(400);
  e2e::Screenshot(e2e::ScreenshotFolder() + "\\" + name + ".bmp");
}

void MakeFiles(const std::string& root, const std::vector<std::string>& relative_paths) {
  CreateDirectoryA(root.c_str(), nullptr);
  for (const std::string& relative : relative_paths) {
    std::size_t pos = 0;
    while ((pos = relative.find('\\', pos)) != std::string::npos) {
      CreateDirectoryA((root + "\\" + relative.substr(0, pos)).c_str(), nullptr);
      ++pos;
    }
    // A path ending in a backslash only makes folders. Any other path gets a one-byte file after
    // the loop has made its parent folders.
    if (!relative.empty() && relative.back() != '\\') {
      e2e::WriteFileBytes(root + "\\" + relative, "x");
    }
  }
}
