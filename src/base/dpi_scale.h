// Lengths designed at 96 dots per inch (pixels at 100% scaling) made for a screen of another
// density. Portable arithmetic; the density of a window comes from base/win/dpi_win.h.
#pragma once

namespace dpi {

inline constexpr int kDesignDpi = 96;

// `design` pixels at `dots_per_inch`, rounded to the nearest pixel (halves away from zero,
// as MulDiv does). A density of 0 or less counts as the design's own.
constexpr int Scale(int design, int dots_per_inch) {
  if (dots_per_inch <= 0) dots_per_inch = kDesignDpi;
  const long long product = static_cast<long long>(design) * dots_per_inch;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                       : -((-product + half) / kDesignDpi));
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Each edge scaled on its own, so that controls that touch at the design's density touch at
// any other too.
constexpr Rect Scale(const Rect& design, int dots_per_inch) {
  const int left = Scale(design.x, dots_per_inch);
  const int top = Scale(design.y, dots_per_inch);
  return {left, top, Scale(design.x + design.width, dots_per_inch) - left,
          Scale(design.y + design.height, dots_per_inch) - top};
}

}  // namespace dpi
