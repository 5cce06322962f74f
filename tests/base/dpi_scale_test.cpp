/*
 * Checks that dpi::Scale turns lengths and rectangles laid out at 96 dots per inch into lengths at
 * another density, rounded to the nearest pixel, and that rectangles which touch before scaling
 * still touch after it.
 */
#include "base/dpi_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(DpiScale, LengthsRoundToTheNearestPixel) {
  struct Case {
    // Worked cases: 359 at 144 is 538.5 and gives 539, and 349 at 144 is 523.5 and gives 524, so a
    // half rounds up. -7 at 144 is -10.5 and gives -11, so a half rounds away from zero. A density
    // of zero or below leaves the length as it is.
    int design, dpi, expected;
  } const cases[] = {
      {12, 96, 12}, {12, 144, 18},   {359, 144, 539}, {349, 144, 524}, {15, 120, 19},
      {1, 144, 2},  {1, 120, 1},     {0, 192, 0},     {-7, 144, -11},  {12, 0, 12},
      {12, -5, 12}, {443, 192, 886}, {21, 168, 37},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dpi::Scale(c.design, c.dpi), c.expected) << c.design << "@" << c.dpi;
}

TEST(DpiScale, NeighbouringRectanglesStayNeighbours) {
  // Two controls that touch at 96 touch at every density, however the rounding falls.
  for (int density = 96; density <= 288; density += 24) {
    // Right edge 121 meets the left edge of the second rectangle, so the scaled right edge must
    // equal the scaled x.
    const dpi::Rect left = dpi::Scale(dpi::Rect{0, 3, 121, 233}, density);
    const dpi::Rect right = dpi::Scale(dpi::Rect{121, 3, 1, 17}, density);
    EXPECT_EQ(left.x + left.width, right.x) << density;
    EXPECT_EQ(left.y, right.y) << density;
  }
  // At 144: 134 by 1.5 is 201, and 298 by 1.5 is 447, so the right edge 432 becomes 648 = 201 +
  // 447.
  EXPECT_EQ(dpi::Scale(dpi::Rect{134, 190, 298, 28}, 144), (dpi::Rect{201, 285, 447, 42}));
}

}  // namespace
