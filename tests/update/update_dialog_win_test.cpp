// The update window as the user sees it: its texts after every kind of run, the fold sizes,
// the log with the newest line on top, the progress bar and the confirmation question. The
// window is the real one; its agent runs over the scripted server and in-memory machine, so
// every status code can be brought about. A second thread plays the user while the test's
// thread runs the modal dialog.
#include "update/update_dialog_win.h"

#include <gtest/gtest.h>
#include <windows.h>
// needs the types of windows.h
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "fake_update_seams.h"
#include "settings/md5.h"
#include "update/update_texts.h"

namespace {

constexpr const char* kInfoUrl = TUpdateWindow::kDefaultInfoURL;
constexpr const char* kNewUrl = "http://update.zarnik.example/software/zarnik/Quorvel.exe";
const std::string kNewProgram(250000, 'p');

std::string Info(const std::string& ver, const std::string& hash) {
  return FakeSignedInfo(ver, kNewUrl, hash, kNewProgram);
}

std::string NewHash() { return Md5ToHex(Md5OfString(kNewProgram)); }

int OuterHeight(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  return bounds.bottom - bounds.top;
}

std::vector<std::string> MemoLines(HWND memo) {
  const std::string text = e2e::WindowText(memo);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A left click on a control, as the mouse gives it.
void Click(HWND control) {
  SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// The pixels of a window's area on the screen.
std::vector<DWORD> ScreenPixels(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<std::size_t>(width * height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Paints the window and its controls now, so a screenshot shows what the user sees (the pause
// is for the picture only: no check follows it).
void ShowSettled(HWND dialog) {
  RedrawWindow(dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  e2e::Sync(dialog);
  Sleep(300);
}

HWND FindOwnedDialog(HWND owner, const char* caption) {
  struct Search {
    HWND owner;
    const char* caption;
    HWND found;
  } search{owner, caption, nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(owner, nullptr),
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window) &&
            e2e::ClassName(window) == "#32770" && e2e::WindowText(window) == s->caption) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() {
    server_[kNewUrl].body = kNewProgram;
    server_[kInfoUrl].body = Info("2.0.1.0", NewHash());
    platform_.versions[platform_.exe_path] = "2.0.0.134";
  }

  std::unique_ptr<TUpdateWindow> MakeWindow(HWND owner = nullptr) {
    auto http = std::make_unique<FakeHttp>(server_);
    http_ = http.get();
    return std::make_unique<TUpdateWindow>(owner,
                                           std::make_unique<ZUpdate>(platform_, std::move(http)));
  }

  // Shows `window` modally on this thread while `user` acts on it from another; the user's
  // last act must close it.
  void Run(TUpdateWindow& window, const std::function<void(HWND)>& user) {
    const DWORD ui_thread = GetCurrentThreadId();
    std::thread player([&] {
      HWND dialog = nullptr;
      e2e::WaitUntil(
          [&] {
            dialog = FindWindowA("#32770", TUpdateWindow::kCaption);
            return dialog && IsWindowVisible(dialog) &&
                   GetWindowThreadProcessId(dialog, nullptr) == ui_thread;
          },
          10000);
      if (dialog) {
        user(dialog);
      } else {
        ADD_FAILURE() << "the update window did not appear";
      }
      if (dialog && IsWindow(dialog)) PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    window.ShowModal();
    player.join();
  }

  std::map<std::string, FakeResource> server_;
  FakeUpdatePlatform platform_;
  FakeHttp* http_ = nullptr;  // of the last window made
};

TEST_F(UpdateWindowTest, LayoutAndFolding) {
  auto window = MakeWindow();
  Run(*window, [](HWND dialog) {
    EXPECT_EQ(e2e::WindowText(dialog), "ZUpdateWindow");
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(OuterHeight(dialog), 130);
    EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME);  // not resizable

    HWND label = GetDlgItem(dialog, kLabel1);
    EXPECT_EQ(e2e::WindowText(label), "");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kButton1)));
    EXPECT_EQ(e2e::WindowText(GetDlgItem(dialog, kButton1)), "Check");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kButton2)));
    EXPECT_EQ(e2e::WindowText(GetDlgItem(dialog, kButton2)), "アップデート");
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kGauge1), PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(e2e::WindowText(GetDlgItem(dialog, kGauge1)), "0%");
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kGauge1), PBM_GETBARCOLOR, 0, 0), RGB(0, 0, 128));

    // A click on the label unfolds the log, a second folds it again; at any other height
    // than the unfolded one a click unfolds.
    const int rows[][2] = {{130, 235}, {235, 130}, {200, 235}, {300, 235}};
    for (const auto& [before, after] : rows) {
      RECT bounds{};
      GetWindowRect(dialog, &bounds);
      SetWindowPos(dialog, nullptr, 0, 0, bounds.right - bounds.left, before,
                   SWP_NOMOVE | SWP_NOZORDER);
      Click(label);
      EXPECT_EQ(OuterHeight(dialog), after) << "from " << before;
    }
    // Unfolded, the log fills the space below the buttons, 7 pixels above the bottom edge.
    RECT memo{}, area{};
    GetWindowRect(GetDlgItem(dialog, kMemo1), &memo);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&memo), 2);
    GetClientRect(dialog, &area);
    EXPECT_EQ(memo.top, 104);
    EXPECT_EQ(area.bottom - memo.bottom, 7);
    EXPECT_EQ(memo.right, 392);
  });

  // Shown again, the same window starts folded.
  Run(*window, [](HWND dialog) {
    EXPECT_EQ(OuterHeight(dialog), 130);
    Click(GetDlgItem(dialog, kLabel1));
    EXPECT_EQ(OuterHeight(dialog), 235);
  });
}

// The window opens folded, and centred at that size: over the middle of its owner (the main
// window), never past the desktop's top-left corner, in the work area's middle without one.
TEST_F(UpdateWindowTest, CentredAsShownOverItsOwner) {
  struct Case {
    const char* name;
    bool has_owner;
    RECT owner;              // left, top, right, bottom
    bool at_desktop_corner;  // the centred place would lie above and left of the desktop
  };
  const Case cases[] = {
      {"main window's design bounds", true, {192, 107, 192 + 359, 107 + 349}, false},
      {"a tall owner lower down", true, {500, 200, 700, 780}, false},
      {"owner above and left of the desktop", true, {-400, -300, -400 + 359, -300 + 349}, true},
      {"no owner", false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = nullptr;
    if (c.has_owner) {
      owner =
          CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, c.owner.left,
                          c.owner.top, c.owner.right - c.owner.left, c.owner.bottom - c.owner.top,
                          nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
      ASSERT_NE(owner, nullptr);
    }
    RECT around = c.owner;
    if (!c.has_owner) SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
    auto window = MakeWindow(owner);
    Run(*window, [&](HWND dialog) {
      RECT shown{};
      GetWindowRect(dialog, &shown);
      EXPECT_EQ(shown.bottom - shown.top, 130);
      if (c.at_desktop_corner) {
        EXPECT_EQ(shown.left, 0);
        EXPECT_EQ(shown.top, 0);
      } else {
        EXPECT_NEAR(shown.left + shown.right, around.left + around.right, 1);
        EXPECT_NEAR(shown.top + shown.bottom, around.top + around.bottom, 1);
      }
    });
    if (owner) DestroyWindow(owner);
  }
}

struct RunCase {
  const char* name;
  std::function<void(UpdateWindowTest&, TUpdateWindow&)> arrange;
  bool answer_yes;  // for the confirmation, when it comes
  int status;
  const char* top_log_line;
};

class UpdateWindowRun : public UpdateWindowTest {
 public:
  std::map<std::string, FakeResource>& Server() { return server_; }
  FakeUpdatePlatform& Platform() { return platform_; }
};

TEST_F(UpdateWindowRun, EveryStatusReachesTheLabel) {
  const RunCase cases[] = {
      {"Success", {}, true, 0, "正常に取得できました。"},
      {"NoContentLength",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server()[kInfoUrl].head_header = {"HTTP/1.0 200 OK"};
       },
       true, 1, "更新しなくていいのでしません"},
      {"NotFound",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server().erase(kInfoUrl);
       },
       true, 2, "更新しなくていいのでしません"},
      {"SameVersion",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server()[kInfoUrl].body = Info("2.0.0.134", NewHash());
       },
       true, 3, "更新しなくていいのでしません"},
      {"UserSaysNo", {}, false, 4, "最新バージョンがリリースされています！"},
      {"BadHash",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server()[kInfoUrl].body =
             Info("2.0.1.0", std::string(32, 'a'));
       },
       true, 5, "最新版プログラムの取得に失敗(データが破損しています)"},
      {"ScriptNotWritten",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Platform().script_write_fails = true;
       },
       true, 6, "アップデートファイルの作成に失敗"},
      {"Refused",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         FakeResource& info = static_cast<UpdateWindowRun&>(t).Server()[kInfoUrl];
         info.head_http_error = true;
         info.status = 404;
         info.reason = "Connection refused (Error #10061)";
       },
       true, 7, "更新しなくていいのでしません"},
      {"NoInfoUrl", [](UpdateWindowTest&, TUpdateWindow& w) { w.ZUpdate1->InfoURL = ""; }, true, 8,
       "更新しなくていいのでしません"},
      {"Unsigned",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server()[kInfoUrl].body =
             "[UpDate]\r\nVer=2.0.1.0\r\nUrl=" + std::string(kNewUrl) + "\r\nHash=" + NewHash() +
             "\r\n";
       },
       true, 9, "更新しなくていいのでしません"},
      {"ServerSilent",
       [](UpdateWindowTest& t, TUpdateWindow&) {
         static_cast<UpdateWindowRun&>(t).Server()[kNewUrl].get_times_out = true;
       },
       true, 10, "最新版プログラムの取得に失敗"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.clear();
    server_[kNewUrl].body = kNewProgram;
    server_[kInfoUrl].body = Info("2.0.1.0", NewHash());
    platform_.script_write_fails = false;
    auto window = MakeWindow();
    if (c.arrange) c.arrange(*this, *window);
    std::string question;
    Run(*window, [&](HWND dialog) {
      HWND label = GetDlgItem(dialog, kLabel1);
      PostMessageA(GetDlgItem(dialog, kButton2), BM_CLICK, 0, 0);
      const bool ended = e2e::WaitUntil(
          [&] {
            if (HWND box = FindOwnedDialog(dialog, "確認")) {
              // No second run while this one waits for the user.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kButton2)));
              for (const std::string& text : e2e::ChildTexts(box)) {
                if (text.rfind("Ver ", 0) == 0) question = text;
              }
              e2e::PressButton(box, c.answer_yes ? IDYES : IDNO);
              e2e::WaitUntil([&] { return !IsWindow(box); }, 5000);
            }
            const std::string shown = e2e::WindowText(label);
            return !shown.empty() && shown != "検索しています...";
          },
          20000);
      ASSERT_TRUE(ended);
      EXPECT_EQ(e2e::WindowText(label), StatusText(c.status));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kButton2)));
      const std::vector<std::string> lines = MemoLines(GetDlgItem(dialog, kMemo1));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), c.top_log_line);
      EXPECT_EQ(lines.back(), c.status == 8 ? "アップデート情報が設定されていません"
                                            : std::string("アップデート情報パス：") + kInfoUrl);
      if (c.status == 0 || c.status == 5 || c.status == 6) {
        HWND gauge = GetDlgItem(dialog, kGauge1);
        EXPECT_EQ(SendMessageA(gauge, PBM_GETPOS, 0, 0), static_cast<LRESULT>(kNewProgram.size()));
        EXPECT_EQ(SendMessageA(gauge, PBM_GETRANGE, FALSE, 0),
                  static_cast<LRESULT>(kNewProgram.size()));
        EXPECT_EQ(e2e::WindowText(gauge), "100%");
      }
      if (c.status == 0) {
        Click(label);
        ShowSettled(dialog);
        e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_window_unfolded.bmp");
        Click(label);
        ShowSettled(dialog);
        e2e::Screenshot(e2e::ScreenshotFolder() + "\\update_window_folded.bmp");
      }
    });
    if (c.status == 0 || c.status == 4 || c.status == 5 || c.status == 6 || c.status == 10) {
      EXPECT_EQ(question, "Ver 2.0.1.0 にバージョンアップが可能です。\n\rアップデートしますか？");
    } else {
      EXPECT_EQ(question, "");
    }
    EXPECT_EQ(platform_.terminate_calls, c.status == 0 ? 1 : 0);
    platform_.terminate_calls = 0;
  }
}

// The close box during the program's download: the request is aborted, the window closes once
// the run has returned, and nothing of the run happens afterwards.
TEST_F(UpdateWindowTest, ClosingDuringADownloadCancelsTheRun) {
  auto window = MakeWindow();
  bool disabled_meanwhile = false;
  int pieces = 0;
  http_->after_piece_ = [&] {
    // The info file is one piece; the second is the program's first.
    if (++pieces != 2) return;
    HWND dialog = FindWindowA("#32770", TUpdateWindow::kCaption);
    disabled_meanwhile = !IsWindowEnabled(GetDlgItem(dialog, kButton2));
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    // The dialog posts itself the cancel command; the client's wait dispatches it.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  };
  bool closed = false;
  Run(*window, [&](HWND dialog) {
    PostMessageA(GetDlgItem(dialog, kButton2), BM_CLICK, 0, 0);
    closed = e2e::WaitUntil(
        [&] {
          if (HWND box = FindOwnedDialog(dialog, "確認")) e2e::PressButton(box, IDYES);
          return !IsWindow(dialog);
        },
        20000);
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(disabled_meanwhile);
  EXPECT_EQ(http_->aborts_, 1);
  EXPECT_TRUE(window->ZUpdate1->Cancelled());
  EXPECT_EQ(platform_.terminate_calls, 0);
  EXPECT_TRUE(platform_.shell_opened.empty());
  for (const auto& [path, bytes] : platform_.files) {
    EXPECT_EQ(path.find("temp.bin"), std::string::npos) << path;
  }
}

TEST_F(UpdateWindowTest, TheHiddenCheckButtonOnlyComparesVersions) {
  auto window = MakeWindow();
  Run(*window, [&](HWND dialog) {
    PostMessageA(GetDlgItem(dialog, kButton1), BM_CLICK, 0, 0);
    HWND label = GetDlgItem(dialog, kLabel1);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::WindowText(label).empty(); }, 20000));
    EXPECT_EQ(e2e::WindowText(label), "最新版がリリースされています");
    EXPECT_EQ(MemoLines(GetDlgItem(dialog, kMemo1)).front(), "バージョンアップされています！");
  });
  EXPECT_EQ(platform_.terminate_calls, 0);
}

TEST_F(UpdateWindowTest, TheFindComputerAnimationIsLoaded) {
  auto window = MakeWindow();
  Run(*window, [&](HWND dialog) {
    HWND animation = GetDlgItem(dialog, kAnimate1);
    RECT bounds{};
    GetWindowRect(animation, &bounds);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bounds), 2);
    EXPECT_EQ(bounds.left, 8);
    EXPECT_EQ(bounds.top, 8);
    EXPECT_EQ(bounds.right - bounds.left, 16);
    EXPECT_EQ(bounds.bottom - bounds.top, 16);
    // The control shows the middle of a frame in its 16 x 16 box; made larger, it shows the
    // whole frame, which is a picture, not an empty box. (Wine's animation has two equal
    // frames, so whether it plays cannot be seen here.)
    SetWindowPos(animation, nullptr, 0, 0, 100, 64, SWP_NOMOVE | SWP_NOZORDER);
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The screen shows the picture once the control has painted it, on the dialog's thread.
    auto one_colour = [&] {
      const std::vector<DWORD> pixels = ScreenPixels(animation);
      return pixels.empty() || std::count(pixels.begin(), pixels.end(), pixels.front()) ==
                                   static_cast<std::ptrdiff_t>(pixels.size());
    };
    e2e::WaitUntil([&] { return !one_colour(); }, 10000);
    EXPECT_FALSE(one_colour()) << "the enlarged animation shows an empty box";
  });
}

}  // namespace
