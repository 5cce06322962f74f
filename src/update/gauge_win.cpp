/*
 * Implements a self-drawn progress gauge. GaugeMessage keeps the range, position, colours and font
 * in a GaugeState and answers the progress bar and text messages from it. Each change invalidates
 * the window, so Paint redraws from that state. RegisterGaugeClass must run before a window of the
 * class is created.
 */
#include "update/gauge_win.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "base/win/scoped_handle_win.h"
#include "base/win/window_object_win.h"
#include "update/update_texts.h"

namespace {

// The range 0 to 100, position 0 and a navy bar on white hold until messages change them.
struct GaugeState {
  std::int32_t min = 0;
  std::int32_t max = 100;
  std::int32_t progress = 0;
  COLORREF bar = RGB(0, 0, 128);
  COLORREF back = RGB(255, 255, 255);
  HFONT font = nullptr;  // the owner's; not ours to delete
};

std::string PercentText(const GaugeState& state) {
  return std::to_string(GaugePercent(state.min, state.max, state.progress)) + "%";
}

void Paint(HWND window, const GaugeState& state) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT inner = client;
  InflateRect(&inner, -1, -1);
  const int width = std::max<int>(0, inner.right - inner.left);
  const int percent = std::clamp(GaugePercent(state.min, state.max, state.progress), 0, 100);
  RECT filled = inner, empty = inner;
  // Example: an inner width of 200 pixels at 42 percent fills 200 * 42 / 100 = 84 pixels; the
  // clamp keeps the filled part inside the frame whatever GaugePercent returns.
  filled.right = inner.left + width * percent / 100;
  empty.left = filled.right;

  ScopedGdiObject bar_brush(CreateSolidBrush(state.bar));
  ScopedGdiObject back_brush(CreateSolidBrush(state.back));
  FillRect(dc, &filled, static_cast<HBRUSH>(bar_brush.get()));
  FillRect(dc, &empty, static_cast<HBRUSH>(back_brush.get()));

  const std::string text = PercentText(state);
  // Without a font from WM_SETFONT the stock GUI font is used; the old font is selected back
  // before EndPaint.
  HGDIOBJ old_font = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // The text twice, each clipped to one side of the bar's edge, so it stays readable over both.
  auto draw = [&](const RECT& clip, COLORREF color) {
    SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetTextColor(dc, color);
    RECT area = inner;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // RestoreDC with -1 pops the state that SaveDC pushed, which removes the clip, so the second
    // call starts unclipped.
    RestoreDC(dc, -1);
  };
  draw(filled, state.back);
  draw(empty, state.bar);
  SelectObject(dc, old_font);
  EndPaint(window, &paint);
}

void Changed(HWND window) { InvalidateRect(window, nullptr, FALSE); }

LRESULT GaugeMessage(GaugeState* state, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wparam);
      // The low word of lparam is the redraw flag, so a font set without it shows only at the next
      // paint.
      if (LOWORD(lparam)) Changed(window);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(PercentText(*state).size());
    case WM_GETTEXT: {
      if (wparam == 0) return 0;
      const std::string text = PercentText(*state);
      // wparam is the buffer size including the terminator: with a 3-byte buffer and "42%", two
      // characters and a zero are written and 2 is returned.
      const std::size_t count = std::min<std::size_t>(text.size(), wparam - 1);
      char* out = reinterpret_cast<char*>(lparam);
      text.copy(out, count);
      out[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case PBM_SETRANGE32: {
      // The previous range comes back packed, min in the low 16 bits and max in the high 16 bits.
      const LRESULT old = MAKELRESULT(state->min, state->max);
      state->min = static_cast<std::int32_t>(wparam);
      // A maximum below the minimum is raised to it, and the position is clamped into the new
      // range.
      state->max = std::max(state->min, static_cast<std::int32_t>(lparam));
      state->progress = std::clamp(state->progress, state->min, state->max);
      Changed(window);
      return old;
    }
    case PBM_GETRANGE: {
      if (lparam) {
        auto* range = reinterpret_cast<PBRANGE*>(lparam);
        range->iLow = state->min;
        range->iHigh = state->max;
      }
      // A nonzero wparam asks for the low limit, zero for the high one.
      return wparam ? state->min : state->max;
    }
    case PBM_SETPOS: {
      const LRESULT old = state->progress;
      state->progress = std::clamp(static_cast<std::int32_t>(wparam), state->min, state->max);
      Changed(window);
      return old;
    }
    case PBM_GETPOS:
      return state->progress;
    case PBM_SETBARCOLOR: {
      const LRESULT old = state->bar;
      state->bar = static_cast<COLORREF>(lparam);
      Changed(window);
      return old;
    }
    case PBM_GETBARCOLOR:
      return state->bar;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

void RegisterGaugeClass(HINSTANCE instance) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof(existing);
  // A class already registered for this instance ends the call, so repeated calls do nothing more.
  if (GetClassInfoExA(instance, kGaugeClassName, &existing)) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &SelfOwnedObjectWindowProc<GaugeState, &GaugeMessage>;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kGaugeClassName;
  RegisterClassExA(&wc);
}
