#include "base/cp932_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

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

TEST(Cp932Text, SystemUpperMapsLettersOfEveryScriptTheCodePageHolds) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"abc xyz ABC 123", "ABC XYZ ABC 123"},
      {"ａｂｃｘｙｚＡ", "ＡＢＣＸＹＺＡ"},      // full-width Latin
      {"αβω", "ΑΒΩ"},                            // Greek
      {"абвюяё", "АБВЮЯЁ"},                      // Cyrillic, on both sides of the trail byte 0x7F
      {"ⅰⅹ", "ⅠⅩ"},                              // small Roman numerals
      {"\xFA\x4A", "\x87\x54"},                  // Ⅰ held twice: the preferred form
      {"\xED\x40\xEE\xEC", "\xFA\x5C\xFC\x4B"},  // first and last NEC-selected IBM kanji
      {"表ソ能ｱｲｳ", "表ソ能ｱｲｳ"},                // kanji, kana and half-width kana stay
      {"\x82\x61"
       "a",
       "\x82\x61"
       "A"},                     // the trail byte 0x61 is no 'a'
      {"\x84\x7F", "\x84\x7F"},  // no character: left as it is
      {"z\x82", "Z\x82"},        // a lone lead byte at the end
  };
  for (const Case& c : cases) EXPECT_EQ(cp932::SystemUpper(c.text), c.expected) << c.text;
}

#ifdef _WIN32
// Every character of the code page upper-cased as the system upper-cases it.
TEST(Cp932Text, SystemUpperAgreesWithTheSystemForEveryCharacter) {
  std::string mismatches;
  auto check = [&](std::string character) {
    std::string by_system = character;
    CharUpperBuffA(by_system.data(), static_cast<DWORD>(by_system.size()));
    if (cp932::SystemUpper(character) != by_system) mismatches += character + " ";
  };
  for (int c = 0; c < 256; ++c) {
    if (!cp932::IsLeadByte(static_cast<unsigned char>(c)))
      check(std::string(1, static_cast<char>(c)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!cp932::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t wide[2] = {};
      // Only characters the code page has; the system turns the others into "?".
      if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) != 1) continue;
      check(std::string(bytes, 2));
    }
  }
  EXPECT_EQ(mismatches, "");
}
#endif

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
      // the system's case mapping covers the double-byte letters too
      {"C:\\ｗｏｒｋ\\Ａｂｃ\\x", "\\ＷＯＲＫ\\ａＢＣ", "C:\\x"},
      {"D:\\Папка\\αβ.c", "папка\\ΑΒ", "D:\\.c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp932::DeleteAllIgnoreCase(c.text, c.pattern), c.expected) << c.text;
  }
}

}  // namespace
