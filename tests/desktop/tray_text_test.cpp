/*
 * Checks the tray text helpers against tables of cases. They cut tip and balloon strings to a byte
 * limit without splitting a double-byte character, map a balloon icon type to a flag value, read a
 * shell file version string into a packed number and decide balloon support from it, and clamp an
 * animation interval.
 */
#include "desktop/tray_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tip limit depends on the shell: 200 ASCII bytes become 127 when balloons are supported and
// 63 when they are not.
TEST(TrayText, TipIsCutToTheShellsField) {
  const std::string ascii200(200, 'a');
  // "表" is 0x95 0x5C: 64 of them are 128 bytes.
  std::string kanji;
  for (int i = 0; i < 64; ++i) kanji += "表";
  // With one leading "a" the two-byte characters start on odd offsets, so 1 + 63 × 2 = 127 bytes
  // fit exactly and nothing more is dropped.
  const struct {
    std::string text;
    bool balloon_capable;
    std::string expected;
  } cases[] = {
      {ascii200, true, std::string(127, 'a')},
      {ascii200, false, std::string(63, 'a')},
      {"", true, ""},
      {"short", false, "short"},
      // Line breaks become spaces on an older shell only.
      {"one\r\ntwo", false, "one two"},
      {"one\r\ntwo", true, "one\r\ntwo"},
      {"lone\rcr\nlf", false, "lone\rcr\nlf"},
      // Never half a double-byte character: 63 whole ones fit in 127 bytes, 31 in 63.
      {kanji, true, kanji.substr(0, 126)},
      {kanji, false, kanji.substr(0, 62)},
      {"a" + kanji, true, ("a" + kanji).substr(0, 127)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray::CutTipText(c.text, c.balloon_capable), c.expected)
        << c.text.size() << " bytes, balloon capable " << c.balloon_capable;
  }
}

TEST(TrayText, BalloonFieldsAreCut) {
  // The limits come from the constants: 300 bytes of text keep 255, and 64 bytes of title keep 63.
  EXPECT_EQ(tray::CutText(std::string(300, 'x'), tray::kBalloonTextLength).size(), 255u);
  EXPECT_EQ(tray::CutText(std::string(64, 'x'), tray::kBalloonTitleLength).size(), 63u);
  EXPECT_EQ(tray::CutText("☆お知らせ☆", 63), "☆お知らせ☆");
  EXPECT_EQ(tray::CutText("☆お", 3), "☆");  // 2 + 2 bytes: the second would not fit
}

TEST(TrayText, BalloonIconFlags) {
  // Types 0 to 3 map to flags 0 to 3, and a value outside the enum, here 9, gives 0.
  EXPECT_EQ(tray::BalloonIconFlags(TBalloonIconType::bitNone), 0u);
  EXPECT_EQ(tray::BalloonIconFlags(TBalloonIconType::bitInfo), 1u);
  EXPECT_EQ(tray::BalloonIconFlags(TBalloonIconType::bitWarning), 2u);
  EXPECT_EQ(tray::BalloonIconFlags(TBalloonIconType::bitError), 3u);
  EXPECT_EQ(tray::BalloonIconFlags(static_cast<TBalloonIconType>(9)), 0u);
}

// The major number sits in the high 16 bits and the minor number in the low 16, so "5.50" gives
// 0x00050032 and "4.72" gives 0x00040048. The build number and any text after it are ignored. A
// missing part or a non-digit gives 0, and so does a major number as large as 999999.
TEST(TrayText, FileVersionText) {
  const struct {
    const char* text;
    std::uint32_t expected;
  } cases[] = {
      {"6.00.2900.5512 (xpsp.080413-2105)", 0x00060000},
      {"6.0.7601.17514", 0x00060000},
      {"5.50.4134.100", 0x00050032},
      {"4.72.3110.0", 0x00040048},
      {"10.0.19041.1", 0x000A0000},
      {"", 0},
      {"6", 0},
      {"6.", 0},
      {".1", 0},
      {"x.1", 0},
      {"999999.1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tray::ParseFileVersion(c.text), c.expected) << c.text;
  // Balloons need version 5.0 or later: 0x00050000 passes and 0x0004FFFF does not.
  EXPECT_TRUE(tray::IsBalloonCapable(0x00050000));
  EXPECT_FALSE(tray::IsBalloonCapable(0x0004FFFF));
}

// A nonzero interval below 50 is raised to 50, while 0 stays 0 and 51 or more is kept as it is.
TEST(TrayText, AnimationInterval) {
  const std::uint32_t cases[][2] = {{0, 0},   {1, 50},  {10, 50},    {49, 50},
                                    {50, 50}, {51, 51}, {1000, 1000}};
  for (const auto& c : cases) EXPECT_EQ(tray::ClampAnimationInterval(c[0]), c[1]) << c[0];
}

}  // namespace
