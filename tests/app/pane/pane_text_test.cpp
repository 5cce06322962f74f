#include "app/pane/pane_text.h"

#include <gtest/gtest.h>

namespace {

using pane::kNoPosition;
using pane::Location;
using pane::PaneText;

// "表" is 0x95 0x5C and "ソ" 0x83 0x5C: a trail byte that is the backslash byte. "ｱ" is the
// single byte 0xB1.
const std::string kHyou = "表";
const std::string kSo = "ソ";
const std::string kKana = "ｱ";

PaneText Make(std::string_view text) {
  PaneText store;
  store.Replace(0, 0, text);
  return store;
}

TEST(PaneText, AListingCountsCharactersAndLineBreaksAsOne) {
  PaneText store;
  for (const char* line : {"表.txt", "abc.txt", "ABC.txt"}) store.AppendLine(line);
  EXPECT_EQ(store.Text(), "表.txt\r\nabc.txt\r\nABC.txt\r\n");
  EXPECT_EQ(store.Length(), 22u);
  EXPECT_EQ(store.CrlfBytes(), store.Text().size());
  ASSERT_EQ(store.LineCount(), 4u);
  EXPECT_EQ(store.LineStart(1), 6u);
  EXPECT_EQ(store.LineStart(2), 14u);
  EXPECT_EQ(store.LineStart(3), 22u);
  EXPECT_EQ(store.LineLength(0), 5u);
  std::size_t end = 0;
  EXPECT_EQ(store.Find(".txt", 0, &end), 1u);
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(store.Find(".txt", 5, &end), 9u);
  EXPECT_EQ(store.Find("ABC", 0, &end), 14u);
  EXPECT_EQ(end, 17u);
  EXPECT_EQ(store.Find("Abc", 0), kNoPosition);
  EXPECT_EQ(store.Find(".txt", 18), kNoPosition);
  EXPECT_EQ(store.Find("", 0), kNoPosition);
  EXPECT_EQ(store.Find("txt\r\nabc", 0, &end), 2u);
  EXPECT_EQ(end, 9u);
}

TEST(PaneText, PositionsMapToBytesAcrossDoubleByteCharacters) {
  const PaneText store = Make(kHyou + "\\" + kSo + kKana + "a\r\n" + kSo);
  struct Case {
    std::size_t pos;
    Location location;
  };
  const Case cases[] = {
      {0, {0, 0}}, {1, {0, 2}}, {2, {0, 3}}, {3, {0, 5}},  {4, {0, 6}},
      {5, {0, 7}}, {6, {1, 0}}, {7, {1, 2}}, {99, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(store.Locate(c.pos), c.location);
    if (c.pos <= store.Length()) {
      EXPECT_EQ(store.PositionOf(c.location), c.pos);
    }
  }
  // A byte inside a character rounds up to the character's end.
  EXPECT_EQ(store.PositionOf({0, 1}), 1u);
  EXPECT_EQ(store.LineFromChar(5), 0u);
  EXPECT_EQ(store.LineFromChar(6), 1u);
  // The backslash after 表 is found; the trail byte inside 表 and ソ never is.
  EXPECT_EQ(store.Find("\\", 0), 1u);
  EXPECT_EQ(store.Find("\\", 2), kNoPosition);
  EXPECT_EQ(store.Find(kSo, 3), 6u);
}

TEST(PaneText, ReplaceTakesEveryKindOfLineBreakAndGivesCrLf) {
  struct Case {
    const char* before;
    std::size_t from, to;
    std::string inserted;
    std::string after;
    std::size_t end;
  };
  const Case cases[] = {
      {"", 0, 0, "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd", 7},
      {"abc\r\ndef", 2, 5, "", "abef", 2},
      {"abc\r\ndef", 3, 4, "", "abcdef", 3},
      {"abc\r\ndef", 5, 2, "X\r\nY", "abX\r\nYef", 5},
      {"表表", 1, 1, "\r\n", "表\r\n表", 2},
      {"a", 1, 1, std::string("b\0c", 3), "abc", 3},
      // A lead byte without its trail cannot enter: it would swallow what follows.
      {"xy", 1, 1, "\x95", "x?y", 2},
      {"xy", 1, 1, "\x95\r\n", "x?\r\ny", 3},
      {"xy", 99, 99, "z", "xyz", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    PaneText store = Make(c.before);
    EXPECT_EQ(store.Replace(c.from, c.to, c.inserted), c.end);
    EXPECT_EQ(store.Text(), c.after);
    EXPECT_EQ(store.CrlfBytes(), c.after.size());
    // The index agrees with a store made from the result at once.
    const PaneText fresh = Make(c.after);
    ASSERT_EQ(store.LineCount(), fresh.LineCount());
    for (std::size_t line = 0; line < fresh.LineCount(); ++line) {
      EXPECT_EQ(store.LineStart(line), fresh.LineStart(line));
      EXPECT_EQ(store.Line(line), fresh.Line(line));
    }
  }
}

TEST(PaneText, AppendedLinesFollowTextWithoutAFinalLineBreak) {
  PaneText store = Make("typed");
  store.AppendLine("one");
  store.AppendLine("");
  store.AppendLine("two\r\nthree");
  store.AppendLine("four\nfive");
  EXPECT_EQ(store.Text(), "typed\r\none\r\n\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  EXPECT_EQ(store.LineCount(), 8u);
  EXPECT_EQ(store.Text(2, 8), "ped\r\non");
  store.Clear();
  EXPECT_TRUE(store.Empty());
  EXPECT_EQ(store.Length(), 0u);
  EXPECT_EQ(store.Text(), "");
}

TEST(PaneText, PreviousCharStartNeverLandsOnATrailByte) {
  // 0x95 0x5C 0x95 0x5C: walking back from the end must give 2, never 1 or 3.
  const std::string line = kHyou + kHyou + "a" + kSo;
  EXPECT_EQ(pane::PreviousCharStart(line, 7), 5u);
  EXPECT_EQ(pane::PreviousCharStart(line, 5), 4u);
  EXPECT_EQ(pane::PreviousCharStart(line, 4), 2u);
  EXPECT_EQ(pane::PreviousCharStart(line, 2), 0u);
  EXPECT_EQ(pane::CountChars(line), 4u);
}

}  // namespace
