#include "listing/cvs_entries.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CvsEntries, CutToken) {
  struct Case {
    std::string text, separator, head, rest;
  } const cases[] = {
      {"a/b/c", "/", "a", "b/c"},   {"abc", "/", "abc", ""},   {"", "/", "", ""},
      {"/x", "/", "", "x"},         {"x/", "/", "x", ""},      {"a::b::c", "::", "a", "b::c"},
      {"a:b", "::", "a:b", ""},     {"a/b", "", "a/b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CutToken(text, c.separator), c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(CvsEntries, GetTokenFields) {
  const std::string line = "/main.c/1.3/Mon Jan 10 12:00:00 2005/-kb/D2005.01.10.00.00.00";
  const char* const expected[] = {"",   "main.c", "1.3", "Mon Jan 10 12:00:00 2005",
                                  "-kb", "D2005.01.10.00.00.00", "", ""};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(GetToken(line, "/", n), expected[n]) << n;
  EXPECT_EQ(GetToken("a", "/", 0), "a");
  EXPECT_EQ(GetToken("a", "/", 1), "");
  EXPECT_EQ(GetToken("a//b", "/", 2), "b");
}

TEST(CvsEntries, LineBreaks) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  } const cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two breaks
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
      {std::string("\0a\n", 3), {}},
      {"", {}},
      {"\n", {""}},
      {"last", {"last"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitEntriesLines(c.text), c.lines) << c.text;
}

using Lines = std::vector<std::string>;

struct LookupCase {
  const char* what;
  Lines lines;
  std::string name;
  CvsEntry expected;
};

const LookupCase kLookupCases[] = {
    {"plain", {"/main.c/1.4/Mon Jan 10 12:00:00 2005//"}, "main.c", {"1.4", ""}},
    {"branch tag",
     {"/main.c/1.2.2.1/Mon Jan 10 12:00:00 2005//Tfix-1"},
     "main.c",
     {"1.2.2.1", "fix-1"}},
    {"sticky date",
     {"/main.c/1.3/Mon Jan 10 12:00:00 2005/-kb/D2005.01.10.00.00.00"},
     "main.c",
     {"1.3", "2005.01.10.00.00.00"}},
    {"case differs", {"/Main.c/1.4/x//"}, "main.c", {}},
    {"not listed", {"/other.c/1.4/x//", "D/sub////", "D"}, "main.c", {}},
    {"no sixth field", {"/main.c/1.7/x"}, "main.c", {"1.7", ""}},
    {"one-character sticky field", {"/main.c/1.7/x//T"}, "main.c", {"1.7", "T"}},
    {"two-character sticky field", {"/main.c/1.7/x//Tb"}, "main.c", {"1.7", "b"}},
    {"first matching line wins", {"/main.c/1.1/x//", "/main.c/1.2/x//"}, "main.c", {"1.1", ""}},
    {"longer name first", {"/main.c.orig/9.9/x//Told", "/main.c/1.5/x//"}, "main.c", {"1.5", ""}},
    {"only a longer name", {"/main.c.orig/9.9/x//"}, "main.c", {}},
    // A line must be longer than the name plus three characters.
    {"too short", {"/main.c/1", "/main.c/1/"}, "main.c", {"1", ""}},
    {"empty fields too short", {"/main.c//", "/main.c/2.1//"}, "main.c", {"2.1", ""}},
    {"directory line", {"D/main.c////"}, "main.c", {}},
    // Field 0 is not looked at; its text shifts the fields that GetToken counts.
    {"field 0 not checked", {"Xmain.c/1.1/x//Ty"}, "main.c", {"x", ""}},
    {"name holding a slash", {"/a/b/1.1/x//"}, "a/b", {}},
    {"shift-jis name", {"/\x95\x5C.c/1.1.1.1/x//Tfix"}, "\x95\x5C.c", {"1.1.1.1", "fix"}},
};

TEST(CvsEntries, FindCvsEntry) {
  for (const LookupCase& c : kLookupCases)
    EXPECT_EQ(FindCvsEntry(c.lines, c.name), c.expected) << c.what;
}

TEST(CvsEntries, IndexGivesTheSameAnswers) {
  for (const LookupCase& c : kLookupCases)
    EXPECT_EQ(CvsEntriesIndex(c.lines).Lookup(c.name), c.expected) << c.what;
}

// Random Entries over a tiny alphabet produce every clash the rules care about (prefixes,
// short lines, repeated names, empty fields); the index must agree with the plain scan.
TEST(CvsEntries, IndexAgreesWithScanOnRandomEntries) {
  std::mt19937 random(20240611);
  const std::string alphabet = "/ab.T";
  auto random_text = [&](std::size_t max_length) {
    std::string text(random() % (max_length + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    Lines lines(random() % 8);
    for (std::string& line : lines) line = random_text(12);
    const CvsEntriesIndex index(lines);
    for (int probe = 0; probe < 8; ++probe) {
      const std::string name = random_text(4);
      ASSERT_EQ(index.Lookup(name), FindCvsEntry(lines, name))
          << "name '" << name << "' in round " << round;
    }
  }
}

}  // namespace
