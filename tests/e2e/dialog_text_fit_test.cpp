// Every caption of the settings dialog fits its control in the dialog's font: nothing is cut
// at a control's edge (a label that wraps must have the lines for it).
#include <windows.h>

#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "settings/settings_dialog_win.h"

namespace {

struct Caption {
  HWND window;
  std::string text;
};

BOOL CALLBACK CollectCaption(HWND window, LPARAM captions) {
  const std::string text = e2e::WindowText(window);
  if (!text.empty()) reinterpret_cast<std::vector<Caption>*>(captions)->push_back({window, text});
  return TRUE;
}

// The dialog's fonts, as it makes them: 12 pixels for the controls, 15 bold for the heading.
HFONT DialogFont(int height, int weight) {
  return CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     VARIABLE_PITCH | FF_SWISS, "ＭＳ Ｐゴシック");
}

class DialogTextFitTest : public MainWindowTest {};

TEST_F(DialogTextFitTest, EverySettingsCaptionFitsItsControl) {
  Start([](ZProSetting& s) { s.FolderSearch = true; });
  Command(kToolOption);
  HWND dialog = quorvel_.WaitForWindow("#32770", "Quorvel 設定", 10000);
  ASSERT_NE(dialog, nullptr);
  Screenshot("settings_dialog_text_fit");
  std::vector<Caption> captions;
  EnumChildWindows(dialog, &CollectCaption, reinterpret_cast<LPARAM>(&captions));
  ASSERT_GT(captions.size(), 10u);

  HDC dc = GetDC(nullptr);
  HFONT normal = DialogFont(12, FW_NORMAL), heading = DialogFont(15, FW_BOLD);
  int checked = 0;
  for (const Caption& caption : captions) {
    const std::string kind = e2e::ClassName(caption.window);
    const LONG style = GetWindowLongA(caption.window, GWL_STYLE);
    RECT client{};
    GetClientRect(caption.window, &client);
    int room = client.right;
    bool wraps = false;
    if (kind == "Static") {
      if (style & WS_BORDER) continue;  // the heading band: centred, checked below
      wraps = (style & SS_TYPEMASK) == SS_LEFT;
    } else if (kind == "Button") {
      const LONG type = style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) continue;
      if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
        room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
      } else {
        room -= 6;  // a push button's frame
      }
    } else {
      continue;  // edits and lists show their own text
    }
    SelectObject(dc, normal);
    RECT needed{0, 0, room, 0};
    DrawTextA(dc, caption.text.c_str(), -1, &needed,
              DT_CALCRECT | DT_NOPREFIX | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    EXPECT_LE(needed.right, room) << caption.text;
    EXPECT_LE(needed.bottom, client.bottom) << caption.text << " needs " << needed.bottom
                                             << " pixels of height, has " << client.bottom;
    ++checked;
  }
  // The heading band shows the longest page hint in its bold font.
  HWND band = GetDlgItem(dialog, kZRKSStaticText);
  if (band) {
    RECT client{};
    GetClientRect(band, &client);
    SelectObject(dc, heading);
    SIZE extent{};
    const std::string text = e2e::WindowText(band);
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    EXPECT_LE(extent.cx, client.right) << text;
  }
  ReleaseDC(nullptr, dc);
  DeleteObject(normal);
  DeleteObject(heading);
  EXPECT_GT(checked, 10);
  e2e::PressButton(dialog, IDCANCEL);
  CloseAndWait();
}

}  // namespace
