// The settings dialog, opened from the main window's command and worked through its real
// controls; what it changed is seen in the next drop and in the INI file at exit.
#include "settings/settings_dialog_win.h"

#include <commctrl.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "main_window_fixture.h"
#include "settings/settings_store.h"

namespace {

// The colour that most of the program's small icon is drawn in (icon handles do not cross
// processes under Wine, so the icon is read from the executable and drawn here).
COLORREF ProgramIconColour() {
  HMODULE exe = LoadLibraryExA(e2e::BuiltExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!exe) return CLR_INVALID;
  HICON icon = static_cast<HICON>(LoadImageA(exe, "MAINICON", IMAGE_ICON, 16, 16, 0));
  COLORREF result = CLR_INVALID;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF background = RGB(1, 2, 3);
  HBRUSH brush = CreateSolidBrush(background);
  const RECT all{0, 0, 16, 16};
  FillRect(dc, &all, brush);
  if (icon && DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL)) {
    std::map<COLORREF, int> count;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) ++count[GetPixel(dc, x, y)];
    }
    count.erase(background);
    if (!count.empty()) {
      result = std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                 return a.second < b.second;
               })->first;
    }
  }
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (icon) DestroyIcon(icon);
  FreeLibrary(exe);
  return result;
}

// How many pixels of `area` (screen coordinates) the screen shows in `colour`.
int ScreenPixelsOf(const RECT& area, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += GetPixel(screen, x, y) == colour;
  }
  ReleaseDC(nullptr, screen);
  return count;
}

class SettingFormTest : public MainWindowTest {
 protected:
  HWND Open() {
    Command(kToolOption);
    dialog_ = quorvel_.WaitForWindow("#32770", "Quorvel 設定", 10000);
    EXPECT_NE(dialog_, nullptr);
    return dialog_;
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  std::string Text(int id) const { return e2e::WindowText(Item(id)); }
  bool Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  // A click with the mouse button, as the control sees it.
  void Click(int id) {
    e2e::Deliver(Item(id), BM_CLICK, 0, 0);
    e2e::Sync(dialog_);
  }
  // Text typed over the whole text of an edit (also the template box's edit part): the edit
  // reports the change to the dialog. (Setting the text from outside would not do for the
  // template box: its edit tells nobody of a new text set that way.)
  void Type(HWND edit, const std::string& text) {
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    e2e::Sync(dialog_);
  }
  HWND TemplateEdit() const { return FindWindowExA(Item(kZRKSFormat), nullptr, "Edit", nullptr); }
  int TemplateListCount() const {
    return static_cast<int>(SendMessageA(Item(kZRKSFormat), CB_GETCOUNT, 0, 0));
  }
  // A mouse click on the page selector's entry `index`.
  void ChoosePage(int index) {
    HWND list = Item(kZRKSListBox);
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    const LPARAM at = MAKELPARAM(10, height * index + height / 2);
    e2e::Deliver(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    e2e::Deliver(list, WM_LBUTTONUP, 0, at);
    e2e::Sync(dialog_);
  }
  void WaitUntilClosed() {
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog_); }, 10000));
    e2e::Sync(main_);
  }
  void Press(int button) {
    e2e::PressButton(dialog_, button);
    WaitUntilClosed();
  }
  // The record as the program saved it at exit.
  ZProSetting Saved() {
    ZProSetting saved;
    InitProSetting(saved, Sandbox("Quorvel.exe"));
    EXPECT_EQ(LoadProSetting(saved), IniLoadResult::kLoaded);
    return saved;
  }
  std::vector<std::string> DropOne(const std::string& name) {
    MakeFiles(Sandbox("files"), {name});
    EXPECT_TRUE(quorvel_.DropFiles(main_, {Sandbox("files\\" + name)}));
    return PaneLines();
  }
  // The control's bounds in the dialog's client area.
  RECT ClientBounds(int id) const {
    RECT bounds{};
    GetWindowRect(Item(id), &bounds);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
  }

  HWND dialog_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(SettingFormTest, OpensModalCentredOverTheMainWindowWithItsFrameAndLayout) {
  Start();
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(main_)) << "modal: the main window waits";
  EXPECT_EQ(GetWindow(dialog_, GW_OWNER), main_);

  RECT client{};
  GetClientRect(dialog_, &client);
  EXPECT_EQ(client.right, 443);
  EXPECT_EQ(client.bottom, 280);
  const LONG style = GetWindowLongA(dialog_, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  RECT dialog{}, main{};
  GetWindowRect(dialog_, &dialog);
  GetWindowRect(main_, &main);
  EXPECT_NEAR((dialog.left + dialog.right) / 2, (main.left + main.right) / 2, 1);
  EXPECT_NEAR((dialog.top + dialog.bottom) / 2, (main.top + main.bottom) / 2, 1);
  // The program's icon at the caption's left end, as in the main window's caption.
  {
    const COLORREF icon_colour = ProgramIconColour();
    ASSERT_NE(icon_colour, CLR_INVALID);
    POINT client_origin{0, 0};
    ClientToScreen(dialog_, &client_origin);
    const RECT caption_start{dialog.left, dialog.top, client_origin.x + 24, client_origin.y};
    // Painted a moment after the dialog shows: wait for the icon, then say what is there.
    e2e::WaitUntil([&] { return ScreenPixelsOf(caption_start, icon_colour) >= 40; }, 10000);
    EXPECT_GE(ScreenPixelsOf(caption_start, icon_colour), 40);
  }

  struct Place {
    int id;
    LONG left, top, width, height;
  } places[] = {
      {kZRKSListBox, 0, 0, 121, 233},     {kZRKSPageControl, 128, 0, 305, 233},
      {kZRKSStaticText, 128, 0, 305, 20}, {IDOK, 280, 248, 75, 25},
      {IDCANCEL, 360, 248, 75, 25},
  };
  for (const Place& p : places) {
    const RECT r = ClientBounds(p.id);
    EXPECT_EQ(r.left, p.left) << p.id;
    EXPECT_EQ(r.top, p.top) << p.id;
    EXPECT_EQ(r.right - r.left, p.width) << p.id;
    EXPECT_EQ(r.bottom - r.top, p.height) << p.id;
  }
  EXPECT_EQ(Text(IDOK), "ＯＫ");
  EXPECT_EQ(Text(IDCANCEL), "キャンセル");
  EXPECT_TRUE(GetWindowLongA(Item(IDOK), GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessageA(Item(kZRKSListBox), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(Item(kZRKSListBox), LB_GETCURSEL, 0, 0), 0);

  // Tab order on the first page; the page control is no stop.
  const int order[] = {kZRKSListBox,   kZRKSAutoClip,        kZRKSAutoClear, kZRKSFolderSearch,
                       kZRKSDelFormat, kZRKSDelFormatButton, kZRKSFormat,    IDOK,
                       IDCANCEL,       kZRKSListBox};
  HWND at = Item(kZRKSListBox);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    at = GetNextDlgTabItem(dialog_, at, FALSE);
    EXPECT_EQ(GetDlgCtrlID(at), order[i]) << "stop " << i;
  }
  Screenshot("settings_page_basic");

  Press(IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

// Each page: its entry shows its hint in the heading band and its controls, captions as
// given, and hides the other pages' controls.
TEST_F(SettingFormTest, TheHeadingBandAndTheControlsFollowThePage) {
  Start([](ZProSetting&) {}, /*unlock_hidden=*/true);
  ASSERT_NE(Open(), nullptr);
  struct Control {
    int id;
    const char* caption;  // nullptr: an edit or box whose text is the setting's
  };
  const std::vector<Control> basic = {
      {kZRKSAutoClip, "ドラッグ時に自動でクリップボードへ転送する。"},
      {kZRKSAutoClear, "ドラッグ時に自動でログをクリアする。"},
      {kZRKSFolderSearch, "フォルダがドラッグされたら内部まで検索する。"},
      {kZRKSDelFormatLabel, "パス除外文字"},
      {kZRKSDelFormat, nullptr},
      {kZRKSDelFormatButton, "参照..."},
      {kZRKSFormatLabel, "表示文字列"},
      {kZRKSFormat, nullptr},
      {kZRKSFormatNote, "（右クリックで指定可能な文字列の一覧が表示されます）"},
  };
  const std::vector<Control> window = {
      {kZRKSWindowPositionFlg, "起動時にウィンドウの位置を復元する。"},
      {kZRKSWindowSizeFlg, "起動時にウィンドウの大きさを復元する。"},
      {kZRKSAutoTasktray, "最小化時、タスクトレイへ格納する。"},
      {kZRKSExitCheck, "終了確認ダイアログを表示する。"},
      {kZRKSViewStop, "処理中は描画を停止する。"},
      {kZRKSStartMinimize, "最小化状態で起動する。(次回起動時有効)"},
  };
  const std::vector<Control> hidden = {
      {kZRKSExHidemaru, "秀丸転送機能を使用する。"},
      {kZRKSExHidemaruPathLabel, "起動パス"},
      {kZRKSExHidemaruPath, nullptr},
      {kZRKSExHidemaruPathButton, "参照..."},
      {kZRKSExEmeditor, "EmEditor転送機能を使用する。"},
      {kZRKSExEmeditorPathLabel, "起動パス"},
      {kZRKSExEmeditorPath, nullptr},
      {kZRKSExEmeditorPathButton, "参照..."},
  };
  struct Page {
    const char* hint;
    const std::vector<Control>* controls;
    const char* screenshot;
  } pages[] = {
      {"このプログラムの基本設定を行います", &basic, nullptr},
      {"このプログラムの表示設定を行います", &window, "settings_page_window"},
      {"禁断の隠し機能を設定します", &hidden, "settings_page_hidden"},
  };
  // Back and forth, so a page shown once is also hidden again.
  for (int index : {1, 2, 0, 2}) {
    SCOPED_TRACE("page " + std::to_string(index));
    ChoosePage(index);
    EXPECT_EQ(SendMessageA(Item(kZRKSListBox), LB_GETCURSEL, 0, 0), index);
    EXPECT_EQ(Text(kZRKSStaticText), pages[index].hint);
    for (int other = 0; other < 3; ++other) {
      for (const Control& c : *pages[other].controls) {
        EXPECT_EQ(Visible(c.id), other == index) << c.id;
        if (other == index && c.caption) {
          EXPECT_EQ(Text(c.id), c.caption) << c.id;
        }
      }
    }
    if (pages[index].screenshot) {
      Screenshot(pages[index].screenshot);
      pages[index].screenshot = nullptr;
    }
  }
  Press(IDCANCEL);
}

TEST_F(SettingFormTest, TheHiddenPageIsListedOnlyWithExPassword) {
  for (bool unlocked : {false, true}) {
    SCOPED_TRACE(unlocked ? "EX_PASSWORD=1" : "no EX_PASSWORD");
    Start([](ZProSetting&) {}, unlocked);
    ASSERT_NE(Open(), nullptr);
    HWND list = Item(kZRKSListBox);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), unlocked ? 3 : 2);
    if (unlocked) {
      // Wine hands list box texts to another process in UTF-16 only.
      wchar_t text[64] = {};
      ASSERT_EQ(SendMessageW(list, LB_GETTEXTLEN, 2, 0), 6);
      SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
      wchar_t expected[64] = {};
      MultiByteToWideChar(CP_ACP, 0, "隠し機能設定", -1, expected, 64);
      EXPECT_STREQ(text, expected);
      ChoosePage(2);
      EXPECT_TRUE(Visible(kZRKSExHidemaruPath));
    } else {
      ChoosePage(2);  // below the last entry: nothing to choose
      EXPECT_EQ(Text(kZRKSStaticText), "このプログラムの基本設定を行います");
      EXPECT_FALSE(Visible(kZRKSExHidemaru));
    }
    Press(IDCANCEL);
    CloseAndWait();
  }
}

TEST_F(SettingFormTest, ACheckBoxChangesTheSettingsOnlyWithOk) {
  Start([](ZProSetting& s) { s.Format = "$FileName"; });
  ASSERT_EQ(DropOne("a.txt"), Lines({"a.txt"}));

  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(Checked(kZRKSAutoClear));
  Click(kZRKSAutoClear);
  EXPECT_TRUE(Checked(kZRKSAutoClear));
  Press(IDCANCEL);
  EXPECT_EQ(DropOne("b.txt"), Lines({"a.txt", "b.txt"})) << "cancelled: the pane is kept";

  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(Checked(kZRKSAutoClear)) << "the cancelled change is gone";
  Click(kZRKSAutoClear);
  // Enter, through the dialog's message loop: OK is the default button.
  PostMessageA(Item(kZRKSAutoClear), WM_KEYDOWN, VK_RETURN, 0);
  WaitUntilClosed();
  EXPECT_EQ(DropOne("c.txt"), Lines({"c.txt"})) << "cleared before the drop";

  CloseAndWait();
  EXPECT_EQ(IniValue("AUTO_CLEAR"), "1");
}

// Every control of the three pages, changed through the dialog and taken with OK, is what the
// settings file holds after the exit: each check box its own key, each text its own field.
TEST_F(SettingFormTest, EveryControlReachesItsOwnSetting) {
  Start([](ZProSetting& s) { s.ExPassword = true; }, true);
  struct Box {
    int id;
    bool ZProSetting::*field;
  };
  const Box boxes[] = {
      {kZRKSAutoClip, &ZProSetting::AutoClip},
      {kZRKSAutoClear, &ZProSetting::AutoClear},
      {kZRKSFolderSearch, &ZProSetting::FolderSearch},
      {kZRKSWindowPositionFlg, &ZProSetting::WindowPositionFlg},
      {kZRKSWindowSizeFlg, &ZProSetting::WindowSizeFlg},
      {kZRKSAutoTasktray, &ZProSetting::AutoTasktray},
      {kZRKSExitCheck, &ZProSetting::ExitCheck},
      {kZRKSViewStop, &ZProSetting::ViewStopFlg},
      {kZRKSStartMinimize, &ZProSetting::StartMinimize},
      {kZRKSExHidemaru, &ZProSetting::IsHidemaru},
      {kZRKSExEmeditor, &ZProSetting::IsEmEditor},
  };
  struct Text {
    int id;
    std::string ZProSetting::*field;
    std::string text;
  };
  const Text texts[] = {
      {kZRKSDelFormat, &ZProSetting::DelFormat, "C:\\作業\\表"},
      {kZRKSFormat, &ZProSetting::Format, "$FileName\\t$FileVer ソ"},
      {kZRKSExHidemaruPath, &ZProSetting::HidemaruPath, "C:\\秀丸\\Hidemaru.exe"},
      {kZRKSExEmeditorPath, &ZProSetting::EmEditorPath, "D:\\EmEditor\\EmEditor.exe"},
  };
  ASSERT_NE(Open(), nullptr);
  for (const Box& box : boxes) {
    EXPECT_FALSE(Checked(box.id)) << box.id;
    Click(box.id);
  }
  for (const Text& text : texts) {
    HWND edit = text.id == kZRKSFormat ? TemplateEdit() : Item(text.id);
    EXPECT_TRUE(IsWindowEnabled(edit)) << text.id;
    Type(edit, text.text);
  }
  Press(IDOK);
  e2e::Deliver(main_, WM_CLOSE, 0, 0);
  HWND box = WaitForMessageBox();  // ExitCheck is on now
  ASSERT_NE(box, nullptr);
  e2e::PressButton(box, IDOK);
  ASSERT_EQ(quorvel_.WaitForExit(15000), 0);

  const ZProSetting saved = Saved();
  for (const Box& b : boxes) EXPECT_TRUE(saved.*b.field) << b.id;
  for (const Text& t : texts) EXPECT_EQ(saved.*t.field, t.text) << t.id;
  EXPECT_EQ(saved.FormatHis[0], "$FileName\\t$FileVer ソ");
  EXPECT_FALSE(saved.TopMost || saved.EditMode || saved.StatusBar) << "not on these pages";
}

// Every way of leaving without OK discards every change, the template history included: the
// INI written at exit is the one written by a run without the dialog.
TEST_F(SettingFormTest, CancelEscAndTheCloseBoxLeaveEverythingAsItWas) {
  for (const std::string how : {"cancel", "esc", "close box"}) {
    SCOPED_TRACE(how);
    Start(
        [](ZProSetting& s) {
          s.ExPassword = true;
          s.Format = "$FileName";
          s.FormatHis = {"$FileName", "$FilePath", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
          s.DelFormat = "C:\\";
          s.HidemaruPath = "C:\\h\\Hidemaru.exe";
        },
        true);
    CloseAndWait();
    const std::string before = IniText();
    Restart();

    ASSERT_NE(Open(), nullptr);
    for (int id : {kZRKSAutoClip, kZRKSAutoClear, kZRKSFolderSearch, kZRKSExitCheck,
                   kZRKSStartMinimize, kZRKSExHidemaru, kZRKSExEmeditor}) {
      Click(id);
    }
    Type(Item(kZRKSDelFormat), "D:\\other");
    Type(TemplateEdit(), "$FileExt");
    Type(Item(kZRKSExHidemaruPath), "C:\\x.exe");
    e2e::Deliver(dialog_, WM_COMMAND, kZRKSPopupFirstItem + 17, 0);  // クリア
    e2e::Sync(dialog_);
    ASSERT_EQ(TemplateListCount(), 0);
    ASSERT_TRUE(Checked(kZRKSAutoClip));
    ASSERT_TRUE(Checked(kZRKSExHidemaru));
    ASSERT_EQ(Text(kZRKSDelFormat), "D:\\other");

    if (how == "cancel") {
      Press(IDCANCEL);
    } else if (how == "esc") {
      // Through the dialog's message loop, as a key press comes.
      PostMessageA(Item(kZRKSListBox), WM_KEYDOWN, VK_ESCAPE, 0);
      WaitUntilClosed();
    } else {
      e2e::Deliver(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
      WaitUntilClosed();
    }
    ASSERT_FALSE(IsWindow(dialog_));
    EXPECT_EQ(DropOne("a.txt"), Lines({"a.txt"}));
    CloseAndWait();
    EXPECT_EQ(IniText(), before);
  }
}

TEST_F(SettingFormTest, OkPutsTheTemplateFirstInTheHistory) {
  const std::array<std::string, 10> history = {"h0", "h1", "h2", "List:$FileName", "h4", "h5", "h6",
                                               "h7", "h8", "h9"};
  Start([&](ZProSetting& s) {
    s.Format = "h0";
    s.FormatHis = history;
  });
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(e2e::WindowText(Item(kZRKSFormat)), "h0");
  EXPECT_EQ(TemplateListCount(), 10);
  // Entry 3 in other letters: it moves to the front as typed, the others close up.
  Type(TemplateEdit(), "LIST:$FileName");
  Press(IDOK);
  EXPECT_EQ(DropOne("a.txt"), Lines({"LIST:a.txt"}));

  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TemplateListCount(), 10);
  Press(IDCANCEL);
  CloseAndWait();
  const ZProSetting saved = Saved();
  EXPECT_EQ(saved.Format, "LIST:$FileName");
  const std::array<std::string, 10> expected = {
      "LIST:$FileName", "h0", "h1", "h2", "h4", "h5", "h6", "h7", "h8", "h9"};
  EXPECT_EQ(saved.FormatHis, expected);
}

TEST_F(SettingFormTest, PickingAHistoryEntryMakesItTheTemplate) {
  Start([&](ZProSetting& s) {
    s.Format = "$FileName";
    s.FormatHis = {"[$FileExt]", "$FileName", "", "", "", "", "", "", "", ""};
  });
  ASSERT_NE(Open(), nullptr);
  // The arrow key in the box's edit steps to the next entry, as the user does it.
  e2e::Deliver(TemplateEdit(), WM_KEYDOWN, VK_DOWN, 0);
  e2e::Sync(dialog_);
  EXPECT_EQ(e2e::WindowText(Item(kZRKSFormat)), "[$FileExt]");
  Press(IDOK);
  EXPECT_EQ(DropOne("a.txt"), Lines({"[txt]"}));
}

TEST_F(SettingFormTest, TheEditorPathEditsFollowTheirCheckBoxes) {
  Start(
      [](ZProSetting& s) {
        s.ExPassword = true;  // so that the editor settings are written
        s.IsHidemaru = true;
        s.HidemaruPath = "C:\\old\\Hidemaru.exe";
      },
      true);
  ASSERT_NE(Open(), nullptr);
  ChoosePage(2);
  EXPECT_TRUE(Checked(kZRKSExHidemaru));
  EXPECT_TRUE(Enabled(kZRKSExHidemaruPath));
  EXPECT_FALSE(Checked(kZRKSExEmeditor));
  EXPECT_FALSE(Enabled(kZRKSExEmeditorPath));
  EXPECT_EQ(Text(kZRKSExHidemaruPath), "C:\\old\\Hidemaru.exe");

  Click(kZRKSExHidemaru);
  EXPECT_FALSE(Enabled(kZRKSExHidemaruPath));
  Click(kZRKSExHidemaru);
  EXPECT_TRUE(Enabled(kZRKSExHidemaruPath));
  Click(kZRKSExEmeditor);
  EXPECT_TRUE(Enabled(kZRKSExEmeditorPath));
  Click(kZRKSExHidemaru);
  EXPECT_FALSE(Enabled(kZRKSExHidemaruPath));
  // The browse buttons work whatever the boxes say.
  EXPECT_TRUE(Enabled(kZRKSExHidemaruPathButton));
  EXPECT_TRUE(Enabled(kZRKSExEmeditorPathButton));
  Type(Item(kZRKSExEmeditorPath), "C:\\表\\EmEditor.exe");
  Press(IDOK);
  CloseAndWait();
  EXPECT_EQ(IniValue("IS_HIDEMARU"), "0");
  EXPECT_EQ(IniValue("IS_EMEDITOR"), "1");
  EXPECT_EQ(IniValue("HIDEMARU_PATH"), "C:\\old\\Hidemaru.exe");
  EXPECT_EQ(IniValue("EMEDITOR_PATH"), "C:\\表\\EmEditor.exe");
}

// The template box's right-click menu, opened and worked with the keyboard as a user does.
TEST_F(SettingFormTest, APlaceholderFromTheMenuReplacesTheSelection) {
  Start([](ZProSetting& s) { s.Format = "x abc y"; });
  ASSERT_NE(Open(), nullptr);
  HWND edit = TemplateEdit();
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, EM_SETSEL, 2, 5);
  RECT box{};
  GetWindowRect(edit, &box);
  e2e::Deliver(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit),
               MAKELPARAM(box.left + 10, box.top + 5));
  e2e::Sync(dialog_);
  HWND menu = quorvel_.WaitForWindow("#32768", nullptr, 5000);
  ASSERT_NE(menu, nullptr);
  Screenshot("settings_placeholder_menu");
  for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) PostMessageA(dialog_, WM_KEYDOWN, key, 0);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindowVisible(menu); }, 5000));
  e2e::Sync(dialog_);
  EXPECT_EQ(e2e::WindowText(edit), "x $FileName y");

  // With nothing selected the text goes in at the caret.
  SendMessageA(edit, EM_SETSEL, 1, 1);
  e2e::Deliver(dialog_, WM_COMMAND, kZRKSPopupFirstItem + 16, 0);  // タブ文字
  e2e::Sync(dialog_);
  EXPECT_EQ(e2e::WindowText(edit), "x\\t $FileName y");
  Press(IDOK);
  CloseAndWait();
  EXPECT_EQ(Saved().Format, "x\\t $FileName y");
}

TEST_F(SettingFormTest, EveryPlaceholderItemInsertsItsText) {
  Start();
  ASSERT_NE(Open(), nullptr);
  HWND edit = TemplateEdit();
  const char* texts[] = {"$FileFullPath",
                         "$FileName",
                         "$FilePath",
                         "$FileExt",
                         "$FileTime",
                         "$FileExFullPath",
                         "$FileExPath",
                         nullptr,
                         "$FileVer",
                         "$FileBrunch",
                         nullptr,
                         "$SlashFileFullPath",
                         "$SlashFilePath",
                         "$SlashFileExFullPath",
                         "$SlashFileExPath",
                         nullptr,
                         "\\t"};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    Type(edit, "");
    e2e::Deliver(dialog_, WM_COMMAND, kZRKSPopupFirstItem + static_cast<int>(i), 0);
    e2e::Sync(dialog_);
    EXPECT_EQ(e2e::WindowText(edit), texts[i] ? texts[i] : "") << i;
  }
  Press(IDOK);
  CloseAndWait();
  EXPECT_EQ(Saved().Format, "\\t");
}

TEST_F(SettingFormTest, ClearEmptiesTheBoxButNotTheHistory) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName";
    s.FormatHis = {"$FileName", "h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9"};
  });
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(TemplateListCount(), 10);
  e2e::Deliver(dialog_, WM_COMMAND, kZRKSPopupFirstItem + 17, 0);  // クリア
  e2e::Sync(dialog_);
  EXPECT_EQ(e2e::WindowText(Item(kZRKSFormat)), "");
  EXPECT_EQ(TemplateListCount(), 0);
  Press(IDOK);
  EXPECT_EQ(DropOne("a.txt"), Lines({""})) << "the empty template is the template now";

  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(TemplateListCount(), 10) << "the history is whole again";
  Press(IDCANCEL);
  CloseAndWait();
  const ZProSetting saved = Saved();
  EXPECT_EQ(saved.Format, "");
  EXPECT_EQ(saved.FormatHis[0], "$FileName") << "the empty entry left the saved keys alone";
  EXPECT_EQ(saved.FormatHis[1], "$FileName");
  EXPECT_EQ(saved.FormatHis[9], "h8");
}

}  // namespace

namespace {

class ChooserTest : public SettingFormTest {
 protected:
  // A visible dialog of the program that is none of `known`.
  HWND WaitForOtherDialog(std::vector<HWND> known) {
    struct Search {
      DWORD pid;
      std::vector<HWND>* known;
      HWND found;
    } search{quorvel_.Id(), &known, nullptr};
    e2e::WaitUntil(
        [&] {
          EnumWindows(
              [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                if (pid != s->pid || !IsWindowVisible(window) ||
                    e2e::ClassName(window) != "#32770" ||
                    std::find(s->known->begin(), s->known->end(), window) != s->known->end()) {
                  return TRUE;
                }
                s->found = window;
                return FALSE;
              },
              reinterpret_cast<LPARAM>(&search));
          return search.found != nullptr;
        },
        10000);
    return search.found;
  }
  // The dialog opened over the settings dialog by one of its buttons.
  HWND OpenFrom(int button) {
    Click(button);
    return WaitForOtherDialog({dialog_});
  }
};

TEST_F(SettingFormTest, StatusBarHintsAreOffWhileTheDialogIsOpen) {
  Start([](ZProSetting& s) { s.StatusBar = true; });
  // The status bar's simple part (read as part 0); the text comes back through the
  // program's memory.
  auto status_text = [&] {
    constexpr std::size_t kSize = 512;
    void* remote =
        VirtualAllocEx(quorvel_.Handle(), nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return std::string("<no memory>");
    SendMessageA(status_bar_, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(remote));
    char text[kSize] = {};
    ReadProcessMemory(quorvel_.Handle(), remote, text, kSize - 1, nullptr);
    VirtualFreeEx(quorvel_.Handle(), remote, 0, MEM_RELEASE);
    return std::string(text);
  };
  auto hint_for = [&](UINT item, UINT flags) {
    e2e::Deliver(main_, WM_MENUSELECT, MAKEWPARAM(item, flags), 0);
    e2e::Sync(main_);
    // The window's own text says the same.
    const std::string text = status_text();
    EXPECT_EQ(e2e::WindowText(status_bar_), text);
    return text;
  };
  EXPECT_EQ(hint_for(kToolOption, MF_HILITE), "プログラム設定を行います");
  EXPECT_EQ(hint_for(0, 0xFFFF), "") << "the menu closed";

  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(hint_for(kEditCopy, MF_HILITE), "");
  Press(IDCANCEL);
  EXPECT_EQ(hint_for(kEditCopy, MF_HILITE), "現在選択されている領域をクリップボードにコピーします");
}

// Real key presses at the main window: the shortcut, and the Tools menu with its first item.
TEST_F(SettingFormTest, CtrlOAndTheToolsMenuOpenTheDialog) {
  Start();
  ASSERT_TRUE(e2e::BringToFront(main_));
  constexpr DWORD kUp = KEYEVENTF_KEYUP;
  dialog_ = quorvel_.PressUntilWindow({{VK_CONTROL, 0}, {'O', 0}, {'O', kUp}, {VK_CONTROL, kUp}},
                                      "#32770", "Quorvel 設定");
  ASSERT_NE(dialog_, nullptr);
  Press(IDCANCEL);

  // Alt+T opens the Tools menu; Enter runs its first item.
  ASSERT_TRUE(e2e::BringToFront(main_));
  HWND menu = quorvel_.PressUntilWindow({{VK_MENU, 0}, {'T', 0}, {'T', kUp}, {VK_MENU, kUp}},
                                         "#32768", nullptr);
  ASSERT_NE(menu, nullptr);
  Screenshot("main_window_tools_menu");
  ASSERT_EQ(e2e::PressKeys({{VK_RETURN, 0}, {VK_RETURN, kUp}}), 2u);
  dialog_ = quorvel_.WaitForWindow("#32770", "Quorvel 設定", 10000);
  ASSERT_NE(dialog_, nullptr);
  Press(IDCANCEL);
}

// The chooser acts on a typed folder name itself: not every platform's chooser does.
TEST_F(ChooserTest, TheDirectoryChooserMakesATypedDirectoryAfterAsking) {
  Start([](ZProSetting& s) { s.DelFormat = "C:\\old"; });
  ASSERT_NE(Open(), nullptr);
  HWND chooser = OpenFrom(kZRKSDelFormatButton);
  ASSERT_NE(chooser, nullptr);
  Screenshot("settings_directory_chooser");
  HWND edit = FindWindowExA(chooser, nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  const std::string wanted = Sandbox("made\\表\\deeper");
  SetWindowTextA(edit, wanted.c_str());

  // Asked, and told no: nothing is made and the chooser stays.
  e2e::PressButton(chooser, IDOK);
  HWND question = WaitForOtherDialog({dialog_, chooser});
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(MessageBoxHasText(question, "「" + wanted + "」は存在しません。\r\n作成しますか？"));
  e2e::PressButton(question, IDNO);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(question); }, 5000));
  e2e::Sync(chooser);
  EXPECT_TRUE(IsWindowVisible(chooser));
  EXPECT_FALSE(e2e::FileExists(wanted));
  EXPECT_EQ(Text(kZRKSDelFormat), "C:\\old");

  // Asked again, and told yes.
  e2e::PressButton(chooser, IDOK);
  question = WaitForOtherDialog({dialog_, chooser});
  ASSERT_NE(question, nullptr);
  Screenshot("settings_directory_create");
  e2e::PressButton(question, IDYES);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(chooser); }, 5000));
  e2e::Sync(dialog_);
  EXPECT_TRUE(e2e::FileExists(wanted));
  EXPECT_EQ(Text(kZRKSDelFormat), wanted);
  Press(IDOK);
  CloseAndWait();
  EXPECT_EQ(Saved().DelFormat, wanted);
}

TEST_F(ChooserTest, TheDirectoryChooserCancelledOrTakenAsMarked) {
  Start([](ZProSetting& s) { s.DelFormat = "C:\\old"; });
  ASSERT_NE(Open(), nullptr);
  HWND chooser = OpenFrom(kZRKSDelFormatButton);
  ASSERT_NE(chooser, nullptr);
  e2e::PressButton(chooser, IDCANCEL);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(chooser); }, 5000));
  e2e::Sync(dialog_);
  EXPECT_EQ(Text(kZRKSDelFormat), "C:\\old");

  // The edit box holds the marked folder's own name: OK takes that folder, asking nothing.
  chooser = OpenFrom(kZRKSDelFormatButton);
  ASSERT_NE(chooser, nullptr);
  const std::string marked = e2e::WindowText(FindWindowExA(chooser, nullptr, "Edit", nullptr));
  ASSERT_FALSE(marked.empty());
  e2e::PressButton(chooser, IDOK);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(chooser); }, 5000));
  e2e::Sync(dialog_);
  const std::string taken = Text(kZRKSDelFormat);
  // Wine's chooser does not always get down to its start folder (the program's current one)
  // and may stay on drive Z:, whose own name is its label and "(Z:)".
  const bool drive_taken = taken.size() == 3 && taken.ends_with(":\\") &&
                           marked.ends_with("(" + taken.substr(0, 2) + ")");
  EXPECT_TRUE(taken.ends_with("\\" + marked) || taken == marked || drive_taken)
      << taken << " for " << marked;
  EXPECT_TRUE(e2e::FileExists(taken));
  Press(IDCANCEL);
}

TEST_F(ChooserTest, TheEditorBrowseButtonsProposeTheEditorAndFillTheirEdit) {
  // The explorer-style dialog's file name and file type boxes.
  constexpr int kFileNameBox = 0x47C, kFileTypeBox = 0x470;
  struct Editor {
    int button, edit, check;
    const char* title;
    const char* proposed;
    const char* filter;
    const char* ini_key;
  } editors[] = {
      {kZRKSExHidemaruPathButton, kZRKSExHidemaruPath, kZRKSExHidemaru, "秀丸本体を指定する",
       "Hidemaru.exe", "秀丸本体(Hidemaru.exe)", "HIDEMARU_PATH"},
      {kZRKSExEmeditorPathButton, kZRKSExEmeditorPath, kZRKSExEmeditor, "EmEditor本体を指定する",
       "EmEditor.exe", "EmEditor本体(EmEditor.exe)", "EMEDITOR_PATH"},
  };
  Start(
      [](ZProSetting& s) {
        s.ExPassword = true;
        s.HidemaruPath = "C:\\old\\Hidemaru.exe";
        s.EmEditorPath = "C:\\old\\EmEditor.exe";
      },
      true);
  MakeFiles(Sandbox("editors"), {"Hidemaru.exe", "EmEditor.exe"});
  ASSERT_NE(Open(), nullptr);
  ChoosePage(2);
  for (const Editor& e : editors) {
    SCOPED_TRACE(e.proposed);
    ASSERT_FALSE(Enabled(e.edit)) << "the button works with the edit disabled";
    HWND open = OpenFrom(e.button);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(e2e::WindowText(open), e.title);
    HWND name_box = e2e::FindDescendant(open, "Edit", kFileNameBox);
    ASSERT_NE(name_box, nullptr);
    EXPECT_EQ(e2e::WindowText(name_box), e.proposed);
    EXPECT_EQ(e2e::WindowText(e2e::FindDescendant(open, "ComboBox", kFileTypeBox)), e.filter);
    if (e.button == kZRKSExHidemaruPathButton) Screenshot("settings_hidemaru_open_dialog");
    e2e::PressButton(open, IDCANCEL);  // cancelled: nothing changes
    ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(open); }, 5000));
    e2e::Sync(dialog_);
    EXPECT_EQ(Text(e.edit), std::string("C:\\old\\") + e.proposed);

    open = OpenFrom(e.button);
    ASSERT_NE(open, nullptr);
    name_box = e2e::FindDescendant(open, "Edit", kFileNameBox);
    ASSERT_NE(name_box, nullptr);
    SetWindowTextA(name_box, Sandbox(std::string("editors\\") + e.proposed).c_str());
    e2e::PressButton(open, IDOK);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(open); }, 5000));
    e2e::Sync(dialog_);
    EXPECT_EQ(Text(e.edit), Sandbox(std::string("editors\\") + e.proposed));
    EXPECT_FALSE(Checked(e.check)) << "choosing a file leaves the check box alone";
  }
  Press(IDOK);
  CloseAndWait();
  for (const Editor& e : editors) {
    EXPECT_EQ(IniValue(e.ini_key), Sandbox(std::string("editors\\") + e.proposed));
  }
}

}  // namespace
