// The program's windows at the screen's density (run at 96 DPI in the usual prefix and at
// 144 in one of its own, see scripts/wine-dpi-prefix): sizes, places and fonts are the
// design's (at 96 DPI) scaled to the density, within a pixel, and no caption is cut.
// Screenshots of each window go to <build>/screenshots with the density in their names.
// commctrl.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_form_win.h"
#include "base/dpi_scale.h"
#include "desktop/version_dialog_win.h"
#include "main_window_fixture.h"
#include "settings/settings_dialog_win.h"
#include "update/update_dialog_win.h"

namespace {

// Reads the screen's vertical logical density. SetUp calls it only after SetProcessDPIAware, so
// the figure matches the pixels the program under test works in.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int density = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return density;
}

// A negative height asks for that many pixels of character height, leading not included. Callers
// pass a design height that has already gone through Scaled.
HFONT MakeFont(const char* face, int height, int weight) {
  return CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
}

// A control's rectangle in its parent's client coordinates.
RECT ClientRectOf(HWND control) {
  RECT bounds{};
  GetWindowRect(control, &bounds);
  // The two points are the rectangle's top-left and bottom-right, turned from screen coordinates
  // into the parent's client coordinates.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

// A child window with non-empty text, collected first so that every control is measured with one
// DC and font.
struct Caption {
  HWND window;
  std::string text;
};

// EnumChildWindows callback: the LPARAM is the caller's vector. Windows without text are skipped,
// and TRUE keeps the enumeration going through all descendants.
BOOL CALLBACK CollectCaption(HWND window, LPARAM captions) {
  const std::string text = e2e::WindowText(window);
  if (!text.empty()) reinterpret_cast<std::vector<Caption>*>(captions)->push_back({window, text});
  return TRUE;
}

// Each helper compares a measurement with the 96-DPI design value scaled to the screen's density,
// allowing one pixel for rounding.
class DpiLayoutTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // Real pixels for this program too, as the program under test sees them.
    SetProcessDPIAware();
    density_ = ScreenDpi();
    // When QUORVEL_EXPECT_DPI is set, a density other than the one asked for stops the test at
    // once. Without this, a run meant for 144 DPI could pass at 96 without anyone noticing.
    if (const char* expected = std::getenv("QUORVEL_EXPECT_DPI")) {
      ASSERT_EQ(density_, std::atoi(expected)) << "the prefix's LogPixels did not take";
    }
    std::printf("screen density: %d DPI\n", density_);
  }
  int Scaled(int design) const { return dpi::Scale(design, density_); }
  // Adds the density to the name, so "dpi_main_window" becomes "dpi_main_window_144" and
  // screenshots from different densities do not overwrite each other.
  std::string Shot(const std::string& name) const { return name + "_" + std::to_string(density_); }

  // Every label, check box and button caption of `dialog` fits its control in `font`.
  void ExpectCaptionsFit(HWND dialog, HFONT font, HWND except = nullptr) {
    std::vector<Caption> captions;
    EnumChildWindows(dialog, &CollectCaption, reinterpret_cast<LPARAM>(&captions));
    HDC dc = GetDC(nullptr);
    // Every caption is measured in this one font; the DC's previous font is put back before the DC
    // is released.
    HGDIOBJ old = SelectObject(dc, font);
    int checked = 0;
    for (const Caption& caption : captions) {
      // Controls drawn in another font, such as the settings dialog's heading band, are passed
      // here and left out.
      if (caption.window == except) continue;
      const std::string kind = e2e::ClassName(caption.window);
      const LONG style = GetWindowLongA(caption.window, GWL_STYLE);
      RECT client{};
      GetClientRect(caption.window, &client);
      // Inside the window: a control running past its edge is cut there.
      RECT window_client{};
      GetClientRect(dialog, &window_client);
      const RECT at = ClientRectOf(caption.window);
      EXPECT_LE(at.right, window_client.right) << caption.text;
      EXPECT_LE(at.bottom, window_client.bottom) << caption.text;
      // Room starts as the control's client width, and the decorations drawn beside the text are
      // taken from it below.
      int room = client.right;
      bool wraps = false;
      if (kind == "Static") {
        if ((style & SS_TYPEMASK) == SS_ICON) continue;
        // Only left-aligned statics are measured as wrapping text. For those the height is the
        // limit; every other caption must fit on one line.
        wraps = (style & SS_TYPEMASK) == SS_LEFT;
      } else if (kind == "Button") {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_GROUPBOX) continue;
        // A check box gives up its check mark's width plus 4 design pixels. A push button gives up
        // 6 design pixels for its frame, scaled like the rest.
        room -= (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)
                    ? GetSystemMetrics(SM_CXMENUCHECK) + Scaled(4)
                    : Scaled(6);  // a push button's frame
      } else {
        continue;  // edits and lists show their own text
      }
      // With DT_CALCRECT, wrapping text is broken to fit `room` and the resulting height comes
      // back in bottom. Single-line text comes back at its full width, which can exceed `room`.
      RECT needed{0, 0, room, 0};
      DrawTextA(dc, caption.text.c_str(), -1, &needed,
                DT_CALCRECT | DT_NOPREFIX | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
      EXPECT_LE(needed.right, room) << caption.text;
      EXPECT_LE(needed.bottom, client.bottom) << caption.text << ": needs " << needed.bottom
                                              << " pixels of height, has " << client.bottom;
      ++checked;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Guards against a dialog whose captions were all skipped, which would otherwise pass without
    // checking anything.
    EXPECT_GT(checked, 0);
  }

  // `wider_ok`: a window that grows for a long text may be wider than its design.
  void ExpectClientSize(HWND window, int design_width, int design_height, bool wider_ok = false) {
    RECT client{};
    GetClientRect(window, &client);
    // A window that grows for long text is checked only from below, with one pixel of slack.
    if (wider_ok) {
      EXPECT_GE(client.right, Scaled(design_width) - 1);
    } else {
      EXPECT_NEAR(client.right, Scaled(design_width), 1);
    }
    EXPECT_NEAR(client.bottom, Scaled(design_height), 1);
  }

  void ExpectRect(HWND control, int x, int y, int width, int height) {
    const RECT at = ClientRectOf(control);
    EXPECT_NEAR(at.left, Scaled(x), 1) << e2e::WindowText(control);
    EXPECT_NEAR(at.top, Scaled(y), 1) << e2e::WindowText(control);
    EXPECT_NEAR(at.right - at.left, Scaled(width), 1) << e2e::WindowText(control);
    EXPECT_NEAR(at.bottom - at.top, Scaled(height), 1) << e2e::WindowText(control);
  }

  // Replaced in SetUp; 96 is the density at which Scaled leaves design values unchanged.
  int density_ = 96;
};

TEST_F(DpiLayoutTest, MainWindowAndPane) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName";
    s.StatusBar = true;
  });
  // The whole window, frame included, must keep the design position and size.
  RECT bounds{};
  GetWindowRect(main_, &bounds);
  EXPECT_NEAR(bounds.left, Scaled(TZRKMainForm::kDesignLeft), 1);
  EXPECT_NEAR(bounds.top, Scaled(TZRKMainForm::kDesignTop), 1);
  EXPECT_NEAR(bounds.right - bounds.left, Scaled(TZRKMainForm::kDesignWidth), 1);
  EXPECT_NEAR(bounds.bottom - bounds.top, Scaled(TZRKMainForm::kDesignHeight), 1);

  // The pane's lines are as high as its font: "ＭＳ ゴシック" at 12 design pixels.
  const std::string folder = Sandbox("lines");
  // Two files give the pane two lines, so the second line's top shows the line height.
  MakeFiles(folder, {"first.txt", "second.txt"});
  ASSERT_TRUE(quorvel_.DropFiles(main_, {folder + "\\first.txt", folder + "\\second.txt"}));
  const LRESULT second_line = SendMessageA(Pane(), EM_LINEINDEX, 1, 0);
  // EM_POSFROMCHAR packs client x into the low word and y into the high word. The start of the
  // second line therefore gives the line height, and character 1 gives one column's width.
  const int line_height = HIWORD(SendMessageA(Pane(), EM_POSFROMCHAR, second_line, 0));
  const int column_width = LOWORD(SendMessageA(Pane(), EM_POSFROMCHAR, 1, 0));
  HFONT font = MakeFont("ＭＳ ゴシック", Scaled(12), FW_NORMAL);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE m{};
  GetTextExtentPoint32A(dc, "M", 1, &m);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  std::printf("pane: line height %d, column %d (font of %d pixels)\n", line_height, column_width,
              Scaled(12));
  // The pane's line step should equal the font's cell height plus its external leading.
  EXPECT_NEAR(line_height, metrics.tmHeight + metrics.tmExternalLeading, 1);
  EXPECT_NEAR(column_width, m.cx, 1);
  // A coarser check that lines are about as tall as the scaled 12-pixel font, within two scaled
  // pixels.
  EXPECT_NEAR(line_height, Scaled(12), Scaled(2));
  Screenshot(Shot("dpi_main_window"));
  CloseAndWait();
}

TEST_F(DpiLayoutTest, SettingsDialog) {
  Start([](ZProSetting& s) { s.FolderSearch = true; });
  Command(kToolOption);
  HWND dialog = quorvel_.WaitForWindow("#32770", "Quorvel 設定", 10000);
  ASSERT_NE(dialog, nullptr);
  ExpectClientSize(dialog, TZRKSettingForm::kClientWidth, TZRKSettingForm::kClientHeight);
  // Design rectangles at 96 DPI. ExpectRect scales each one and allows a pixel either way.
  ExpectRect(GetDlgItem(dialog, kZRKSListBox), 0, 0, 121, 233);
  ExpectRect(GetDlgItem(dialog, kZRKSDelFormat), 136, 115, 222, 21);
  ExpectRect(GetDlgItem(dialog, kZRKSDelFormatButton), 364, 114, 64, 23);
  ExpectRect(GetDlgItem(dialog, kZRKSFormatNote), 134, 190, 298, 28);
  HFONT font = MakeFont("ＭＳ Ｐゴシック", Scaled(12), FW_NORMAL);
  // The heading band is drawn in a bold font, so it is excluded from the check in the normal font.
  ExpectCaptionsFit(dialog, font, GetDlgItem(dialog, kZRKSStaticText));
  DeleteObject(font);
  Screenshot(Shot("dpi_settings_dialog"));
  // IDCANCEL with a zero notification code, as the dialog receives it for Esc.
  e2e::Deliver(dialog, WM_COMMAND, IDCANCEL, 0);  // as Esc
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog); }, 10000));
  CloseAndWait();
}

TEST_F(DpiLayoutTest, VersionDialog) {
  Start();
  Command(kHelpVersion);
  HWND dialog = quorvel_.WaitForDialog(10000);
  ASSERT_NE(dialog, nullptr);
  // wider_ok is set because this dialog widens to fit a long system name.
  ExpectClientSize(dialog, TZRKVersionDialog::kClientWidth, TZRKVersionDialog::kClientHeight,
                   true);
  // Labels sized by their text: as high as the font at this density.
  HFONT font = MakeFont("ＭＳ Ｐゴシック", Scaled(12), FW_NORMAL);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  // The version label is sized by its own text, so its height is compared with the text's extent
  // rather than with a fixed design value.
  HWND version = GetDlgItem(dialog, kVersionVerLabel);
  const std::string text = e2e::WindowText(version);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const RECT label = ClientRectOf(version);
  EXPECT_NEAR(label.left, Scaled(64), 1);
  EXPECT_NEAR(label.top, Scaled(40), 1);
  EXPECT_NEAR(label.bottom - label.top, extent.cy, 1);
  // The same font is still selected nowhere but remains valid, so it can be reused here; it is
  // deleted afterwards.
  ExpectCaptionsFit(dialog, font);
  DeleteObject(font);
  Screenshot(Shot("dpi_version_dialog"));
  e2e::PressButton(dialog, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(dialog); }, 10000));
  CloseAndWait();
}

TEST_F(DpiLayoutTest, UpdateWindow) {
  Start();
  Command(kMenuHelpVerUp);
  HWND window = quorvel_.WaitForDialog(10000);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_NEAR(client.right, Scaled(TUpdateWindow::kClientWidth), 1);
  RECT frame{};
  GetWindowRect(window, &frame);
  // The outer height, frame included, is compared with the scaled kFoldedHeight.
  EXPECT_NEAR(frame.bottom - frame.top, Scaled(TUpdateWindow::kFoldedHeight), 1);
  // The update button is located by its class and caption, not by a control ID.
  HWND button = FindWindowExA(window, nullptr, "Button", "アップデート");
  ASSERT_NE(button, nullptr);
  ExpectRect(button, 315, 72, 75, 25);
  HFONT font = MakeFont("ＭＳ Ｐゴシック", Scaled(12), FW_NORMAL);
  ExpectCaptionsFit(window, font);
  DeleteObject(font);
  Screenshot(Shot("dpi_update_window"));
  // Posted rather than sent, so the test does not block on the window; the test then waits for the
  // window to disappear.
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window); }, 10000));
  CloseAndWait();
}

}  // namespace
