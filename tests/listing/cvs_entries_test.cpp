/*
 * Checks the Entries-file helpers against fixed tables of edge cases, then against seeded random
 * inputs. GetToken's field n must equal the head of the (n+1)-th CutToken step, and a
 * CvsEntriesIndex built from whole text must answer every lookup as FindCvsEntry does over the
 * lines SplitEntriesLines makes from that text. A change to one of those paths that the other does
 * not follow fails here.
 */
#include "listing/cvs_entries.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// CutToken returns the text before the first separator and leaves only what follows it in its
// argument. With no separator found, or an empty separator, the whole text is the head and the
// argument becomes empty; e.g. "a::b::c" with "::" gives "a" and leaves "b::c".
TEST(CvsEntries, CutToken) {
  struct Case {
    std::string text, separator, head, rest;
  } const cases[] = {
      {"a/b/c", "/", "a", "b/c"}, {"abc", "/", "abc", ""}, {"", "/", "", ""},
      {"/x", "/", "", "x"},       {"x/", "/", "x", ""},    {"a::b::c", "::", "a", "b::c"},
      {"a:b", "::", "a:b", ""},   {"a/b", "", "a/b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CutToken(text, c.separator), c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(CvsEntries, GetTokenFields) {
  // The line starts with the separator, so field 0 is the empty text before it and the file name
  // is field 1; fields past the end, here 6 and 7, come back empty.
  const std::string line = "/main.c/1.3/Mon Jan 10 12:00:00 2005/-kb/D2005.01.10.00.00.00";
  const char* const expected[] = {
      "", "main.c", "1.3", "Mon Jan 10 12:00:00 2005", "-kb", "D2005.01.10.00.00.00", "", ""};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(GetToken(line, "/", n), expected[n]) << n;
  EXPECT_EQ(GetToken("a", "/", 0), "a");
  EXPECT_EQ(GetToken("a", "/", 1), "");
  // The two adjacent separators make field 1 empty, so "b" is field 2.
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
  // Per these cases, CR, LF and CRLF each end a line, a final break adds no empty line, and a zero
  // byte ends the text, so nothing after it is split.
  for (const Case& c : cases) EXPECT_EQ(SplitEntriesLines(c.text), c.lines) << c.text;
}

// GetToken's field n is the head of the (n+1)-th CutToken step, for any separator.
TEST(CvsEntries, GetTokenIsRepeatedCutToken) {
  // A fixed seed makes every run draw the same texts, so a failure repeats.
  std::mt19937 random(7);
  const std::string alphabet = "/:a";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 10, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const char* separator : {"/", "::", ""}) {
      std::string rest = text;
      // rest keeps what the last CutToken left, so the pass for n yields field n.
      for (int n = 0; n < 6; ++n) {
        const std::string head = CutToken(rest, separator);
        ASSERT_EQ(GetToken(text, separator, n), head) << text << " sep " << separator << " n " << n;
      }
    }
  }
}

using Lines = std::vector<std::string>;

struct LookupCase {
  const char* what;
  Lines lines;
  std::string name;
  CvsEntry expected;
};

// An empty expected CvsEntry means no line matched. Per the cases, matching is on the whole name
// with letter case, and the first matching line wins. A sticky field longer than one character
// loses its first character ("Tfix-1" gives "fix-1"), while a lone "T" stays as it is.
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
  for (const LookupCase& c : kLookupCases) {
    std::string text;
    // Rejoining with CRLF hands the index the same lines that FindCvsEntry scans.
    for (const std::string& line : c.lines) text += line + "\r\n";
    EXPECT_EQ(CvsEntriesIndex(text).Lookup(c.name), c.expected) << c.what;
  }
}

TEST(CvsEntries, IndexKeepsTheFirstOfManyLinesPerName) {
  std::string text;
  // i * 7 % 10 visits every digit once in ten lines, so each of n0 to n9 gets 30 lines. n7 first
  // comes at i = 1 (7 % 10 = 7), which is why its revision below is 1.1.
  for (int i = 0; i < 300; ++i)
    text += "/n" + std::to_string(i * 7 % 10) + "/1." + std::to_string(i) + "///\n";
  const CvsEntriesIndex index(text);
  const Lines lines = SplitEntriesLines(text);
  for (int n = 0; n < 10; ++n) {
    const std::string name = "n" + std::to_string(n);
    EXPECT_EQ(index.Lookup(name), FindCvsEntry(lines, name)) << name;
  }
  EXPECT_EQ(index.Lookup("n7").revision, "1.1");
}

// Random Entries texts over a tiny alphabet produce every clash the rules care about
// (prefixes, short lines, repeated names, empty fields, every kind of line break, a zero
// byte); the index must agree with the plain scan of the split lines.
TEST(CvsEntries, IndexAgreesWithScanOnRandomEntries) {
  std::mt19937 random(20240611);
  auto random_text = [&](std::string_view alphabet, std::size_t max_length) {
    std::string text(random() % (max_length + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  // The explicit length keeps the trailing zero byte; five slashes make the separator the
  // likeliest character.
  const std::string text_alphabet("/////ab.T\r\n\0", 12);
  for (int round = 0; round < 3000; ++round) {
    // Every tenth text is long enough for many lines per name.
    const std::string text = random_text(text_alphabet, round % 10 == 0 ? 800 : 60);
    const Lines lines = SplitEntriesLines(text);
    const CvsEntriesIndex index(text);
    for (int probe = 0; probe < 8; ++probe) {
      // Names may be empty or hold slashes, so lookups hit prefixes, partial fields and empty
      // names.
      const std::string name = random_text("/ab.", 4);
      ASSERT_EQ(index.Lookup(name), FindCvsEntry(lines, name))
          << "name '" << name << "' in round " << round;
    }
  }
}

}  // namespace
