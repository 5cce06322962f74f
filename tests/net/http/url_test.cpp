#include "net/http/url.h"

#include <gtest/gtest.h>

#include "base/hex_digit.h"

namespace {

struct UrlCase {
  const char* url;
  const char* base_path;  // Path on entry
  const char* proto;
  const char* user;
  const char* pass;
  const char* host;
  const char* port;
  const char* path;
};

TEST(ParseURL, SplitsEveryForm) {
  const UrlCase cases[] = {
      {"http://alice:s3cret@myhost:8080/dir/page.htm?x=1", "", "http", "alice", "s3cret", "myhost",
       "8080", "/dir/page.htm?x=1"},
      {"HTTP://MyHost/Index.html", "", "http", "", "", "MyHost", "", "/Index.html"},
      {"myhost:81", "", "", "", "", "myhost", "81", ""},
      {"myhost/path?a=http://x", "", "http", "", "", "myhost", "", "/path?a=http://x"},
      {"/only/path", "", "http", "", "", "", "", "/only/path"},
      {"myhost?query", "", "", "", "", "myhost", "", "?query"},
      {"./d.htm", "/a/b/c.htm", "", "", "", "", "", "/a/b/d.htm"},
      {"../d.htm", "/a/b/c.htm", "", "", "", "", "", "/a/d.htm"},
      {"../../../d.htm", "/a/b/c.htm", "", "", "", "", "", "/d.htm"},
      {"mailto:bob@mail.example.com", "", "mailto", "bob", "", "mail.example.com", "", ""},
      // The entry Path is only a base: an absolute URL replaces it.
      {"http://h/x", "/old/path", "http", "", "", "h", "", "/x"},
      {"", "/old/path", "", "", "", "", "", ""},
      // Relative forms against a base without any "/" resolve from the root.
      {"./d.htm", "c.htm", "", "", "", "", "", "/d.htm"},
      {"../d.htm", "", "", "", "", "", "", "/d.htm"},
      {"../../x/", "/a/", "", "", "", "", "", "/x/"},
      // Schemes: any of a-z 0-9 + - . in any case; https keeps its name.
      {"https://secure.example.com:443/", "", "https", "", "", "secure.example.com", "443", "/"},
      {"SVN+SSH://h/r", "", "svn+ssh", "", "", "h", "", "/r"},
      {"ht_tp://h/r", "", "http", "", "", "ht_tp", "", "//h/r"},
      // User information: the last "@" ends it, its first ":" splits user and password.
      {"http://us@er:pa:ss@h:1/", "", "http", "us@er", "pa:ss", "h", "1", "/"},
      {"http://user@h", "", "http", "user", "", "h", "", ""},
      {"http://user:@h:", "", "http", "user", "", "h", "", ""},
      {"http://h:80?q=1", "", "http", "", "", "h", "80", "?q=1"},
      // A ":" before the "@" belongs to the user information, not the port.
      {"ftp://u:p@h/f", "", "ftp", "u", "p", "h", "", "/f"},
      // "http:" without "//".
      {"http:/x/y", "", "http", "", "", "", "", "/x/y"},
      {"HTTP:a/b", "", "http", "", "", "", "", "/b"},
      {"http:", "", "http", "", "", "", "", ""},
      // Two slashes name a host.
      {"//cdn.example.com:8000/lib.js", "", "http", "", "", "cdn.example.com", "8000", "/lib.js"},
      {"/", "", "http", "", "", "", "", "/"},
  };
  for (const UrlCase& c : cases) {
    std::string proto = "x", user = "x", pass = "x", host = "x", port = "x", path = c.base_path;
    ParseURL(c.url, proto, user, pass, host, port, path);
    EXPECT_EQ(proto, c.proto) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(pass, c.pass) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

TEST(ParseURL, EveryPrefixOfAUrlIsSafe) {
  // Cuts that end inside "://", "http:", "mailto:" and "../" exercise every length check.
  const std::string urls[] = {"http://u:p@h:8/p?q", "mailto:a@b", "../../x", "http:/a", "//h:1/p"};
  for (const std::string& url : urls) {
    for (std::size_t n = 0; n <= url.size(); ++n) {
      std::string proto, user, pass, host, port, path = "/base/file";
      ParseURL(url.substr(0, n), proto, user, pass, host, port, path);
      EXPECT_LE(host.size() + port.size() + user.size() + pass.size(), n) << url.substr(0, n);
    }
  }
}

TEST(PosN, FindsTheCountedOccurrence) {
  struct Case {
    const char* sub;
    const char* s;
    int count;
    int expected;
  } cases[] = {
      {"/", "/a/b/c", -1, 5}, {"/", "/a/b/c", 2, 3}, {"/", "/a/b/c", 1, 1},  {"/", "/a/b/c", 3, 5},
      {"/", "/a/b/c", 4, 0},  {"/", "abc", -1, 0},   {"ab", "xabab", -1, 4}, {"aa", "aaaa", 2, 3},
      {"aa", "aaaa", 3, 0},  // no overlaps
      {"", "abc", 1, 0},      {"/", "/a", 0, 0},     {"/", "/a", -2, 0},     {"abc", "ab", -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PosN(c.sub, c.s, c.count), c.expected) << c.sub << " in " << c.s << " #" << c.count;
  }
}

TEST(HexDigit, ClassifiesAndValuesEveryByte) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    int expected = -1;
    if (code >= '0' && code <= '9') expected = code - '0';
    if (code >= 'a' && code <= 'f') expected = code - 'a' + 10;
    if (code >= 'A' && code <= 'F') expected = code - 'A' + 10;
    EXPECT_EQ(IsHexDigit(c), expected >= 0) << code;
    EXPECT_EQ(HexValue(c), expected) << code;
  }
}

}  // namespace
