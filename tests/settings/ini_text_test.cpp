/*
 * Tests IniText, which parses INI text on construction, answers lookups through Find and
 * ReadString, edits through WriteString and returns the whole document through Text. The reading
 * tests expect several rules: section and key names match without regard to case, and names and
 * values are trimmed. One matching pair of quotes is removed. Comment lines, lines without '=' and
 * lines before any header are skipped. The first copy of a key wins. The writing tests expect the
 * line breaks, the byte order mark and every line that was not written to come back byte for byte.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using std::string_literals::operator""s;

// The table pins each reading rule at once. "[ window ]  trailing text" still names WINDOW.
// "[unclosed" is no header, so LEFT stays in WINDOW. The second [basic] is searched too, which is
// how LATE is found.
TEST(IniText, ReadsLikeTheWindowsProfileFunctions) {
  const std::string text =
      "TOP=before any section\r\n"
      "[BASIC]\r\n"
      "TOP_MOST=1\r\n"
      "  Edit_Mode  =   2  \r\n"
      "; STATUS_BAR=1\r\n"
      "VIEW_STOP_FLG\r\n"
      "QUOTED=\"  spaced  \"\r\n"
      "SINGLE=' x '\r\n"
      "HALF=\"open\r\n"
      "MIXED=\"a'\r\n"
      "EMPTY=\r\n"
      "EQUALS=a=b\r\n"
      "TOP_MOST=second one loses\r\n"
      "\t[ window ]  trailing text\r\n"
      "[unclosed\r\n"
      "LEFT=\t-5\t\r\n"
      "[ゾ]\r\n"  // 83 5D: the trail byte is no closing bracket
      "表=予\r\n"
      "[basic]\r\n"
      "LATE=found in a second section of the same name\r\n";
  const IniText ini(text);
  const struct {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"BASIC", "TOP_MOST", "1"},
      {"basic", "top_most", "1"},
      {"BASIC", "EDIT_MODE", "2"},
      {"BASIC", "STATUS_BAR", std::nullopt},
      {"BASIC", "; STATUS_BAR", std::nullopt},
      {"BASIC", "VIEW_STOP_FLG", std::nullopt},
      {"BASIC", "QUOTED", "  spaced  "},
      {"BASIC", "SINGLE", " x "},
      {"BASIC", "HALF", "\"open"},
      {"BASIC", "MIXED", "\"a'"},
      {"BASIC", "EMPTY", ""},
      {"BASIC", "EQUALS", "a=b"},
      {"BASIC", "TOP", std::nullopt},
      {"BASIC", "LATE", "found in a second section of the same name"},
      {"WINDOW", "LEFT", "-5"},  // "[unclosed" is no header
      {"ゾ", "表", "予"},
      {"\x83", "表", std::nullopt},
      {"", "TOP", std::nullopt},
      {"NONE", "TOP_MOST", std::nullopt},
  };
  // Find gives nullopt for an absent key but "" for a key written as "EMPTY=", and the cases
  // depend on that difference.
  for (const auto& c : cases) {
    EXPECT_EQ(ini.Find(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
  // ReadString falls back to its default only when the key is absent; an empty value is returned
  // as "".
  EXPECT_EQ(ini.ReadString("BASIC", "MISSING", "A"), "A");
  EXPECT_EQ(ini.ReadString("BASIC", "EMPTY", "A"), "");
  // Reading alone must not change the text.
  EXPECT_EQ(ini.Text(), text);
}

TEST(IniText, LineBreaksOfEveryKindAndByteOrderMark) {
  // The byte order mark must not become part of the first header, and \n, lone \r and \r\n all end
  // a line; K3 has no break at all.
  const std::string text = "\xEF\xBB\xBF[A]\nK1=1\rK2=2\r\nK3=3";
  IniText ini(text);
  EXPECT_EQ(ini.Find("A", "K1"), "1");
  EXPECT_EQ(ini.Find("A", "K2"), "2");
  EXPECT_EQ(ini.Find("A", "K3"), "3");
  EXPECT_EQ(ini.Text(), text);
  ini.WriteString("A", "K4", "4");  // the last line gets a break; new lines end like the first
  EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF[A]\nK1=1\rK2=2\r\nK3=3\nK4=4\n");
}

TEST(IniText, KeepsWhatItDoesNotChange) {
  IniText ini(
      "; Quorvel\r\n"
      "[BASIC]\r\n"
      "  top_most = 0 ; not a comment\r\n"
      "UNKNOWN=kept\r\n"
      "\r\n"
      "[OTHER]\r\n"
      "X=1\r\n");
  // Only what follows '=' is replaced, so "0 ; not a comment" goes as one value, while the indent
  // and the lower-case key spelling stay.
  ini.WriteString("BASIC", "TOP_MOST", "1");
  ini.WriteString("BASIC", "EDIT_MODE", "0");
  ini.WriteString("NEW", "A", "x");
  // "basic" finds the existing [BASIC], so STATUS_BAR lands after EDIT_MODE, before the blank line
  // and [OTHER]; [NEW] goes at the end with \r\n breaks.
  ini.WriteString("basic", "STATUS_BAR", "1");
  EXPECT_EQ(ini.Text(),
            "; Quorvel\r\n"
            "[BASIC]\r\n"
            "  top_most =1\r\n"
            "UNKNOWN=kept\r\n"
            "EDIT_MODE=0\r\n"
            "STATUS_BAR=1\r\n"
            "\r\n"
            "[OTHER]\r\n"
            "X=1\r\n"
            "[NEW]\r\n"
            "A=x\r\n");
}

TEST(IniText, ANewKeyGoesToTheFirstSectionOfItsName) {
  IniText ini("[A]\n; about A\n\n[B]\n[a]\nK=old\n");
  ini.WriteString("A", "K", "new");  // the existing key, though in the second [a]
  // L goes into the first [A], after its comment line and before the blank line, even though K was
  // rewritten in the later [a].
  ini.WriteString("A", "L", "1");
  EXPECT_EQ(ini.Text(), "[A]\n; about A\nL=1\n\n[B]\n[a]\nK=new\n");
}

TEST(IniText, WhatIsWrittenReadsBackExactly) {
  const std::string values[] = {
      "",
      " lead",
      "trail ",
      "\"quoted\"",
      "'single'",
      "\"",
      "\"a'",
      "x = y",
      "表",
      "ソ ",
      "\tC:\\Program Files\\エディタ\\",
      "a\0b"s,
      ";x",
      "[x]",
  };
  IniText ini;
  for (const std::string& value : values) {
    // The same key is overwritten each time, so every value also tests replacing a value written
    // by the previous round.
    ini.WriteString("S", "K", value);
    // A fresh parse must give the value back, as must the writer's own Find. This covers edge
    // padding, quotes of either kind, an embedded NUL, and leading ';' or '['.
    const IniText reread(ini.Text());
    EXPECT_EQ(reread.Find("S", "K"), value) << ini.Text();
    EXPECT_EQ(ini.Find("S", "K"), value);
  }
}

TEST(IniText, AValueCannotForgeOtherLines) {
  IniText ini;
  // A value is cut at its first line break, so nothing after the break reaches the file: "x\ry" is
  // stored as "x".
  ini.WriteString("EX_SETTING", "HIDEMARU_PATH", "C:\\h.exe\r\n[BASIC]\r\nEX_PASSWORD=1");
  ini.WriteString("EX_SETTING", "OTHER", "x\ry");
  EXPECT_EQ(ini.Text(), "[EX_SETTING]\r\nHIDEMARU_PATH=C:\\h.exe\r\nOTHER=x\r\n");
  EXPECT_EQ(IniText(ini.Text()).Find("BASIC", "EX_PASSWORD"), std::nullopt);
}

TEST(IniText, EntriesInFileOrder) {
  // Entries skips the key before any section and the commented line, and trims "[ B ]" and "K =
  // 3". Unlike Find, it keeps both B/K entries.
  const IniText ini("K=0\n[A]\nK=1\n;C=2\n[ B ]\nK = 3\nK=4\n");
  const std::vector<IniText::Entry> expected = {{"A", "K", "1"}, {"B", "K", "3"}, {"B", "K", "4"}};
  EXPECT_EQ(ini.Entries(), expected);
}

}  // namespace
