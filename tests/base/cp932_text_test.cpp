#include "base/cp932_text.h"

#include <gtest/gtest.h>

namespace {

// "表" is 0x95 0x5C and "ソ" is 0x83 0x5C: their trail byte is the backslash byte.
const std::string kHyou = "表";
const std::string kSo = "ソ";

TEST(Cp932Text, LeadBytes) {
  EXPECT_FALSE(cp932::IsLeadByte(0x5C));
  EXPECT_FALSE(cp932::IsLeadByte(0x80));
  EXPECT_TRUE(cp932::IsLeadByte(0x81));
  EXPECT_TRUE(cp932::IsLeadByte(0x9F));
  EXPECT_FALSE(cp932::IsLeadByte(0xA0));  // half-width katakana are single bytes
  EXPECT_FALSE(cp932::IsLeadByte(0xDF));
  EXPECT_TRUE(cp932::IsLeadByte(0xE0));
  EXPECT_TRUE(cp932::IsLeadByte(0xFC));
  EXPECT_FALSE(cp932::IsLeadByte(0xFD));
}

TEST(Cp932Text, FindNeverMatchesATrailByte) {
  const std::string path = "C:\\" + kHyou + "\\" + kSo + ".c";
  EXPECT_EQ(cp932::Find(path, "\\"), 2u);
  EXPECT_EQ(cp932::Find(path, "\\", 3), 5u);  // not 4, the trail byte of 表
  EXPECT_EQ(cp932::Find(path, "\\", 6), std::string::npos);
  EXPECT_EQ(cp932::Find(path, ""), std::string::npos);
  // A pattern that is itself a trail byte plus the next character is no match either.
  EXPECT_EQ(cp932::Find(kHyou + "a", "\\a"), std::string::npos);
}

TEST(Cp932Text, AMatchEndsOnACharacterBoundary) {
  // A pattern ending in a lead byte must not take the first half of "表" and leave its trail
  // byte 0x5C behind, to be read as a backslash.
  struct Case {
    std::string text, pattern;
    std::size_t expected;
  } cases[] = {
      {"a" + kHyou, "a\x95", std::string::npos},
      {kHyou, "\x95", std::string::npos},
      {"a" + kHyou + "a\x95", "a\x95", 3},  // the lead byte alone at the text's end
      {std::string("a\x95"), "a\x95", 0},
      {"x" + kHyou, "x" + kHyou, 0},  // whole characters still match
      {kSo + kHyou + "b", kHyou + "b", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932::Find(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
  }
}

TEST(Cp932Text, ReplaceAll) {
  struct Case {
    std::string text, pattern, replacement, expected;
  } cases[] = {
      {"C:\\" + kHyou + "\\" + kSo + "\\a", "\\", "/", "C:/" + kHyou + "/" + kSo + "/a"},
      {"aaa", "aa", "b", "ba"},    // left to right, no overlap
      {"abc", "b", "bb", "abbc"},  // the inserted text is not rescanned
      {"abc", "", "x", "abc"},
      {"", "a", "x", ""},
      {kHyou + kHyou, kHyou, "x", "xx"},
      {std::string("a\x81"), "\x81", "x", "ax"},  // a lead byte alone at the end
      {"C:\\" + kHyou + "\\x", "\x95", "x", "C:\\" + kHyou + "\\x"},  // no half character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932::ReplaceAll(c.text, c.pattern, c.replacement), c.expected) << c.text;
  }
}

TEST(Cp932Text, AsciiUpperKeepsDoubleByteCharactersWhole) {
  // 0x82 0x61 is a double-byte character whose trail byte is the code of "a": it must stay.
  const std::string wide = "\x82\x61";
  EXPECT_EQ(cp932::AsciiUpper("abc" + wide + "xyz" + kHyou), "ABC" + wide + "XYZ" + kHyou);
  EXPECT_EQ(cp932::AsciiUpper("Already UPPER 123"), "ALREADY UPPER 123");
}

TEST(Cp932Text, DeleteAllIgnoreCase) {
  struct Case {
    std::string text, pattern, expected;
  } cases[] = {
      {"C:\\Work\\src\\a.c", "c:\\work", "\\src\\a.c"},
      {"C:\\work\\x\\WORK\\y", "work", "C:\\\\x\\\\y"},  // every occurrence, any case
      {"aaaa", "AA", ""},
      {"abc", "", "abc"},
      // the trail byte 0x61 of 0x82 0x61 is no 'a' to delete
      {"\x82\x61"
       "a",
       "A", "\x82\x61"},
      {"C:\\" + kHyou + "\\dir", "\\DIR", "C:\\" + kHyou},
      // a pattern ending in the lead byte of 表 leaves 表 whole, not a stray 0x5C
      {"C:\\A" + kHyou + "\\b", "a\x95", "C:\\A" + kHyou + "\\b"},
      {std::string("x\x95"), "X\x95", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932::DeleteAllIgnoreCase(c.text, c.pattern), c.expected) << c.text;
  }
}

}  // namespace
