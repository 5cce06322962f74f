// The online update through the real program, a real HTTP server and Wine's own Windows Script
// Host. run_update_e2e.sh runs this program inside a network namespace where the update host
// resolves to 127.0.0.1, nginx serves www/ on ports 80 and 443 (TLS, the default info URL being
// https) and a raw server on port 8081 stalls its answers (the UpdateWithoutServer tests run
// before the servers start, the UpdateWithoutName tests before the name is mapped); it signs
// the descriptions of every case (infos/) with the test key the build trusts, or another. Each
// case starts a fresh copy of Quorvel.exe beside user files named like the update's old working
// files, opens the update window from the Help menu's command, presses "アップデート", plays the
// user and reads what the window shows: label, log and progress bar, what reached the server's
// log and the disk.
#include <gtest/gtest.h>
#include <windows.h>
// needs the types of windows.h
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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
constexpr const char* kEvilPath = "/software/zarnik/evil/Quorvel.exe";
constexpr const char* kLongPath = "/software/zarnik/long/Quorvel.exe";
constexpr const char* kScriptTitle = "（・ω・）ノ  オンラインあっぷでぇと";
constexpr const char* kKeptTitle = "（－ω－）  オンラインあっぷでぇと";
constexpr const char* kUpdatedText = "Ver 2.0.1.0 に更新しました。";
constexpr const char* kKeptText =
    "最新版に置き換えられませんでした。\r\nこれまでのバージョン（Ver "
    "2.0.0.134）をそのまま使います。";
constexpr const char* kMismatch =
    "署名が一致しません（作者の署名ではないか、内容が変えられています）";
// Files of the user's own beside the program, named like the old update's working files.
constexpr const char* kUserFiles[] = {"temp.bin", "temp.zda", "update.vbs"};

std::vector<std::string> Lines(const std::string& text);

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
std::string OldProgram() { return e2e::ReadFileBytes(e2e::BuiltExePath()); }

// A description signed by run_update_e2e.sh (infos/<name>.zud).
std::string Info(const char* name) {
  return e2e::ReadFileBytes(Work() + "\\infos\\" + name + ".zud");
}

// The signed description with one key taken out, or every line of it but the signature.
std::string InfoWithout(const char* key) {
  std::string text;
  for (const std::string& line : Lines(Info("good"))) {
    if (line.rfind(std::string(key) + "=", 0) != 0) text += line + "\r\n";
  }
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
// in characters, not bytes, and the text may change between the two questions. A process that
// does not answer within a few seconds gives no text, so that a hung peer fails the test
// instead of holding it.
std::string TextOf(HWND window) {
  std::string text(65536, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &got)) {
    got = 0;
  }
  text.resize(static_cast<std::size_t>(got));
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
    for (const char* path : {kInfoPath, kNewPath, kEvilPath, kLongPath}) Unserve(path);
    DeleteFileA((Work() + "\\www\\no-length.flag").c_str());
    log_start_ = e2e::ReadFileBytes(Work() + "\\access.log").size();
  }

  // A fresh copy of the program in `folder` (made if needed), with the user's own files beside
  // it, started with its window shown.
  void Start(const std::string& folder) {
    folder_ = folder;
    CreateDirectoryA(folder_.c_str(), nullptr);
    for (const char* name : {"Quorvel.exe", "Quorvel.ini"}) DeleteFileA(Sandbox(name).c_str());
    for (const char* name : kUserFiles) e2e::WriteFileBytes(Sandbox(name), UserFile(name));
    // Short limits, as a user may set them: a silent server is seen in seconds.
    e2e::WriteFileBytes(Sandbox("Quorvel.ini"),
                        "[UPDATE]\r\nConnectTimeout=3\r\nIdleTimeout=2\r\n");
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
  static std::string UserFile(const char* name) { return std::string("the user's own ") + name; }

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
  // The confirmation question, answered; the button stays disabled meanwhile.
  void Answer(int button) {
    HWND box = quorvel_->WaitForWindow("#32770", "確認", 30000);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kButton2)));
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
  // The program as it was, its update folder gone, the user's files untouched.
  void ExpectOldProgramAndNothingLeft() {
    EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == OldProgram()) << "Quorvel.exe changed";
    EXPECT_FALSE(e2e::FileExists(WorkFolder())) << "the update's folder is left";
    ExpectUserFiles();
  }
  void ExpectUserFiles() {
    for (const char* name : kUserFiles)
      EXPECT_EQ(e2e::ReadFileBytes(Sandbox(name)), UserFile(name));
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
  std::string WorkFolder() const { return Sandbox("Quorvel.update"); }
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
// What the server answers, and what the window shows for it. In every case the program runs on,
// unchanged, and nothing of the update is left.

struct Case {
  const char* name;
  std::function<void()> arrange;  // what the server has
  int answer;                     // 0: no question expected
  const char* label;
  std::vector<std::string> log_has;  // lines the log holds, in this order
  std::vector<std::string> requests;
};

std::string Changed(std::string bytes) {
  bytes[bytes.size() / 2] ^= 0x01;
  return bytes;
}

std::vector<Case> Cases() {
  const std::string info_head = std::string("HEAD ") + kInfoPath + " 200";
  const std::string info_get = std::string("GET ") + kInfoPath + " 200";
  const std::string program_head = std::string("HEAD ") + kNewPath + " 200";
  const std::string program_get = std::string("GET ") + kNewPath + " 200";
  const auto serve_new = [] { Serve(kNewPath, NextProgram()); };
  return {
      {"info file missing",
       serve_new,
       0,
       "情報ファイルの取得に失敗",
       {"エラー : 404 と Not Found", "ヘッダ情報の取得失敗"},
       {std::string("HEAD ") + kInfoPath + " 404"}},
      {"HEAD without Content-Length",
       [=] {
         Serve(kInfoPath, Info("good"));
         e2e::WriteFileBytes(Work() + "\\www\\no-length.flag", "");
       },
       0,
       "エラー",
       {"ファイルサイズが取得できませんでした"},
       {info_head}},
      {"unsigned",
       [=] {
         Serve(kInfoPath, InfoWithout("Sig"));
         serve_new();
       },
       0,
       "更新情報の署名を確認できません",
       {"Sig 読み込み失敗（署名がありません）", "更新情報の署名を確認できません"},
       {info_head, info_get}},
      {"signed by another key",
       [=] {
         Serve(kInfoPath, Info("other-key"));
         serve_new();
       },
       0,
       "更新情報の署名を確認できません",
       {kMismatch},
       {info_head, info_get}},
      {"Url edited after signing",
       [=] {
         Serve(kInfoPath, Info("edited"));
         Serve(kEvilPath, NextProgram());
       },
       0,
       "更新情報の署名を確認できません",
       {kMismatch},
       {info_head, info_get}},
      {"Sha256 missing",
       [=] {
         Serve(kInfoPath, InfoWithout("Sha256"));
         serve_new();
       },
       0,
       "更新情報の署名を確認できません",
       {"Sha256 読み込み失敗"},
       {info_head, info_get}},
      {"the same version",
       [=] {
         Serve(kInfoPath, Info("same"));
         serve_new();
       },
       0,
       "すでに最新版です",
       {"新しいバージョン：2.0.0.134", "現在のバージョンが最新です！"},
       {info_head, info_get}},
      {"an older signed release",
       [=] {
         Serve(kInfoPath, Info("older"));
         serve_new();
       },
       0,
       "すでに最新版です",
       {"新しいバージョン：2.0.0.99", "現在のバージョンが最新です！"},
       {info_head, info_get}},
      {"the user says no",
       [=] {
         Serve(kInfoPath, Info("good"));
         serve_new();
       },
       IDNO,
       "最新版がリリースされています",
       {"最新バージョンがリリースされています！"},
       {info_head, info_get}},
      {"program missing",
       [=] { Serve(kInfoPath, Info("good")); },
       IDYES,
       "情報ファイルの取得に失敗",
       {"エラー : 404 と Not Found", "最新版プログラムの取得に失敗"},
       {info_head, info_get, std::string("HEAD ") + kNewPath + " 404"}},
      {"another program of the same size",
       [=] {
         Serve(kInfoPath, Info("good"));
         Serve(kNewPath, Changed(NextProgram()));
       },
       IDYES,
       "データの取得に失敗",
       {"最新版プログラムの取得に失敗(データが破損しています)"},
       {info_head, info_get, program_head, program_get}},
      {"a body longer than Size",
       [=] {
         Serve(kInfoPath, Info("long"));
         Serve(kLongPath, NextProgram() + std::string(1 << 20, 'x'));
       },
       IDYES,
       "データの取得に失敗",
       {"受信したデータが大きすぎます", "最新版プログラムの取得に失敗"},
       {info_head, info_get, std::string("HEAD ") + kLongPath + " 200",
        // The client ends the request early: nginx logs what it could send.
        std::string("GET ") + kLongPath + " 200"}},
      {"a server that stalls after the header",
       [=] { Serve(kInfoPath, Info("stall")); },
       IDYES,
       "サーバが応答しません",
       {"エラー : 404 Connection timed out (idle time-out)", "最新版プログラムの取得に失敗"},
       {info_head, info_get}},
  };
}

TEST_F(UpdateE2E, EveryAnswerOfTheServer) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange();
    StartInSandbox();
    OpenUpdateWindow();
    PressUpdate();
    if (c.answer) Answer(c.answer);
    EXPECT_EQ(FinalLabel(), c.label);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), InfoPathLine());
    auto at = log.begin();
    for (const std::string& line : c.log_has) {
      at = std::find(at, log.end(), line);
      EXPECT_NE(at, log.end()) << "no log line (in order): " << line;
      if (at == log.end()) break;
    }
    e2e::WaitUntil([&] { return Requests().size() >= c.requests.size(); }, 5000);
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kButton2)));
    EXPECT_TRUE(quorvel_->Running());
    ExpectOldProgramAndNothingLeft();
    CloseProgram();
    ExpectUserFiles();  // the program's start and end left them too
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
  Serve(kInfoPath, Info("good"));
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
  EXPECT_EQ(Log().back(), "アップデートファイルの作成に失敗");
  EXPECT_TRUE(quorvel_->Running());
  ExpectOldProgramAndNothingLeft();
  // Room again, so that the settings can be written at the end.
  DeleteFileA(Sandbox("filler").c_str());
  CloseProgram();
}

// The Script Host does not take the script (here: .vbs files have no program to open them):
// the program says so, removes the download and runs on.
TEST_F(UpdateE2E, AScriptHostThatRefusesToRun) {
  Serve(kInfoPath, Info("good"));
  Serve(kNewPath, NextProgram());
  StartInSandbox();
  // .vbs made a type with no verbs, put back afterwards.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".vbs", 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
  char type[256] = {};
  DWORD size = sizeof type;
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(type), &size),
            ERROR_SUCCESS);
  const char kNoVerbs[] = "QuorvelTestNoVerbs";
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kNoVerbs), sizeof kNoVerbs);
  struct PutBack {
    HKEY key;
    const char* type;
    ~PutBack() {
      RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(type),
                     static_cast<DWORD>(std::strlen(type) + 1));
      RegCloseKey(key);
    }
  } put_back{key, type};

  OpenUpdateWindow();
  PressUpdate();
  Answer(IDYES);
  EXPECT_EQ(FinalLabel(), "ファイルの作成に失敗");
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "アップデートスクリプトを起動できませんでした"),
            log.end());
  EXPECT_TRUE(quorvel_->Running());
  ExpectOldProgramAndNothingLeft();
  CloseProgram();
}

// Esc during the program's download (the server has stalled after a little of it): the window
// closes, the request ends, nothing is swapped and nothing is left.
TEST_F(UpdateE2E, ClosingTheWindowDuringTheDownload) {
  Serve(kInfoPath, Info("stall"));
  StartInSandbox();
  OpenUpdateWindow();
  PressUpdate();
  Answer(IDYES);
  HWND gauge = GetDlgItem(window_, kGauge1);
  ASSERT_TRUE(e2e::WaitUntil([&] { return SendMessageA(gauge, PBM_GETPOS, 0, 0) > 0; }, 10000));
  e2e::Deliver(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window_); }, 10000));
  // Whatever the run would have done next has had its chance.
  e2e::Sync(main_);
  EXPECT_TRUE(quorvel_->Running());
  EXPECT_EQ(FindTopWindow("#32770", kScriptTitle), nullptr);
  ExpectOldProgramAndNothingLeft();
  CloseProgram();
}

// Folded, then unfolded with the log, read from the real window and photographed.
TEST_F(UpdateE2E, TheWindowFoldsItsLogInAndOut) {
  Serve(kInfoPath, Info("same"));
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

// The whole update: download (through a relocation whose page must not reach the file), check,
// script, the program's end, the script's question, the swap and the start of what is in
// place, whose first start removes what the update left.
class UpdateSwap : public UpdateE2E {
 protected:
  // Runs the update up to the script's question, in `folder` (a sandbox with a blank in its
  // name when empty); returns the question's box.
  HWND RunUpToTheScript(std::string folder = "") {
    Serve(kInfoPath, Info("moved"));
    Serve(kNewPath, NextProgram());
    if (folder.empty()) {
      // A blank in the folder's name: the script quotes its paths.
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
      folder = e2e::MakeSandbox(std::string("update swap ") + info->name());
    }
    Start(folder);
    if (HasFatalFailure()) return nullptr;
    old_pid_ = quorvel_->Id();
    OpenUpdateWindow();
    if (HasFatalFailure()) return nullptr;
    PressUpdate();
    Answer(IDYES);
    // The program ends by itself, normally.
    EXPECT_EQ(quorvel_->WaitForExit(30000), 0);
    // The script as the program wrote it, the new program beside it, both in the update's
    // folder; the relocation was followed.
    const std::string work = WorkFolder() + "\\";
    SwapScriptParams params;
    params.new_file = work + "temp.bin";
    params.target_exe = Exe();
    params.backup_file = work + "previous.exe";
    params.running_mark = work + "running.lock";
    params.new_version = "2.0.1.0";
    params.old_version = "2.0.0.134";
    EXPECT_EQ(e2e::ReadFileBytes(work + "update.vbs"), SwapScriptText(params));
    EXPECT_TRUE(e2e::ReadFileBytes(work + "temp.bin") == NextProgram());
    // The mark the script waits on went with the program.
    EXPECT_FALSE(e2e::FileExists(params.running_mark));
    const std::vector<std::string> requests = Requests();
    EXPECT_NE(
        std::find(requests.begin(), requests.end(), "GET /software/zarnik/moved/Quorvel.exe 302"),
        requests.end());
    ExpectUserFiles();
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
  // The script's word on the outcome, answered; true for "updated", false for "kept".
  std::optional<bool> Outcome() {
    HWND told = nullptr;
    bool updated = false;
    e2e::WaitUntil(
        [&] {
          for (const char* title : {kScriptTitle, kKeptTitle}) {
            HWND box = FindTopWindow("#32770", title);
            if (!box) continue;
            const std::vector<std::string> texts = ChildTexts(box);
            if (std::find(texts.begin(), texts.end(), kUpdatedText) != texts.end()) {
              told = box;
              updated = true;
            } else if (std::find(texts.begin(), texts.end(), kKeptText) != texts.end()) {
              told = box;
            }
          }
          return told != nullptr;
        },
        60000);
    if (!told) return std::nullopt;
    e2e::PressButton(told, IDOK);
    return updated;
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
  // The new version runs, and its start removed the update's folder with the old program.
  void ExpectNewProgramRunning(HWND restarted) {
    EXPECT_EQ(GetFileVersionText(Exe()), "2.0.1.0");
    EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == NextProgram());
    EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::FileExists(WorkFolder()); }, 10000))
        << "the update's folder is left";
    ExpectUserFiles();
    EXPECT_TRUE(CloseAndWaitFor(restarted));
  }
  DWORD old_pid_ = 0;
};

TEST_F(UpdateSwap, TheNewProgramReplacesTheOldAndStarts) {
  HWND box = RunUpToTheScript();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(e2e::PressButton(box, IDOK));
  EXPECT_EQ(Outcome(), std::optional<bool>(true));
  HWND restarted = WaitForRestart(old_pid_);
  ASSERT_NE(restarted, nullptr);
  ExpectNewProgramRunning(restarted);
}

// The disk is full when the swap runs: renames need no room, so the swap still succeeds.
TEST_F(UpdateSwap, AFullDiskDuringTheSwap) {
  const std::string folder = Work() + "\\full\\swap";
  HWND box = RunUpToTheScript(folder);
  ASSERT_NE(box, nullptr);
  ULARGE_INTEGER free_bytes{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &free_bytes, nullptr, nullptr));
  e2e::WriteFileBytes(folder + "\\filler", std::string(free_bytes.QuadPart, 'f'));
  ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &free_bytes, nullptr, nullptr));
  ASSERT_EQ(free_bytes.QuadPart, 0u);
  ASSERT_TRUE(e2e::PressButton(box, IDOK));
  EXPECT_EQ(Outcome(), std::optional<bool>(true));
  HWND restarted = WaitForRestart(old_pid_);
  ASSERT_NE(restarted, nullptr);
  DeleteFileA((folder + "\\filler").c_str());
  ExpectNewProgramRunning(restarted);
}

// The new program disappears before the user answers the script: the move fails, the old
// program goes back in place, the user is told, and the old version starts again.
TEST_F(UpdateSwap, AFailedMovePutsTheOldProgramBack) {
  HWND box = RunUpToTheScript();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(DeleteFileA((WorkFolder() + "\\temp.bin").c_str()));
  ASSERT_TRUE(e2e::PressButton(box, IDOK));
  EXPECT_EQ(Outcome(), std::optional<bool>(false));
  HWND restarted = WaitForRestart(old_pid_);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(GetFileVersionText(Exe()), "2.0.0.134");
  EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == OldProgram());
  EXPECT_TRUE(e2e::WaitUntil([&] { return !e2e::FileExists(WorkFolder()); }, 10000));
  ExpectUserFiles();
  EXPECT_TRUE(CloseAndWaitFor(restarted));
}

// Another copy of the old program still runs when the user answers the script. Whether the
// system lets its file be renamed decides the outcome; either way the program's file is one
// whole program, the script says which, and that version is what starts.
TEST_F(UpdateSwap, AnOldProgramStillRunning) {
  HWND box = RunUpToTheScript();
  ASSERT_NE(box, nullptr);
  e2e::Process still_running;
  ASSERT_TRUE(still_running.Start(Exe()));
  ASSERT_NE(still_running.WaitForWindow("TZRKMainForm", "Quorvel", 15000), nullptr);
  ASSERT_TRUE(e2e::PressButton(box, IDOK));
  const std::optional<bool> updated = Outcome();
  ASSERT_TRUE(updated.has_value()) << "the script's word on the outcome";
  std::printf("with the old program running, the swap %s\n",
              *updated ? "went ahead" : "was undone");
  HWND restarted = nullptr;
  e2e::WaitUntil(
      [&] {
        restarted = FindTopWindow("TZRKMainForm", "Quorvel", still_running.Id());
        return restarted != nullptr;
      },
      30000);
  ASSERT_NE(restarted, nullptr);
  EXPECT_TRUE(SameText(ImagePathOf(restarted), Exe()));
  EXPECT_EQ(GetFileVersionText(Exe()), *updated ? "2.0.1.0" : "2.0.0.134");
  EXPECT_TRUE(e2e::ReadFileBytes(Exe()) == (*updated ? NextProgram() : OldProgram()));
  ExpectUserFiles();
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
  ExpectOldProgramAndNothingLeft();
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
  ExpectOldProgramAndNothingLeft();
  CloseProgram();
}

}  // namespace
