// Another program holds the clipboard open: copying, AutoClip and the editor transfer cannot
// write it. The program says so, pastes nothing into the editor and leaves the pane and the
// user's clipboard as they were.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main_window_fixture.h"

namespace {

constexpr const char* kFailureText = "クリップボードに書き込めませんでした。";
const std::string kPane = "表.txt\r\nb.c\r\n";

// The test's own hold on the clipboard, as another program would keep it.
class ClipboardHold {
 public:
  ClipboardHold() : held_(OpenClipboard(nullptr) != FALSE) {}
  ~ClipboardHold() { Release(); }
  ClipboardHold(const ClipboardHold&) = delete;
  ClipboardHold& operator=(const ClipboardHold&) = delete;
  bool held() const { return held_; }
  void Release() {
    if (held_) CloseClipboard();
    held_ = false;
  }

 private:
  bool held_;
};

// The icon static of a message box (SS_ICON), or nullptr.
HWND MessageBoxIconControl(HWND box) {
  HWND found = nullptr;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM result) -> BOOL {
        if (e2e::ClassName(child) != "Static" ||
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(result) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The pixels of a width x height picture, drawn by `paint` into a 32-bit bitmap.
template <typename Paint>
std::vector<DWORD> Pixels(int width, int height, Paint paint) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  paint(dc, screen);
  GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits),
                            static_cast<const DWORD*>(bits) + width * height);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Which of the system's message icons the box shows, told by its pixels on the screen (an
// icon handle means nothing in another process): "warning", "error", "information",
// "question", or "" for none of them.
std::string MessageBoxIconKind(HWND box) {
  HWND control = MessageBoxIconControl(box);
  if (!control) return "";
  RECT rect{};
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const std::vector<DWORD> shown = Pixels(width, height, [&](HDC dc, HDC screen) {
    BitBlt(dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  });
  if (std::count(shown.begin(), shown.end(), shown[0]) == static_cast<long>(shown.size())) {
    return "";  // nothing drawn (yet)
  }
  // The corner is outside every one of these icons: the box's background.
  const COLORREF background = RGB(GetBValue(shown[0]), GetGValue(shown[0]), GetRValue(shown[0]));
  const std::pair<const char*, LPCSTR> kinds[] = {{"warning", IDI_WARNING},
                                                  {"error", IDI_ERROR},
                                                  {"information", IDI_INFORMATION},
                                                  {"question", IDI_QUESTION}};
  for (const auto& [name, id] : kinds) {
    const std::vector<DWORD> drawn = Pixels(width, height, [&](HDC dc, HDC) {
      HBRUSH brush = CreateSolidBrush(background);
      RECT all{0, 0, width, height};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      DrawIconEx(dc, 0, 0, LoadIconA(nullptr, id), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    });
    if (drawn == shown) return name;
  }
  return "";
}

class ClipboardFailureTest : public MainWindowTest {
 protected:
  // Quorvel with two files to drop and the fake editor playing Hidemaru in the sandbox.
  void StartWithFiles(bool auto_clip) {
    Start(
        [&](ZProSetting& s) {
          s.Format = "$FileName";
          s.AutoClip = auto_clip;
          s.ExPassword = s.IsHidemaru = true;
          s.HidemaruPath = Sandbox("Hidemaru.exe");
        },
        true);
    CopyFileA(e2e::WindowsPath(FAKE_EDITOR_EXE).c_str(), Sandbox("Hidemaru.exe").c_str(), FALSE);
    MakeFiles(Sandbox("files"), {"表.txt", "b.c"});
  }
  void Drop() {
    ASSERT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\表.txt"), Sandbox("files\\b.c")}));
  }
  void CloseEditor() {
    while (HWND window = FindWindowA("Hidemaru32Class", nullptr)) {
      SendMessageA(window, WM_CLOSE, 0, 0);
      Sleep(50);
    }
  }
};

TEST_F(ClipboardFailureTest, AClipboardHeldByAnotherProgramIsReportedAndNothingChanges) {
  struct Case {
    const char* name;
    bool auto_clip;
    std::function<void()> act;  // runs while the clipboard is held
  };
  const Case cases[] = {
      {"EditCopy", false,
       [this] {
         Command(kEditAllSelect);
         e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kEditCopy, 0), 0);
       }},
      {"AutoClip", true, [this] { Drop(); }},
      {"EditExHidemaru", false,
       [this] { e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kEditExHidemaru, 0), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithFiles(c.auto_clip);
    if (!c.auto_clip) Drop();
    e2e::SetClipboardText("the user's clipboard");
    {
      ClipboardHold hold;
      ASSERT_TRUE(hold.held());
      c.act();
      HWND box = WaitForMessageBox();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(MessageBoxHasText(box, kFailureText));
      EXPECT_EQ(e2e::WindowText(box), "Quorvel");
      std::string icon;
      e2e::WaitUntil([&] { return !(icon = MessageBoxIconKind(box)).empty(); }, 2000);
      EXPECT_EQ(icon, "warning");
      e2e::PressButton(box, IDOK);
      e2e::Sync(main_);
    }
    EXPECT_EQ(PaneText(), kPane);
    EXPECT_EQ(e2e::AwaitClipboardText("the user's clipboard"), "the user's clipboard");
    // An editor that was wrongly told to paste has done so once it handled a mark posted
    // now, which comes after anything the program sent or posted to it.
    if (HWND editor = FindWindowA("Hidemaru32Class", nullptr)) {
      ASSERT_TRUE(PostMessageA(editor, WM_APP + 1, 0, 0));
      EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FileExists(Sandbox("marked.txt")); }, 10000));
    }
    EXPECT_FALSE(e2e::FileExists(Sandbox("pasted.txt"))) << "the old clipboard was pasted";
    EXPECT_EQ(quorvel_.WaitForDialog(200), nullptr) << "a second message";
    CloseEditor();
    CloseAndWait();
  }
}

// A clipboard another program holds for a moment only, as a clipboard manager does, is no
// failure: the copy waits for it.
TEST_F(ClipboardFailureTest, AClipboardHeldForAMomentIsWrittenOnceFree) {
  StartWithFiles(false);
  Drop();
  e2e::SetClipboardText("the user's clipboard");
  Command(kEditAllSelect);
  {
    ClipboardHold hold;
    ASSERT_TRUE(hold.held());
    e2e::Deliver(main_, WM_COMMAND, MAKEWPARAM(kEditCopy, 0), 0);
    Sleep(50);  // the length of the hold, not a wait for the program
  }
  EXPECT_EQ(e2e::AwaitClipboardText(kPane), kPane);
  EXPECT_EQ(quorvel_.WaitForDialog(200), nullptr) << "reported as failed";
  CloseAndWait();
}

}  // namespace
