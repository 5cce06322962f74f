// The online update through the real program, a real HTTP server and Wine's own Windows Script
// Host. run_update_e2e.sh runs this program inside a network namespace where the update host
// resolves to 127.0.0.1 and nginx serves www/ on ports 80 and 443 (TLS, the default info URL
// being https; the UpdateWithoutServer tests run before nginx starts, the UpdateWithoutName
// tests before the name is mapped). Each case starts a
// fresh copy of Quorvel.exe, opens the update window from the Help menu's command, presses
// "アップデート", plays the user and reads what the window shows: label, log and progress bar, what
// reached the server's log and the disk.
#include <gtest/gtest.h>
#include <windows.h>
// needs the types of windows.h
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/actions_win.h"
#include "base/win/file_version_win.h"
#include "base/win/scoped_handle_win.h"
#include "driver.h"
#include "settings/md5.h"
#include "update/swap_script.h"
#include "update/update_agent_win.h"
#include "update/update_dialog_win.h"

namespace {

constexpr const char* kInfoPath = "/software/zarnik/v2.0.0/update2.0.0.134.zud";
constexpr const char* kNewPath = "/software/zarnik/v2.0.1/Quorvel.exe";
const std::string kNewUrl = std::string("http://update.zarnik.example") + kNewPath;
constexpr const char* kScriptTitle = "（・ω・）ノ  オンラインあっぷでぇと";
constexpr const char* kCopyFailedTitle = "（－ω－）  オンラインあっぷでぇと";

std::string Work() {
  const char* work = std::getenv("QUORVEL_UPDATE_E2E_DIR");
  return work ? e2e::WindowsPath(work) : std::string();
}

std::string WindowsSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string ServedFile(const char* url_path) { return Work() + "\\www" + WindowsSlashes(url_path); }

void MakeFolders(const std::string& file) {
  for (std::size_t at = file.find('\\', 3); at != std::string::npos; at = file.find('\\', at + 1)) {
    CreateDirectoryA(file.substr(0, at).c_str(), nullptr);
  }
}

void Serve(const char* url_path, const std::string& bytes) {
  const std::string file = ServedFile(url_path);
  MakeFolders(file);
  e2e::WriteFileBytes(file, bytes);
}

void Unserve(const char* url_path) { DeleteFileA(ServedFile(url_path).c_str()); }

std::string NextProgram() { return e2e::ReadFileBytes(e2e::WindowsPath(QUORVEL_NEXT_EXE)); }
std::string NextHash() { return Md5ToHex(Md5OfString(NextProgram())); }

std::string Info(const std::string& ver, const std::string& url, const std::string& hash) {
  std::string text = "[UpDate]\r\n";
  if (!ver.empty()) text += "Ver=" + ver + "\r\n";
  if (!url.empty()) text += "Url=" + url + "\r\n";
  if (!hash.empty()) text += "Hash=" + hash + "\r\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
  }
  return lines;
}

// A window's whole text. The length is not asked for first: across processes it may be counted
// in characters, not bytes, and the text may change between the two questions.
std::string TextOf(HWND window) {
  std::string text(65536, '\0');
  const LRESULT got =
      SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
  return text;
}

std::vector<std::string> ChildTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    texts.push_back(TextOf(child));
  }
  return texts;
}

// A visible top-level window of any process.
HWND FindTopWindow(const char* class_name, const char* caption, DWORD except_pid = 0) {
  struct Search {
    const char* class_name;
    const char* caption;
    DWORD except_pid;
    HWND found;
  } search{class_name, caption, except_pid, nullptr};
  EnumWindows(
      [](HWND window, LPARAM lparam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lparam);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == s->except_pid || !IsWindowVisible(window)) return TRUE;
        if (e2e::ClassName(window) != s->class_name) return TRUE;
        if (s->caption && TextOf(window) != s->caption) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForTopWindow(const char* class_name, const char* caption, DWORD except_pid = 0,
                      DWORD timeout_ms = 30000) {
  HWND found = nullptr;
  e2e::WaitUntil(
      [&] { return (found = FindTopWindow(class_name, caption, except_pid)) != nullptr; },
      timeout_ms);
  return found;
}

std::string ImagePathOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  ScopedKernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  char path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (!process || !QueryFullProcessImageNameA(process.get(), 0, path, &size)) return "";
  return path;
}

// Closes a program's main window that the test did not start, and waits for its end.
bool CloseAndWaitFor(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  ScopedKernelObject process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (!process) return false;
  if (WaitForSingleObject(process.get(), 15000) == WAIT_OBJECT_0) return true;
  TerminateProcess(process.get(), 99);
  return false;
}

bool SameText(std::string a, std::string b) {
  CharUpperA(a.data());
  CharUpperA(b.data());
  return a == b;
}

class UpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Work().empty()) << "run through run_update_e2e.sh";
    Unserve(kInfoPath);
    Unserve(kNewPath);
    DeleteFileA((Work() + "\\www\\no-length.flag").c_str());
    log_start_ = e2e::ReadFileBytes(Work() + "\\access.log").size();
  }

  // A fresh copy of the program in `folder` (made if needed), started with its window shown.
  void Start(const std::string& folder) {
    folder_ = folder;
    CreateDirectoryA(folder_.c_str(), nullptr);
    for (const char* name : {"Quorvel.exe", "Quorvel.ini", "temp.bin", "temp.zda", "update.vbs"}) {
      DeleteFileA(Sandbox(name).c_str());
    }
    ASSERT_TRUE(CopyFileA(e2e::BuiltExePath().c_str(), Exe().c_str(), FALSE));
    quorvel_.emplace();
    ASSERT_TRUE(quorvel_->Start(Exe()));
    main_ = quorvel_->WaitForWindow("TZRKMainForm", "Quorvel", 15000);
    ASSERT_NE(main_, nullptr);
  }
  void StartInSandbox() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    Start(e2e::MakeSandbox(name));
  }

  // The Help menu's online update item, as the menu sends it.
  void OpenUpdateWindow() {
    e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kMenuHelpVerUp, 0), 0);
    window_ = quorvel_->WaitForWindow("#32770", TUpdateWindow::kCaption, 15000);
    ASSERT_NE(window_, nullptr);
  }
  void PressUpdate() { ASSERT_TRUE(e2e::PressButton(window_, kButton2)); }
  // The label once the run has ended (it says "検索しています..." meanwhile).
  std::string FinalLabel() {
    std::string text;
    e2e::WaitUntil(
        [&] {
          text = TextOf(GetDlgItem(window_, kLabel1));
          return !text.empty() && text != "検索しています...";
        },
        60000);
    return text;
  }
  // The log oldest line first (the window shows the newest on top).
  std::vector<std::string> Log() {
    std::vector<std::string> lines = Lines(TextOf(GetDlgItem(window_, kMemo1)));
    std::reverse(lines.begin(), lines.end());
    return lines;
  }
  // The confirmation question, answered.
  void Answer(int button) {
    HWND box = quorvel_->WaitForWindow("#32770", "確認", 30000);
    ASSERT_NE(box, nullptr);
    const std::vector<std::string> texts = ChildTexts(box);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Ver 2.0.1.0 にバージョンアップが可能です。\n\rアップデートしますか？"),
              texts.end());
    ASSERT_TRUE(e2e::PressButton(box, button));
  }
  // The server's requests since the test began ("HEAD /path 200").
  std::vector<std::string> Requests() {
    return Lines(e2e::ReadFileBytes(Work() + "\\access.log").substr(log_start_));
  }
  // Closes the update window as Esc does, then the program.
  void CloseProgram() {
    if (window_ && IsWindow(window_)) {
      e2e::Deliver(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window_); }, 10000));
    }
    PostMessageA(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(quorvel_->WaitForExit(15000), 0);
  }

  std::string Sandbox(const std::string& name) const { return folder_ + "\\" + name; }
  std::string Exe() const { return Sandbox("Quorvel.exe"); }
  std::string InfoUrl() const { return TUpdateWindow::kDefaultInfoURL; }
  std::string InfoPathLine() const { return "アップデート情報パス：" + InfoUrl(); }

  std::size_t log_start_ = 0;
  std::string folder_;
  // Made anew at each start: a table of cases starts the program again and again.
  std::optional<e2e::Process> quorvel_;
  HWND main_ = nullptr;
  HWND window_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What the server answers, and what the window shows for it.

struct Case {
  const char* name;
  std::optional<std::string> info;  // nullopt: no info file (404)
  bool serve_program;
  bool no_length;
  int answer;                    // 0: no question expected
  const char* label;             // the status code's text
  std::vector<std::string> log;  // after the info path line
  std::vector<std::string> requests;
  bool program_downloaded;  // the bar reached the program's size
};

std::vector<Case> Cases() {
  const std::string info_head = std::string("HEAD ") + kInfoPath;
  const std::string info_get = std::string("GET ") + kInfoPath + " 200";
  const std::string program_head = std::string("HEAD ") + kNewPath;
  const std::string program_get = std::string("GET ") + kNewPath + " 200";
  const std::vector<std::string> info_read = {"サーバから取得します", "正常に取得できました。"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> announces =
      join(info_read, {"現在のバージョン：2.0.0.134", "新しいバージョン：2.0.1.0",
                       "バージョンアップされています！"});
  const std::vector<std::string> program_read = {"最新バージョンを取得します！",
                                                 "サーバから取得します", "正常に取得できました。"};
  const std::vector<std::string> info_failed = {"アップデート情報ファイルの取得に失敗",
                                                "更新しなくていいのでしません"};
  return {
      {"info file missing",
       std::nullopt,
       true,
       false,
       0,
       "情報ファイルの取得に失敗",
       join({"エラー : 404 と Not Found", "ヘッダ情報の取得失敗",
             "アップデート情報を取得できませんでした"},
            info_failed),
       {info_head + " 404"},
       false},
      {"HEAD without Content-Length",
       Info("2.0.1.0", kNewUrl, NextHash()),
       true,
       true,
       0,
       "エラー",
       join({"ファイルサイズが取得できませんでした", "ヘッダ情報の取得失敗",
             "アップデート情報を取得できませんでした"},
            info_failed),
       {info_head + " 200"},
       false},
      {"same version",
       Info("2.0.0.134", kNewUrl, NextHash()),
       true,
       false,
       0,
       "すでに最新版です",
       join(info_read, {"現在のバージョン：2.0.0.134", "新しいバージョン：2.0.0.134",
                        "現在のバージョンが最新です！", "更新しなくていいのでしません"}),
       {info_head + " 200", info_get},
       false},
      {"an older version counts as new, the user says no",
       Info("2.0.1.0", kNewUrl, NextHash()),
       true,
       false,
       IDNO,
       "最新版がリリースされています",
       join(announces, {"最新バージョンがリリースされています！"}),
       {info_head + " 200", info_get},
       false},
      {"Ver missing",
       Info("", kNewUrl, NextHash()),
       true,
       false,
       0,
       "情報ファイルの取得に失敗",
       join(info_read, join({"VerStr 読み込み失敗"}, info_failed)),
       {info_head + " 200", info_get},
       false},
      {"Hash missing",
       Info("2.0.1.0", kNewUrl, ""),
       true,
       false,
       0,
       "情報ファイルの取得に失敗",
       join(info_read, join({"Hash 読み込み失敗"}, info_failed)),
       {info_head + " 200", info_get},
       false},
      {"program missing",
       Info("2.0.1.0", kNewUrl, NextHash()),
       false,
       false,
       IDYES,
       "情報ファイルの取得に失敗",
       join(announces, {"最新バージョンを取得します！", "エラー : 404 と Not Found",
                        "ヘッダ情報の取得失敗", "最新版プログラムの取得に失敗"}),
       {info_head + " 200", info_get, program_head + " 404"},
       false},
      {"upper-case hash",
       Info("2.0.1.0", kNewUrl,
            [] {
              std::string upper = NextHash();
              CharUpperA(upper.data());
              return upper;
            }()),
       true,
       false,
       IDYES,
       "データの取得に失敗",
       join(announces,
            join(program_read, {"最新版プログラムの取得に失敗(データが破損しています)"})),
       {info_head + " 200", info_get, program_head + " 200", program_get},
       true},
      {"wrong hash",
       Info("2.0.1.0", kNewUrl, Md5ToHex(Md5OfString("another program"))),
       true,
       false,
       IDYES,
       "データの取得に失敗",
       join(announces,
            join(program_read, {"最新版プログラムの取得に失敗(データが破損しています)"})),
       {info_head + " 200", info_get, program_head + " 200", program_get},
       true},
  };
}

TEST_F(UpdateE2E, EveryAnswerOfTheServer) {
  const std::string program = NextProgram();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.info) Serve(kInfoPath, *c.info);
    if (c.serve_program) Serve(kNewPath, program);
    if (c.no_length) e2e::WriteFileBytes(Work() + "\\www\\no-length.flag", "");
    StartInSandbox();
    OpenUpdateWindow();
    PressUpdate();
    if (c.answer) Answer(c.answer);
    EXPECT_EQ(FinalLabel(), c.label);
    std::vector<std::string> log = {InfoPathLine()};
    log.insert(log.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(Log(), log);
    e2e::WaitUntil([&] { return Requests().size() >= c.requests.size(); }, 5000);
    EXPECT_EQ(Requests(), c.requests);
    // Nothing is left beside the program: the info file is removed once read, a program that
    // failed its check too.
    for (const char* name : {"temp.zda", "temp.bin", "update.vbs"}) {
      EXPECT_FALSE(e2e::FileExists(Sandbox(name))) << name;
    }
    HWND gauge = GetDlgItem(window_, kGauge1);
    if (c.program_downloaded) {
      EXPECT_EQ(SendMessageA(gauge, PBM_GETRANGE, FALSE, 0), static_cast<LRESULT>(program.size()));
      EXPECT_EQ(SendMessageA(gauge, PBM_GETPOS, 0, 0), static_cast<LRESULT>(program.size()));
    } else {
      EXPECT_EQ(SendMessageA(gauge, PBM_GETPOS, 0, 0), 0);
    }
    EXPECT_TRUE(quorvel_->Running());
    CloseProgram();
  }
}

// The Help menu: the update item, its letter O, and no hint of its own in the status bar.
TEST_F(UpdateE2E, TheHelpMenuOpensTheUpdateWindow) {
  StartInSandbox();
  // The status bar's simple text, read through the program's memory.
  auto status_text = [&] {
    constexpr std::size_t kSize = 512;
    void* remote = VirtualAllocEx(quorvel_->Handle(), nullptr, kSize, MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    if (!remote) return std::string("<no memory>");
    SendMessageA(GetDlgItem(main_, 2), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(remote));
    char text[kSize] = {};
    ReadProcessMemory(quorvel_->Handle(), remote, text, kSize - 1, nullptr);
    VirtualFreeEx(quorvel_->Handle(), remote, 0, MEM_RELEASE);
    return std::string(text);
  };
  auto hint_for = [&](UINT item) {
    e2e::Deliver(main_, WM_MENUSELECT, MAKEWPARAM(item, MF_HILITE), 0);
    e2e::Sync(main_);
    return status_text();
  };
  EXPECT_EQ(hint_for(kHelpVersion), "バージョン情報～♪");
  EXPECT_EQ(hint_for(kMenuHelpVerUp), "");

  auto press = [&](std::initializer_list<std::pair<WORD, DWORD>> sequence) {
    SetForegroundWindow(main_);
    e2e::Sync(main_);
    return e2e::PressKeys(sequence);
  };
  constexpr DWORD kUp = KEYEVENTF_KEYUP;
  ASSERT_EQ(press({{VK_MENU, 0}, {'H', 0}, {'H', kUp}, {VK_MENU, kUp}}), 4u);
  ASSERT_NE(quorvel_->WaitForWindow("#32768", nullptr, 5000), nullptr);
  Sleep(300);
  e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_help_menu.bmp");
  ASSERT_EQ(press({{'O', 0}, {'O', kUp}}), 2u);
  window_ = quorvel_->WaitForWindow("#32770", TUpdateWindow::kCaption, 10000);
  ASSERT_NE(window_, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(window_, kButton2)), "アップデート");
  EXPECT_EQ(TextOf(GetDlgItem(window_, kLabel1)), "");
  CloseProgram();
}

// The program's folder on a filesystem with no room left for the script once the new program
// is down: the script cannot be written (6), the download is removed, the program runs on.
TEST_F(UpdateE2E, AScriptThatCannotBeWritten) {
  Serve(kInfoPath, Info("2.0.1.0", kNewUrl, NextHash()));
  const std::string program = NextProgram();
  Serve(kNewPath, program);
  Start(Work() + "\\full\\app");
  // Fill the disk up to exactly the pages the new program takes.
  ULARGE_INTEGER free_bytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder_.c_str(), &free_bytes, nullptr, nullptr));
  const ULONGLONG page = 4096;
  const ULONGLONG program_pages = (program.size() + page - 1) / page * page;
  ASSERT_GT(free_bytes.QuadPart, program_pages);
  e2e::WriteFileBytes(Sandbox("filler"), std::string(free_bytes.QuadPart - program_pages, 'f'));
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder_.c_str(), &free_bytes, nullptr, nullptr));
  ASSERT_EQ(free_bytes.QuadPart, program_pages);

  OpenUpdateWindow();
  PressUpdate();
  Answer(IDYES);
  EXPECT_EQ(FinalLabel(), "ファイルの作成に失敗");
  const std::vector<std::string> log = {InfoPathLine(),
                                        "サーバから取得します",
                                        "正常に取得できました。",
                                        "現在のバージョン：2.0.0.134",
                                        "新しいバージョン：2.0.1.0",
                                        "バージョンアップされています！",
                                        "最新バージョンを取得します！",
                                        "サーバから取得します",
                                        "正常に取得できました。",
                                        "アップデートファイルの作成に失敗"};
  EXPECT_EQ(Log(), log);
  for (const char* name : {"temp.zda", "temp.bin", "update.vbs"}) {
    EXPECT_FALSE(e2e::FileExists(Sandbox(name))) << name;
  }
  EXPECT_TRUE(quorvel_->Running());
  // Room again, so that the settings can be written at the end.
  DeleteFileA(Sandbox("filler").c_str());
  CloseProgram();
}

// Folded, then unfolded with the log, read from the real window and photographed.
TEST_F(UpdateE2E, TheWindowFoldsItsLogInAndOut) {
  Serve(kInfoPath, Info("2.0.0.134", kNewUrl, NextHash()));
  StartInSandbox();
  OpenUpdateWindow();
  auto height = [&] {
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    return bounds.bottom - bounds.top;
  };
  EXPECT_EQ(height(), TUpdateWindow::kFoldedHeight);
  PressUpdate();
  EXPECT_EQ(FinalLabel(), "すでに最新版です");
  e2e::Sync(window_);
  Sleep(300);
  e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_e2e_folded.bmp");
  e2e::Deliver(window_, WM_COMMAND, MAKEWPARAM(kLabel1, STN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, kLabel1)));
  e2e::Sync(window_);
  EXPECT_EQ(height(), TUpdateWindow::kUnfoldedHeight);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window_, kMemo1)));
  Sleep(300);
  e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_e2e_unfolded.bmp");
  e2e::Deliver(window_, WM_COMMAND, MAKEWPARAM(kLabel1, STN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, kLabel1)));
  e2e::Sync(window_);
  EXPECT_EQ(height(), TUpdateWindow::kFoldedHeight);
  CloseProgram();
}

// The whole update: download, check, script, the program's end, the script's question, the
// copy and the new program's start, which removes what the update left.
class UpdateSwap : public UpdateE2E {
 protected:
  // Runs the update up to the script's question; returns its message box.
  HWND RunUpToTheScript() {
    Serve(kInfoPath, Info("2.0.1.0", kNewUrl, NextHash()));
    Serve(kNewPath, NextProgram());
    // A blank in the folder's name: the script quotes its paths.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Start(e2e::MakeSandbox(std::string("update swap ") + info->name()));
    if (HasFatalFailure()) return nullptr;
    old_pid_ = quorvel_->Id();
    OpenUpdateWindow();
    if (HasFatalFailure()) return nullptr;
    PressUpdate();
    Answer(IDYES);
    // The program ends by itself, normally.
    EXPECT_EQ(quorvel_->WaitForExit(30000), 0);
    // The script as the program wrote it, the new program beside it.
    EXPECT_EQ(e2e::ReadFileBytes(Sandbox("update.vbs")),
              SwapScriptText(Sandbox("temp.bin"), Exe()));
    EXPECT_TRUE(e2e::ReadFileBytes(Sandbox("temp.bin")) == NextProgram());
    HWND box = WaitForTopWindow("#32770", kScriptTitle);
    EXPECT_NE(box, nullptr) << "the script's message box";
    if (box) {
      Sleep(300);
      e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_script_question.bmp");
      const std::vector<std::string> texts = ChildTexts(box);
      EXPECT_NE(
          std::find(texts.begin(), texts.end(),
                    "最新版へのアップデートへの準備ができました。\r\nアップデートを実行します。"),
          texts.end());
    }
    return box;
  }
  // The program started by the script: its main window, from the sandbox's executable.
  HWND WaitForRestart(DWORD except_pid) {
    HWND restarted = WaitForTopWindow("TZRKMainForm", "Quorvel", except_pid);
    EXPECT_NE(restarted, nullptr);
    if (restarted) {
      EXPECT_TRUE(SameText(ImagePathOf(restarted), Exe())) << ImagePathOf(restarted);
    }
    return restarted;
  }
  DWORD old_pid_ = 0;
};

TEST_F(UpdateSwap, TheNewProgramReplacesTheOldAndStarts) {
  HWND box = RunUpToTheScript();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(e2e::PressButton(box, IDOK));
  HWND restarted = WaitForRestart(old_pid_);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(GetFileVersionText(Exe()), "2.0.1.0");
  EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == NextProgram());
  // Its start removed the download and the script.
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return !e2e::FileExists(Sandbox("temp.bin")) && !e2e::FileExists(Sandbox("update.vbs"));
      },
      10000));
  EXPECT_TRUE(CloseAndWaitFor(restarted));
}

// The old program still runs when the user answers the script (a second copy of it, here):
// the copy fails, the script says so, and the old program, untouched, is started again.
TEST_F(UpdateSwap, AnOldProgramStillRunningIsKeptAndTheUserIsTold) {
  HWND box = RunUpToTheScript();
  ASSERT_NE(box, nullptr);
  e2e::Process still_running;
  ASSERT_TRUE(still_running.Start(Exe()));
  ASSERT_NE(still_running.WaitForWindow("TZRKMainForm", "Quorvel", 15000), nullptr);
  ASSERT_TRUE(e2e::PressButton(box, IDOK));

  HWND told = WaitForTopWindow("#32770", kCopyFailedTitle);
  ASSERT_NE(told, nullptr) << "the script's message about the failed copy";
  Sleep(300);
  e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_script_copy_failed.bmp");
  const std::vector<std::string> texts = ChildTexts(told);
  EXPECT_NE(
      std::find(texts.begin(), texts.end(),
                "最新版をコピーできませんでした。\r\nこれまでのバージョンをそのまま使います。"),
      texts.end());
  ASSERT_TRUE(e2e::PressButton(told, IDOK));

  HWND restarted = nullptr;
  e2e::WaitUntil(
      [&] {
        restarted = FindTopWindow("TZRKMainForm", "Quorvel", still_running.Id());
        return restarted != nullptr;
      },
      30000);
  ASSERT_NE(restarted, nullptr);
  EXPECT_TRUE(SameText(ImagePathOf(restarted), Exe()));
  EXPECT_EQ(GetFileVersionText(Exe()), "2.0.0.134");
  EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == e2e::ReadFileBytes(e2e::BuiltExePath()));
  EXPECT_TRUE(CloseAndWaitFor(restarted));
  PostMessageA(still_running.WaitForWindow("TZRKMainForm", "Quorvel", 1000), WM_CLOSE, 0, 0);
  EXPECT_EQ(still_running.WaitForExit(15000), 0);
}

// Before the server is up: nothing listens on the update host's port 443 (the default info
// URL is https).
class UpdateWithoutServer : public UpdateE2E {};

TEST_F(UpdateWithoutServer, ARefusedConnection) {
  StartInSandbox();
  OpenUpdateWindow();
  PressUpdate();
  EXPECT_EQ(FinalLabel(), "インターネットに接続できません");
  const std::vector<std::string> log = {InfoPathLine(),
                                        "エラー : 404 と Connection refused (Error #10061)",
                                        "ヘッダ情報の取得失敗",
                                        "アップデート情報を取得できませんでした",
                                        "アップデート情報ファイルの取得に失敗",
                                        "更新しなくていいのでしません"};
  EXPECT_EQ(Log(), log);
  CloseProgram();
}

// Before the update host's name is known: a machine without a name service (the namespace's
// resolver is 127.0.0.1, where nothing answers) cannot look it up.
class UpdateWithoutName : public UpdateE2E {};

TEST_F(UpdateWithoutName, AHostThatCannotBeLookedUp) {
  StartInSandbox();
  OpenUpdateWindow();
  PressUpdate();
  EXPECT_EQ(FinalLabel(), "情報ファイルの取得に失敗");
  const std::vector<std::string> log = {InfoPathLine(),
                                        "エラー : 404 と can't resolve hostname to IP address",
                                        "ヘッダ情報の取得失敗",
                                        "アップデート情報を取得できませんでした",
                                        "アップデート情報ファイルの取得に失敗",
                                        "更新しなくていいのでしません"};
  EXPECT_EQ(Log(), log);
  CloseProgram();
}

}  // namespace
