// Takes the user guide's pictures from the real program: starts Quorvel at the guide's
// settings, drops the sample working copy onto it, opens each window and menu that the guide
// shows and saves each as a BMP cropped to what it shows. Also prints, for one sample file,
// the value every placeholder of the line template gives (the guide's examples).
// Usage: quorvel_guide_pictures.exe <folder holding Quorvel.exe> <sample folder> <picture folder>
// Everything is found from the windows themselves (their rectangles, their captions), so the
// pictures follow the program when its layout or the screen's density changes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/actions_win.h"
#include "desktop/notify_icon_win.h"
#include "driver.h"
#include "listing/file_line.h"
#include "settings/settings_dialog_win.h"
#include "settings/settings_store.h"
#include "tray_shell_win.h"

namespace {

int failures = 0;

void Complain(const std::string& what) {
  std::fprintf(stderr, "guide pictures: %s\n", what.c_str());
  ++failures;
}

std::string ToUtf8(const std::string& ansi) {
  const int wide_length =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                      wide_length);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

RECT Bounds(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT Union(RECT a, const RECT& b) {
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
  return a;
}

// Saves the screen's `area` (clipped to the screen) as a 24-bit BMP.
bool SaveScreenArea(RECT area, const std::string& bmp_path) {
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, GetSystemMetrics(SM_CXSCREEN));
  area.bottom = std::min<LONG>(area.bottom, GetSystemMetrics(SM_CYSCREEN));
  return e2e::ScreenshotArea(area, bmp_path);
}

// A visible pop-up menu on screen (hidden menu windows may stay about).
HWND OpenMenu() {
  for (HWND menu = FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu;
       menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) {
    if (IsWindowVisible(menu)) return menu;
  }
  return nullptr;
}

HWND WaitForMenu() {
  HWND menu = nullptr;
  e2e::WaitUntil([&] { return (menu = OpenMenu()) != nullptr; }, 5000);
  return menu;
}

void MouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(input));
}

class GuidePictures {
 public:
  GuidePictures(std::string program_folder, std::string sample, std::string pictures)
      : folder_(std::move(program_folder)),
        sample_(std::move(sample)),
        pictures_(std::move(pictures)) {}

  void PrintExamples();
  void TakePictures();

 private:
  // The guide's settings, written as the program's INI before it starts.
  ZProSetting GuideSettings(const std::string& format) const;
  bool Start(const ZProSetting& setting, bool unlock_hidden);
  // Starts the program with this template, drops `file` and gives the line it wrote.
  std::string LineFor(const std::string& format, const std::string& file);
  void Close();
  // Waits for the program to paint, then saves `area` as <name>.bmp.
  void Shoot(const std::string& name, const RECT& area);
  void Settle(HWND window) {
    e2e::Sync(window, 5000);
    Sleep(400);
  }
  void Command(CommandId id) { e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  void MainWindowAndMenus();
  void FindDialog();
  void SettingsDialog();
  void VersionDialog();
  void UpdateWindow();
  void TrayMenu();

  std::string folder_, sample_, pictures_;
  e2e::Process quorvel_;
  HWND main_ = nullptr;
};

ZProSetting GuidePictures::GuideSettings(const std::string& format) const {
  ZProSetting setting;
  InitProSetting(setting, folder_ + "\\Quorvel.exe");
  setting.Format = format;
  setting.DelFormat = sample_;
  setting.FolderSearch = true;
  setting.StatusBar = true;
  setting.AutoTasktray = true;
  setting.FirstStart = false;
  setting.WindowPositionFlg = true;
  setting.WindowSizeFlg = true;
  setting.WindowLeft = 24;
  setting.WindowTop = 24;
  setting.WindowWidth = 560;
  setting.WindowHeight = 300;
  setting.FormatHis[0] = format;
  setting.FormatHis[1] = "$FileFullPath";
  setting.FormatHis[2] = "$FileName\\t$FileVer";
  // The editor settings are written only while the hidden settings are unlocked.
  setting.ExPassword = true;
  setting.IsHidemaru = true;
  setting.HidemaruPath = "C:\\Program Files\\Hidemaru\\Hidemaru.exe";
  return setting;
}

bool GuidePictures::Start(const ZProSetting& setting, bool unlock_hidden) {
  DeleteFileA(setting.IniFileName.c_str());
  if (SaveProSetting(setting) != IniSaveResult::kSaved) {
    Complain("could not write the INI file");
    return false;
  }
  if (unlock_hidden) {
    std::string ini = e2e::ReadFileBytes(setting.IniFileName);
    const std::size_t basic = ini.find("[BASIC]\r\n");
    if (basic != std::string::npos) ini.insert(basic + 9, "EX_PASSWORD=1\r\n");
    e2e::WriteFileBytes(setting.IniFileName, ini);
  }
  if (!quorvel_.Start(folder_ + "\\Quorvel.exe")) {
    Complain("Quorvel.exe did not start");
    return false;
  }
  main_ = quorvel_.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  if (!main_) Complain("the main window did not appear");
  return main_ != nullptr;
}

void GuidePictures::Close() {
  PostMessageA(main_, WM_CLOSE, 0, 0);
  if (quorvel_.WaitForExit(15000) != 0) Complain("Quorvel did not end normally");
}

void GuidePictures::Shoot(const std::string& name, const RECT& area) {
  Settle(main_);
  if (!SaveScreenArea(area, pictures_ + "\\" + name + ".bmp")) Complain("no picture " + name);
}

std::string GuidePictures::LineFor(const std::string& format, const std::string& file) {
  if (!Start(GuideSettings(format), false)) return {};
  if (!quorvel_.DropFiles(main_, {file})) Complain("the drop did not arrive");
  std::string line = quorvel_.RichEditText(GetDlgItem(main_, 1));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  Close();
  return line;
}

void GuidePictures::PrintExamples() {
  std::string format;
  for (std::string_view placeholder : LineTemplatePlaceholders()) {
    format.append(placeholder).append("|");
  }
  format += "[\\t]";
  const std::string file = sample_ + "\\lib\\util.c";
  const std::string line = LineFor(format, file);
  std::printf("exclusion text: %s\nfile: %s\n", ToUtf8(sample_).c_str(), ToUtf8(file).c_str());
  std::size_t start = 0;
  for (std::string_view placeholder : LineTemplatePlaceholders()) {
    const std::size_t bar = line.find('|', start);
    if (bar == std::string::npos) {
      Complain("the line has too few values: " + ToUtf8(line));
      break;
    }
    std::printf("  %s => %s\n", std::string(placeholder).c_str(),
                ToUtf8(line.substr(start, bar - start)).c_str());
    start = bar + 1;
  }
  std::printf("  \\t => %s\n", line.substr(start) == "[\t]" ? "[TAB]" : "(no TAB)");

  // The guide's example templates, for main.c; a TAB shows as <TAB>.
  const std::string main_c = sample_ + "\\main.c";
  std::printf("file: %s\n", ToUtf8(main_c).c_str());
  for (const char* example :
       {"$FileName\\t$FileVer", "$FileExFullPath\\t$FileVer\\t$FileBrunch\\t$FileTime",
        "\"$FileFullPath\",$FileTime"}) {
    std::string shown = LineFor(example, main_c);
    for (std::size_t tab = shown.find('\t'); tab != std::string::npos; tab = shown.find('\t')) {
      shown.replace(tab, 1, "<TAB>");
    }
    std::printf("  %s => %s\n", ToUtf8(example).c_str(), ToUtf8(shown).c_str());
  }
}

void GuidePictures::MainWindowAndMenus() {
  if (!quorvel_.DropFiles(main_, {sample_})) Complain("the drop did not arrive");
  std::printf("lines in the pane:\n%s",
              ToUtf8(quorvel_.RichEditText(GetDlgItem(main_, 1))).c_str());
  SendMessageA(GetDlgItem(main_, 1), EM_SETSEL, 0, 0);
  e2e::BringToFront(main_);
  Shoot("main-window", Bounds(main_));

  // Each menu of the menu bar, opened by its letter as Alt+letter does; the status bar shows
  // the hint of the first item.
  const struct {
    char letter;
    const char* name;
  } menus[] = {{'f', "menu-file"},
               {'e', "menu-edit"},
               {'v', "menu-view"},
               {'t', "menu-tools"},
               {'h', "menu-help"}};
  for (const auto& m : menus) {
    e2e::Deliver(main_, WM_SYSCOMMAND, SC_KEYMENU, m.letter);
    HWND menu = WaitForMenu();
    if (!menu) {
      Complain(std::string("no menu for ") + m.name);
      continue;
    }
    Sleep(300);
    SaveScreenArea(Union(Bounds(main_), Bounds(menu)), pictures_ + "\\" + m.name + ".bmp");
    e2e::Deliver(main_, WM_CANCELMODE, 0, 0);
    e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000);
    e2e::Sync(main_);
  }

  // The pane's context menu, from a right click on the text.
  HWND pane = GetDlgItem(main_, 1);
  RECT pane_rect = Bounds(pane);
  e2e::Deliver(pane, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pane),
               MAKELPARAM(pane_rect.left + 80, pane_rect.top + 40));
  if (HWND menu = WaitForMenu()) {
    Sleep(300);
    SaveScreenArea(Union(Bounds(main_), Bounds(menu)), pictures_ + "\\context-menu.bmp");
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000);
  } else {
    Complain("no context menu");
  }
  e2e::Sync(main_);
}

void GuidePictures::FindDialog() {
  Command(kEditFind);
  HWND find = quorvel_.WaitForDialog(10000);
  if (!find) return Complain("no find dialog");
  HWND edit = GetDlgItem(find, 0x480);  // the find text (edt1)
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("util"));
  e2e::Deliver(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(find, IDOK)));
  e2e::Sync(main_);
  Shoot("find", Union(Bounds(main_), Bounds(find)));
  SendMessageA(find, WM_CLOSE, 0, 0);
  e2e::Sync(main_);
}

void GuidePictures::SettingsDialog() {
  Command(kToolOption);
  HWND dialog = quorvel_.WaitForWindow("#32770", "Quorvel 設定", 10000);
  if (!dialog) return Complain("no settings dialog");
  HWND list = GetDlgItem(dialog, kZRKSListBox);
  auto choose_page = [&](int index) {
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const LPARAM at = MAKELPARAM(10, height * index + height / 2);
    e2e::Deliver(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    e2e::Deliver(list, WM_LBUTTONUP, 0, at);
    e2e::Sync(dialog);
  };
  Shoot("settings-basic", Bounds(dialog));

  // The template box's right-click menu of placeholders.
  HWND box = GetDlgItem(dialog, kZRKSFormat);
  HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
  RECT edit_rect = Bounds(edit);
  e2e::Deliver(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit),
               MAKELPARAM(edit_rect.left + 40, edit_rect.top + 8));
  if (HWND menu = WaitForMenu()) {
    Sleep(300);
    SaveScreenArea(Union(Bounds(dialog), Bounds(menu)), pictures_ + "\\settings-placeholders.bmp");
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000);
  } else {
    Complain("no placeholder menu");
  }
  e2e::Sync(dialog);

  choose_page(1);
  Shoot("settings-view", Bounds(dialog));
  choose_page(2);
  Shoot("settings-hidden", Bounds(dialog));
  e2e::PressButton(dialog, IDCANCEL);
  e2e::WaitUntil([&] { return !IsWindow(dialog); }, 10000);
  e2e::Sync(main_);
}

void GuidePictures::VersionDialog() {
  Command(kHelpVersion);
  HWND dialog = quorvel_.WaitForWindow(nullptr, "バージョン情報", 10000);
  if (!dialog) return Complain("no version dialog");
  Shoot("version", Bounds(dialog));
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  e2e::WaitUntil([&] { return !IsWindow(dialog); }, 10000);
  e2e::Sync(main_);
}

// Only opened: the update button is not pressed, so nothing goes to the network.
void GuidePictures::UpdateWindow() {
  Command(kMenuHelpVerUp);
  HWND window = quorvel_.WaitForWindow(nullptr, "ZUpdateWindow", 10000);
  if (!window) return Complain("no update window");
  Shoot("update", Bounds(window));
  PostMessageA(window, WM_CLOSE, 0, 0);
  e2e::WaitUntil([&] { return !IsWindow(window); }, 10000);
  e2e::Sync(main_);
}

// Minimised to the tray, a right click with the real mouse on the icon that the shell shows.
void GuidePictures::TrayMenu() {
  e2e::Deliver(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  e2e::Sync(main_);
  RECT icon{};
  if (!e2e::WaitUntil([&] { return tray_shell::OnlyShownIconRect(&icon); }, 10000))
    return Complain("no tray icon on screen");
  // Clicked near its lower right corner, so that the menu, which opens there, leaves the
  // icon in sight.
  SetCursorPos(icon.right - 3, icon.bottom - 3);
  Sleep(200);
  MouseButton(MOUSEEVENTF_RIGHTDOWN);
  MouseButton(MOUSEEVENTF_RIGHTUP);
  HWND menu = WaitForMenu();
  if (!menu) return Complain("no tray menu");
  Sleep(400);
  RECT area = Union(icon, Bounds(menu));
  InflateRect(&area, 6, 6);
  SaveScreenArea(area, pictures_ + "\\tray-menu.bmp");
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  e2e::WaitUntil([] { return OpenMenu() == nullptr; }, 5000);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kViewRestore, 0), 0);
  e2e::Sync(main_);
}

void GuidePictures::TakePictures() {
  const ZProSetting setting = GuideSettings("$FileExFullPath\\t$FileVer\\t$FileBrunch\\t$FileTime");
  if (!Start(setting, true)) return;
  MainWindowAndMenus();
  FindDialog();
  SettingsDialog();
  VersionDialog();
  UpdateWindow();
  TrayMenu();
  Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: quorvel_guide_pictures <program folder> <sample> <pictures>\n");
    return 2;
  }
  GuidePictures pictures(argv[1], argv[2], argv[3]);
  pictures.PrintExamples();
  pictures.TakePictures();
  return failures == 0 ? 0 : 1;
}
