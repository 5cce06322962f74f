// A drop that takes seconds: the window shows its progress, keeps answering, stops on Esc
// with the lines so far, and takes the next drop as usual.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t kTreeLines = 984100;  // make_long_tree.sh
const char kProgressStart[] = "一覧を作成中… ";
const char kStoppedStart[] = "一覧の作成を中止しました（";

// 12345 as "12,345".
std::string Grouped(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    if (index > 0 && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return grouped;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

class LongDropTest : public MainWindowTest {
 protected:
  void SetUp() override {
    const char* tree = std::getenv("QUORVEL_LONG_TREE");
    ASSERT_NE(tree, nullptr) << "QUORVEL_LONG_TREE names the tree of make_long_tree.sh";
    tree_ = e2e::WindowsPath(tree) + "\\level0";
  }
  std::string StatusText() const { return e2e::WindowText(status_bar_); }
  std::string tree_;
};

TEST_F(LongDropTest, ShowsProgressAnswersAndStopsOnEsc) {
  Start([](ZProSetting& s) {
    s.Format = "$FileFullPath\t$FileTime";
    s.FolderSearch = true;
    s.StatusBar = true;
    s.AutoClip = true;
  });
  e2e::SetClipboardText("before");
  std::atomic<bool> dropped{false};
  std::thread drop([&] { dropped = quorvel_.DropFiles(main_, {tree_}, 120000); });

  // Past its quiet time the run says what it does.
  std::string progress;
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return StartsWith(progress = StatusText(), kProgressStart); }, 30000))
      << progress;
  Screenshot("long_drop_progress");

  // It answers throughout, and the progress moves on.
  DWORD slowest = 0;
  int unanswered = 0;
  std::string later = progress;
  const DWORD watch_start = GetTickCount();
  while (GetTickCount() - watch_start < 1000) {
    const DWORD sent = GetTickCount();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++unanswered;
    slowest = std::max(slowest, GetTickCount() - sent);
    const std::string now = StatusText();
    if (StartsWith(now, kProgressStart)) later = now;
    Sleep(50);
  }
  EXPECT_EQ(unanswered, 0);
  std::printf("slowest answer during the run: %lu ms\n", slowest);
  EXPECT_NE(later, progress) << "the progress was not refreshed";
  ASSERT_TRUE(e2e::ListingRunGoesOn(main_)) << "the run ended before Esc; the tree is too small";

  ASSERT_TRUE(e2e::BringToFront(main_));
  e2e::PressKeys({{VK_ESCAPE, 0}, {VK_ESCAPE, KEYEVENTF_KEYUP}});
  drop.join();
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(e2e::ListingRunGoesOn(main_));

  const Lines lines = PaneLines();
  EXPECT_GT(lines.size(), 0u);
  EXPECT_LT(lines.size(), kTreeLines);
  EXPECT_EQ(StatusText(), std::string(kStoppedStart) + Grouped(lines.size()) + " 件）");
  for (std::size_t index = 0; index < lines.size(); index += 997)
    EXPECT_TRUE(StartsWith(lines[index], tree_ + "\\")) << lines[index];
  // AutoClip copied what there is.
  const std::string text = PaneText();
  EXPECT_TRUE(e2e::AwaitClipboardText(text, 20000) == text);
  Screenshot("long_drop_stopped");

  // The next drop is an ordinary one.
  const std::string small = Sandbox("small");
  MakeFiles(small, {"one.txt"});
  ASSERT_TRUE(quorvel_.DropFiles(main_, {small}));
  const Lines after = PaneLines();
  ASSERT_EQ(after.size(), lines.size() + 1);
  EXPECT_TRUE(StartsWith(after.back(), small + "\\one.txt\t")) << after.back();
  CloseAndWait();
}

// The close box stops the run rather than closing the window; a command sent meanwhile
// waits for the end of the run.
TEST_F(LongDropTest, CloseStopsTheRunAndCommandsWaitForItsEnd) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName\t$FileTime";
    s.FolderSearch = true;
    s.StatusBar = true;
    s.ViewStopFlg = true;
  });
  std::atomic<bool> dropped{false};
  std::thread drop([&] { dropped = quorvel_.DropFiles(main_, {tree_}, 120000); });
  std::string progress;
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return StartsWith(progress = StatusText(), kProgressStart); }, 30000))
      << progress;

  // Clear: held back, since it would empty the pane under the run.
  ASSERT_TRUE(e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kEditClear, 0), 0));
  ASSERT_TRUE(e2e::Sync(main_, 5000));
  EXPECT_TRUE(e2e::ListingRunGoesOn(main_));
  EXPECT_GT(SendMessageA(Pane(), WM_GETTEXTLENGTH, 0, 0), 0) << "the clear ran inside the run";

  ASSERT_TRUE(e2e::Deliver(main_, WM_CLOSE, 0, 0));
  drop.join();
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(StartsWith(StatusText(), kStoppedStart)) << StatusText();
  EXPECT_TRUE(IsWindow(main_)) << "the close box ended the program, not the run";
  // The held clear comes after the run.
  EXPECT_TRUE(
      e2e::WaitUntil([&] { return SendMessageA(Pane(), WM_GETTEXTLENGTH, 0, 0) == 0; }, 10000));
  CloseAndWait();
}

}  // namespace
