// The scripted demo of scripts/run on a machine without a display: starts Quorvel on the
// virtual display with a line template, drops the sample CVS working copy onto its window,
// prints the lines that reached the pane, saves a screenshot and closes it again.
// Usage: quorvel_demo.exe <sample folder> <screenshot.bmp>
#include <cstdio>
#include <string>

#include "driver.h"
#include "settings/settings_store.h"

namespace {

// The pane's Shift-JIS text as UTF-8 for the Linux terminal.
std::string ToUtf8(const std::string& ansi) {
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, ansi.data(),
                                              static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                      wide_length);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

int Fail(const char* what) {
  std::fprintf(stderr, "demo: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: quorvel_demo <sample folder> <screenshot.bmp>");
  const std::string sample = argv[1];
  const std::string folder = e2e::MakeSandbox("demo");

  ZProSetting setting;
  InitProSetting(setting, folder + "\\Quorvel.exe");
  setting.Format = "$FileName\\t$FileVer\\t$FileBrunch\\t$FileTime";
  setting.FolderSearch = true;
  setting.StatusBar = true;
  setting.WindowSizeFlg = true;
  setting.WindowWidth = 640;
  setting.WindowHeight = 300;
  if (SaveProSetting(setting) != IniSaveResult::kSaved) return Fail("could not write the INI");

  e2e::Process quorvel;
  if (!quorvel.Start(folder + "\\Quorvel.exe")) return Fail("Quorvel.exe did not start");
  HWND main = quorvel.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  if (!main) return Fail("the window \"Quorvel\" did not appear");

  std::printf("demo: dropping %s onto Quorvel with the template \"%s\"\n", sample.c_str(),
              setting.Format.c_str());
  if (!quorvel.DropFiles(main, {sample})) return Fail("the drop did not arrive");
  const std::string pane = quorvel.RichEditText(GetDlgItem(main, 1));
  std::printf("demo: the pane holds:\n%s", ToUtf8(pane).c_str());

  SetForegroundWindow(main);
  e2e::Sync(main);
  Sleep(500);  // let the window paint before the picture is taken
  const bool shot = e2e::Screenshot(argv[2]);
  PostMessageA(main, WM_CLOSE, 0, 0);
  const long code = quorvel.WaitForExit(15000);
  std::printf("demo: Quorvel closed with exit code %ld\n", code);
  return shot && code == 0 && !pane.empty() ? 0 : 1;
}
