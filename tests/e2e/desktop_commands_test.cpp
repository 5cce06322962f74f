// The Tools menu's shortcut commands and the Help menu's version dialog, run in the real
// program. The shortcuts go to the current user's folders of this test's Wine prefix.
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/win/com_ptr_win.h"
#include "desktop/version_dialog_win.h"
#include "main_window_fixture.h"

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

std::string FolderPath(int folder) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path))) return "";
  return path;
}

// The program a shortcut starts and the folder it starts it in, read through the shell.
std::pair<std::string, std::string> ReadLink(const std::string& link_file) {
  ComPtr<IShellLinkA> link;
  ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
      FAILED(file->Load(Wide(link_file).c_str(), STGM_READ))) {
    return {"<unreadable>", ""};
  }
  char path[MAX_PATH] = {}, directory[MAX_PATH] = {};
  link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetWorkingDirectory(directory, MAX_PATH);
  return {path, directory};
}

int CountFiles(const std::string& pattern) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 1;
  while (FindNextFileA(search, &found)) ++count;
  FindClose(search);
  return count;
}

struct ShortcutFolder {
  const char* name;
  int user_folder;
  int common_folder;
  CommandId make, remove;
  const char *made, *make_failed, *removed, *remove_failed;
};

const ShortcutFolder kFolders[] = {
    {"Startup", CSIDL_STARTUP, CSIDL_COMMON_STARTUP, kToolMakeStartUp, kToolDelStartUp,
     "”スタートアップに作成”に成功しました　（・ω・）",
     "”スタートアップに作成”に失敗しました （－ω－）",
     "”スタートアップから削除”に成功しました　（・ω・）",
     "”スタートアップから削除”に失敗しました （－ω－）"},
    {"Programs", CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, kToolMakeStartMenu, kToolDelStartMenu,
     "”スタートメニューに作成”に成功しました　（・ω・）",
     "”スタートメニューに作成”に失敗しました （－ω－）",
     "”スタートメニューから削除”に成功しました　（・ω・）",
     "”スタートメニューから削除”に失敗しました （－ω－）"},
    {"Desktop", CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, kToolMakeDesktop,
     kToolDelDesktop, "”デスクトップに作成”に成功しました　（・ω・）",
     "”デスクトップに作成”に失敗しました （－ω－）",
     "”デスクトップから削除”に成功しました　（・ω・）",
     "”デスクトップから削除”に失敗しました （－ω－）"},
};

class DesktopCommandsTest : public MainWindowTest {
 protected:
  // Runs the command and answers its message box; returns the box's text, or "<no box>".
  std::string RunAndAnswer(CommandId id) {
    Command(id);
    HWND box = WaitForMessageBox();
    if (!box) return "<no box>";
    std::string text = "<no text>";
    for (int control : {0xFFFF, 0xFFFE}) {  // the message's static text
      HWND label = GetDlgItem(box, control);
      if (label && !e2e::WindowText(label).empty()) text = e2e::WindowText(label);
    }
    if (text == "<no text>") {
      for (const std::string& child : e2e::ChildTexts(box)) {
        if (child.find("しました") != std::string::npos) text = child;
      }
    }
    e2e::PressButton(box, IDOK);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }, 5000));
    e2e::Sync(main_);
    return text;
  }

  ComApartment com_;
};

TEST_F(DesktopCommandsTest, ShortcutsMadeAndRemovedInTheUsersOwnFolders) {
  ASSERT_TRUE(com_.ok());
  const std::string profile = FolderPath(CSIDL_PROFILE);
  ASSERT_FALSE(profile.empty());
  Start();
  const std::string program = Sandbox("Quorvel.exe");
  for (const ShortcutFolder& f : kFolders) {
    SCOPED_TRACE(f.name);
    const std::string folder = FolderPath(f.user_folder);
    const std::string common = FolderPath(f.common_folder);
    // The user's own folder, inside this prefix's user profile.
    ASSERT_EQ(folder.rfind(profile + "\\", 0), 0u) << folder;
    ASSERT_NE(folder, common);
    // Not a link out of the prefix (Wine links some user folders to the Linux home).
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
        << folder << " leads out of the prefix";
    const std::string link = folder + "\\Quorvel.lnk";
    DeleteFileA(link.c_str());
    const bool common_had_one = e2e::FileExists(common + "\\Quorvel.lnk");

    // Made twice: one file, the program and its folder (no trailing backslash) in it.
    EXPECT_EQ(RunAndAnswer(f.make), f.made);
    EXPECT_EQ(RunAndAnswer(f.make), f.made);
    EXPECT_EQ(CountFiles(folder + "\\Quorvel*"), 1);
    EXPECT_EQ(ReadLink(link), std::make_pair(program, folder_));
    EXPECT_EQ(e2e::FileExists(common + "\\Quorvel.lnk"), common_had_one);

    EXPECT_EQ(RunAndAnswer(f.remove), f.removed);
    EXPECT_FALSE(e2e::FileExists(link));
    // Nothing left to remove: the failure text.
    EXPECT_EQ(RunAndAnswer(f.remove), f.remove_failed);
    DeleteFileA(link.c_str());
  }
  CloseAndWait();
}

// Wine answers the version question as the system it is told to be, per program.
class WineVersionOverride {
 public:
  explicit WineVersionOverride(const char* version) {
    if (!version) return;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                        &disposition) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    created_key_ = disposition == REG_CREATED_NEW_KEY;
    set_ = RegSetValueExA(key_, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                          static_cast<DWORD>(strlen(version) + 1)) == ERROR_SUCCESS;
  }
  // Takes away only what it added.
  ~WineVersionOverride() {
    if (!key_) return;
    if (set_) RegDeleteValueA(key_, "Version");
    RegCloseKey(key_);
    if (created_key_) RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
  }
  WineVersionOverride(const WineVersionOverride&) = delete;
  WineVersionOverride& operator=(const WineVersionOverride&) = delete;
  bool set() const { return set_; }

 private:
  static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Quorvel.exe";
  HKEY key_ = nullptr;
  bool created_key_ = false;
  bool set_ = false;
};

// The colours on the screen in `area` (screen coordinates), row by row.
std::vector<COLORREF> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) pixels.push_back(GetPixel(screen, x, y));
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}

class VersionDialogTest : public MainWindowTest {
 protected:
  HWND Open() {
    Command(kHelpVersion);
    dialog_ = quorvel_.WaitForWindow("#32770", "バージョン情報", 10000);
    return dialog_;
  }
  std::string Text(int id) { return e2e::WindowText(GetDlgItem(dialog_, id)); }
  // A control's place in the dialog's client area.
  RECT Bounds(int id) {
    RECT bounds{};
    HWND control = GetDlgItem(dialog_, id);
    GetWindowRect(control, &bounds);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
  }
  void Close(int button) {
    e2e::Deliver(dialog_, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog_); }, 5000));
    e2e::Sync(main_);
    EXPECT_TRUE(IsWindowEnabled(main_));
  }

  HWND dialog_ = nullptr;
};

// The total as this test reads it, formatted by the system's own number formatting with the
// Japanese locale's grouping (threes throughout; the locale is checked to say so).
std::string ExpectedTotalMemory() {
  char separator[8] = {}, grouping[16] = {};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof(separator));
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, grouping, sizeof(grouping));
  EXPECT_STREQ(grouping, "3;0");
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  const std::string kilobytes = std::to_string((status.ullTotalPhys + 512) / 1024);
  char decimal[] = ".";
  NUMBERFMTA format{0, 0, 3, decimal, separator, 1};
  char formatted[64] = {};
  GetNumberFormatA(LOCALE_USER_DEFAULT, 0, kilobytes.c_str(), &format, formatted,
                   sizeof(formatted));
  return std::string(formatted) + " KB";
}

TEST_F(VersionDialogTest, ShowsTheProgramMemoryAndSystem) {
  Start();
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(main_));  // modal over the main window

  RECT client{};
  GetClientRect(dialog_, &client);
  // The design width, or more for a system name longer than the design's room (Wine's).
  EXPECT_GE(client.right, TZRKVersionDialog::kClientWidth);
  EXPECT_EQ(client.bottom, TZRKVersionDialog::kClientHeight);
  EXPECT_EQ(GetWindowLongA(dialog_, GWL_STYLE) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
            0);
  // The program's icon in the caption: the colour that most of the icon beside the name is
  // drawn in fills much of the caption's left end. (Icon handles do not cross processes under
  // Wine, so it is looked at on the screen.)
  {
    RECT frame{}, image{};
    GetWindowRect(dialog_, &frame);
    GetWindowRect(GetDlgItem(dialog_, kVersionIconImage), &image);
    POINT client_origin{0, 0};
    ClientToScreen(dialog_, &client_origin);
    std::map<COLORREF, int> icon_colours;
    for (COLORREF colour : ScreenPixels(image)) ++icon_colours[colour];
    icon_colours.erase(GetSysColor(COLOR_BTNFACE));
    ASSERT_FALSE(icon_colours.empty());
    const COLORREF icon_colour =
        std::max_element(icon_colours.begin(), icon_colours.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const RECT caption_start{frame.left, frame.top, client_origin.x + 24, client_origin.y};
    const std::vector<COLORREF> caption = ScreenPixels(caption_start);
    EXPECT_GE(std::count(caption.begin(), caption.end(), icon_colour), 40);
  }
  const RECT ok = Bounds(IDOK);
  EXPECT_EQ(ok.left, 80 + (client.right - TZRKVersionDialog::kClientWidth) / 2);  // centred
  EXPECT_EQ(ok.top, 152);
  EXPECT_EQ(ok.right - ok.left, 75);
  EXPECT_EQ(ok.bottom - ok.top, 25);
  EXPECT_EQ(Bounds(kVersionBuildNoLabel).left, 128);
  EXPECT_EQ(Bounds(kVersionExcuteOsNameLabel).top, 120);
  EXPECT_LE(Bounds(kVersionExcuteOsNameLabel).right, client.right);  // the name is not cut

  EXPECT_EQ(Text(kVersionProgramNameLabel), "Quorvel");
  EXPECT_EQ(Text(kVersionVerLabel), "バージョン");
  EXPECT_EQ(Text(kVersionBuildNoLabel), "2.0.0.134");
  EXPECT_EQ(Text(kVersionCopyrightLabel), TZRKVersionDialog::kMakerLine);
  EXPECT_EQ(Text(kVersionPhysicalMemoryAreaLabel), "物理メモリ合計：");
  EXPECT_EQ(Text(kVersionPhysicalMemoryAreaSizeLabel), ExpectedTotalMemory());
  EXPECT_EQ(Text(kVersionPhysicalMemoryLoadLabel), "メモリ使用率：");
  EXPECT_EQ(Text(kVersionExcuteOsLabel), "動作環境：");

  // The load moves while the machine works: the figure is near this test's own reading.
  const std::string load = Text(kVersionPhysicalMemoryLoadSizeLabel);
  ASSERT_GE(load.size(), 3u);
  EXPECT_EQ(load.substr(load.size() - 2), " %");
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  EXPECT_NEAR(std::atoi(load.c_str()), static_cast<int>(status.dwMemoryLoad), 10) << load;
  EXPECT_EQ(std::to_string(std::atoi(load.c_str())) + " %", load);

  Screenshot("version_dialog");
  Close(IDOK);
  // Esc (and the close box) end it as well.
  ASSERT_NE(Open(), nullptr);
  Close(IDCANCEL);
  CloseAndWait();
}

// The system's name for each version Wine can pretend to be.
TEST_F(VersionDialogTest, NamesTheSystemItRunsOn) {
  struct Case {
    const char* wine_version;  // nullptr: Wine's own default
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "Windows NT product family? "},
      {"win2003", "Windows .NET Server 2003 family, "},
      {"winxp", "Windows XP "},
      {"win2k", "Windows 2000 "},
      {"nt40", "Windows NT "},
      {"winme", "Windows Millennium Edition"},
      {"win98", "Windows 98 SE "},
      {"win95", "Windows 95 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wine_version ? c.wine_version : "default");
    WineVersionOverride version(c.wine_version);
    if (c.wine_version) {
      ASSERT_TRUE(version.set());
    }
    Start();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Text(kVersionExcuteOsNameLabel), c.expected);
    Close(IDOK);
    CloseAndWait();
  }
}

// Ctrl+L, and the Help menu opened from the keyboard, as a user does it.
TEST_F(VersionDialogTest, CtrlLAndTheHelpMenuOpenIt) {
  Start();
  auto press = [&](std::initializer_list<std::pair<WORD, DWORD>> sequence) {
    EXPECT_TRUE(e2e::BringToFront(main_));
    return e2e::PressKeys(sequence);
  };
  constexpr DWORD kUp = KEYEVENTF_KEYUP;
  ASSERT_TRUE(e2e::BringToFront(main_));
  dialog_ = quorvel_.PressUntilWindow({{VK_CONTROL, 0}, {'L', 0}, {'L', kUp}, {VK_CONTROL, kUp}},
                                      "#32770", "バージョン情報");
  ASSERT_NE(dialog_, nullptr);
  Close(IDOK);

  // Alt+H opens the Help menu; V is the version item's letter.
  ASSERT_TRUE(e2e::BringToFront(main_));
  ASSERT_NE(quorvel_.PressUntilWindow({{VK_MENU, 0}, {'H', 0}, {'H', kUp}, {VK_MENU, kUp}},
                                      "#32768", nullptr),
            nullptr);
  Screenshot("main_window_help_menu");
  ASSERT_EQ(press({{'V', 0}, {'V', kUp}}), 2u);
  dialog_ = quorvel_.WaitForWindow("#32770", "バージョン情報", 10000);
  ASSERT_NE(dialog_, nullptr);
  Close(IDOK);
  CloseAndWait();
}

// The program that opens web addresses, replaced by a recorder for as long as it lives. Wine's
// shell reads the machine's classes only (a user's own https class is not looked at); a
// prefix without the class gets it for the test and loses it again afterwards.
class BrowserStandIn {
 public:
  explicit BrowserStandIn(const std::string& record_file) {
    HKEY existing = nullptr;
    had_protocol_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProtocolKey, 0, KEY_QUERY_VALUE,
                                  &existing) == ERROR_SUCCESS;
    if (existing) RegCloseKey(existing);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCommandKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    char old[1024] = {};
    DWORD size = sizeof(old) - 1;
    had_command_ = RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                    &size) == ERROR_SUCCESS;
    old_command_ = old;
    const std::string command =
        "\"" + e2e::WindowsPath(URL_RECORDER_EXE) + "\" \"" + record_file + "\" \"%1\"";
    set_ = RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS;
  }
  ~BrowserStandIn() {
    if (!key_) return;
    if (had_command_) {
      RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_command_.c_str()),
                     static_cast<DWORD>(old_command_.size() + 1));
    } else {
      RegDeleteValueA(key_, nullptr);
    }
    RegCloseKey(key_);
    if (!had_protocol_) RegDeleteTreeA(HKEY_LOCAL_MACHINE, kProtocolKey);
  }
  BrowserStandIn(const BrowserStandIn&) = delete;
  BrowserStandIn& operator=(const BrowserStandIn&) = delete;
  bool set() const { return set_; }

 private:
  static constexpr const char* kProtocolKey = "Software\\Classes\\https";
  static constexpr const char* kCommandKey = "Software\\Classes\\https\\shell\\open\\command";
  HKEY key_ = nullptr;
  bool had_protocol_ = false;
  bool had_command_ = false;
  bool set_ = false;
  std::string old_command_;
};

// A click on the maker's line opens the maker's page through the shell's "open".
TEST_F(VersionDialogTest, TheMakersLineOpensThePage) {
  Start();
  const std::string record = Sandbox("opened.txt");
  BrowserStandIn browser(record);
  ASSERT_TRUE(browser.set());
  // The pointer waits in a corner, away from the dialog. A fresh X display has it in the
  // middle of the screen, where the dialog opens: the X server then tells the program that
  // the pointer entered, and when the program heard of it only after the move below, the
  // pointer went back to the middle and the click landed beside the line.
  const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
  ASSERT_TRUE(SetCursorPos(corner.x, corner.y));
  e2e::Sync(main_);
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(e2e::BringToFront(dialog_));
  HWND link = GetDlgItem(dialog_, kVersionCopyrightLabel);
  RECT line{};
  GetWindowRect(link, &line);
  const POINT target{(line.left + line.right) / 2, (line.top + line.bottom) / 2};
  auto mouse = [&](DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = target.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = target.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return SendInput(1, &input, sizeof(INPUT));
  };
  // The pointer moves onto the line; the button goes down once the system has the pointer
  // there. Sent together with the move, the button sometimes came where the pointer had been
  // before it (the display's middle, where a fresh display starts it, seen in a message
  // trace), and the click landed on the dialog beside the line.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        POINT at{};
        if (GetCursorPos(&at) && at.x == target.x && at.y == target.y) {
          e2e::Sync(dialog_);
          return GetCursorPos(&at) && at.x == target.x && at.y == target.y &&
                 WindowFromPoint(at) == link;
        }
        mouse(MOUSEEVENTF_MOVE);
        return false;
      },
      5000));
  // Down and up without a move: both at the place the system has the pointer.
  ASSERT_EQ(mouse(MOUSEEVENTF_LEFTDOWN), 1u);
  ASSERT_EQ(mouse(MOUSEEVENTF_LEFTUP), 1u);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(record); }, 10000));
  EXPECT_TRUE(e2e::WaitUntil(
      [&] { return e2e::ReadFileBytes(record) == TZRKVersionDialog::kMakerPage; }, 5000))
      << e2e::ReadFileBytes(record);
  // The dialog stays open.
  EXPECT_TRUE(IsWindow(dialog_));
  Close(IDOK);
  CloseAndWait();
}

}  // namespace
