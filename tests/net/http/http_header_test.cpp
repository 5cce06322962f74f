/*
 * Checks the HTTP header helpers with case tables. Each table feeds a line or header value to one
 * function and compares every output against the expected one. The input is streamed into each
 * failure message so that a failing row names itself. Most tables are inside the anonymous
 * namespace, but the chunked-coding test is outside it.
 */
#include "net/http/http_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A line is kStatus only if it has "HTTP/1.0" or "HTTP/1.1", one space and exactly three digits,
// optionally followed by a space and a reason. A 1.0 or 1.1 line that breaks this is kBadStatus,
// for example with a tab, a fourth digit or no space after the version. Other versions and
// lowercase "http" give kOther, as does an empty line. "<HTML" in either case gives kHtml, but the
// shorter "<HTM" does not. Every row that is not kStatus has an empty version, status 0 and an
// empty reason.
TEST(ParseFirstLine, Kinds) {
  struct Case {
    const char* line;
    HttpFirstLineKind kind;
    const char* version;
    int status;
    const char* reason;
  };
  using K = HttpFirstLineKind;
  const Case cases[] = {
      {"HTTP/1.1 200 OK", K::kStatus, "1.1", 200, "OK"},
      {"HTTP/1.0 404 Not Found", K::kStatus, "1.0", 404, "Not Found"},
      {"HTTP/1.1 100 Continue", K::kStatus, "1.1", 100, "Continue"},
      {"HTTP/1.1 204", K::kStatus, "1.1", 204, ""},
      {"HTTP/1.1 302 ", K::kStatus, "1.1", 302, ""},
      {"HTTP/1.0 999 x y", K::kStatus, "1.0", 999, "x y"},
      {"HTTP/1.1 2x0 Odd", K::kBadStatus, "", 0, ""},
      {"HTTP/1.1 20", K::kBadStatus, "", 0, ""},
      {"HTTP/1.1 OK", K::kBadStatus, "", 0, ""},
      {"HTTP/1.0", K::kBadStatus, "", 0, ""},
      {"HTTP/1.1 2000 OK", K::kBadStatus, "", 0, ""},
      {"HTTP/1.1200 OK", K::kBadStatus, "", 0, ""},
      {"HTTP/1.1 200\tOK", K::kBadStatus, "", 0, ""},
      {"HTTP/2 200", K::kOther, "", 0, ""},
      {"HTTP/1.2 200 OK", K::kOther, "", 0, ""},
      {"HTTP/2.0 200 OK", K::kOther, "", 0, ""},
      {"http/1.1 200 OK", K::kOther, "", 0, ""},
      {"ICY 200 OK", K::kOther, "", 0, ""},
      {"", K::kOther, "", 0, ""},
      {"<HTML><BODY>x", K::kHtml, "", 0, ""},
      {"<html>", K::kHtml, "", 0, ""},
      {"<HTM", K::kOther, "", 0, ""},
  };
  for (const Case& c : cases) {
    const HttpFirstLine first = ParseFirstLine(c.line);
    EXPECT_EQ(first.kind, c.kind) << c.line;
    EXPECT_EQ(first.version, c.version) << c.line;
    EXPECT_EQ(first.status, c.status) << c.line;
    EXPECT_EQ(first.reason, c.reason) << c.line;
  }
}

// The split is at the first colon, and the name is lowercased. Blanks and tabs after the colon are
// skipped, while trailing blanks stay in the value.
TEST(SplitHeaderLine, NameLowerValueAfterBlanks) {
  struct Case {
    const char* line;
    bool ok;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"Content-Length: 42", true, "content-length", "42"},
      {"Location:\t /new ", true, "location", "/new "},
      {"X-Empty:", true, "x-empty", ""},
      {"Set-Cookie: a=b: c", true, "set-cookie", "a=b: c"},
      {": value", true, "", "value"},
      {"No colon here", false, "unchanged", "unchanged"},
  };
  for (const Case& c : cases) {
    // Both outputs start as "unchanged", so the row without a colon proves that a failed split
    // leaves them alone.
    std::string name = "unchanged";
    std::string_view value = "unchanged";
    EXPECT_EQ(SplitHeaderLine(c.line, name, value), c.ok) << c.line;
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST(ParseContentLength, NumbersOnly) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"0", 0},
      {"42", 42},
      {" 500 ", 500},
      {"268435456", 268435456},
      {"", -1},
      {"-1", -1},
      {"+5", -1},
      {"12abc", -1},
      {"1 2", -1},
      {"0x10", -1},
      {"999999999999999999", 999999999999999999},
      {"9999999999999999999", -1},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(ParseContentLength(text), length) << text;
}

// The value must start with the "bytes" unit and contain a begin-end pair and a "/total". The
// begin may be empty, as in "bytes -5/10". On failure, the "b" and "e" presets show that the
// outputs are not written.
TEST(ParseContentRange, BeginAndEnd) {
  struct Case {
    const char* value;
    bool ok;
    const char* begin;
    const char* end;
  };
  const Case cases[] = {
      {"bytes 100-199/1000", true, "100", "199"},
      {"bytes 0-0/*", true, "0", "0"},
      {"bytes -5/10", true, "", "5"},
      {"bytes 100-199", false, "b", "e"},
      {"bytes */1000", false, "b", "e"},
      {"items 1-2/3", false, "b", "e"},
      {"bytes", false, "b", "e"},
  };
  for (const Case& c : cases) {
    std::string begin = "b", end = "e";
    EXPECT_EQ(ParseContentRange(c.value, begin, end), c.ok) << c.value;
    EXPECT_EQ(begin, c.begin) << c.value;
    EXPECT_EQ(end, c.end) << c.value;
  }
}

// Matching ignores case and surrounding blanks. A list of several tokens is kOther even when one
// of them is close.
TEST(ParseConnectionValue, CloseAndKeepAlive) {
  using D = HttpConnectionDirective;
  EXPECT_EQ(ParseConnectionValue("close"), D::kClose);
  EXPECT_EQ(ParseConnectionValue(" Close "), D::kClose);
  EXPECT_EQ(ParseConnectionValue("Keep-Alive"), D::kKeepAlive);
  EXPECT_EQ(ParseConnectionValue("Upgrade"), D::kOther);
  EXPECT_EQ(ParseConnectionValue("close, Upgrade"), D::kOther);
}

// A length of 0 or a HEAD request means no body, and so do 1xx, 204 and 304. A 301 or 302 of
// unknown length (-1) has no body, yet 302 with length 154 does, and 303 with -1 does.
TEST(ResponseHasBody, StatusLengthAndMethod) {
  struct Case {
    int status;
    std::int64_t length;
    bool head;
    bool body;
  };
  const Case cases[] = {
      {200, -1, false, true},  {200, 10, false, true},  {200, 0, false, false},
      {200, 500, true, false}, {204, -1, false, false}, {304, -1, false, false},
      {301, -1, false, false}, {302, -1, false, false}, {302, 154, false, true},
      {303, -1, false, true},  {100, -1, false, false}, {404, -1, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResponseHasBody(c.status, c.length, c.head), c.body)
        << c.status << " " << c.length << " " << c.head;
  }
}

// Bytes below 0x20 other than tab, and 0x7f, are flagged. High bytes such as Shift-JIS text pass,
// while a bare CR in a Location line is caught.
TEST(HasControlCharacter, OnlyPrintableAndTabPass) {
  const std::pair<std::string, bool> cases[] = {
      {"Location: /a b", false},
      {"X: tab\there", false},
      {"X: \x95\x5C\x82\xA0", false},  // Shift-JIS text
      {"Location: /a\rGET /evil HTTP/1.0", true},
      {"Content-Range: bytes 1-2/3\r", true},
      {std::string("X: a\0b", 6), true},
      {"X: \x1b[31m", true},
      {"X: \x7f", true},
      {"X: \n", true},
  };
  for (const auto& [line, bad] : cases) EXPECT_EQ(HasControlCharacter(line), bad) << line;
}

TEST(IsFollowedRelocation, OnlyTheRedirections) {
  // Every status from 100 to 599 is checked, so any extra status accepted as a followed redirect
  // fails.
  for (int status = 100; status < 600; ++status) {
    const bool followed =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    EXPECT_EQ(IsFollowedRelocation(status), followed) << status;
  }
}

}  // namespace

// A chunked body delivered undecoded would put the chunk lines into the user's file.
TEST(IsChunkedCoding, TheLastCodingInAnyCase) {
  // Only the last non-empty comma-separated token counts, trimmed and compared without case. A
  // lone "," has no token and gives false, and "chunked, gzip" is false because chunked is not
  // last.
  const std::pair<const char*, bool> cases[] = {
      {"chunked", true},
      {"Chunked", true},
      {"CHUNKED", true},
      {"gzip, chunked", true},
      {"gzip,chunked ", true},
      {" chunked\t", true},
      {"chunked,", true},
      {"gzip, chunked , ,", true},
      {",", false},
      {"chunked, gzip", false},
      {"gzip", false},
      {"", false},
      {"chunkedx", false},
      {"x-chunked", false},
      {"identity", false},
  };
  for (const auto& [value, chunked] : cases) EXPECT_EQ(IsChunkedCoding(value), chunked) << value;
}
