#include "net/http/http_target.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseHttpTarget, PartsAndDefaults) {
  struct Case {
    const char* url;
    const char* previous;
    const char* protocol;
    const char* host;
    const char* port;
    const char* path;
    const char* direct_uri;
    const char* proxy_uri;
    const char* direct_port;
    const char* proxy_port;
  };
  const Case cases[] = {
      {"http://h/a/b.cgi?x=1", "/", "http", "h", "", "/a/b.cgi?x=1", "/a/b.cgi?x=1",
       "http://h/a/b.cgi?x=1", "80", "80"},
      {"http://h", "/", "http", "h", "", "/", "/", "http://h/", "80", "80"},
      {"h:8080/x", "/", "", "h", "8080", "/x", "/x", "http://h:8080/x", "8080", "8080"},
      {"https://h/s", "/", "https", "h", "", "/s", "/s", "https://h/s", "443", "443"},
      {"./c.htm", "/a/b.htm", "", "", "", "/a/c.htm", "/a/c.htm", "http:///a/c.htm", "80", "80"},
  };
  for (const Case& c : cases) {
    const HttpTarget t = ParseHttpTarget(c.url, c.previous);
    EXPECT_EQ(t.protocol, c.protocol) << c.url;
    EXPECT_EQ(t.host, c.host) << c.url;
    EXPECT_EQ(t.port, c.port) << c.url;
    EXPECT_EQ(t.path, c.path) << c.url;
    EXPECT_EQ(RequestUri(t, false), c.direct_uri) << c.url;
    EXPECT_EQ(RequestUri(t, true), c.proxy_uri) << c.url;
    EXPECT_EQ(ServerPort(t, false), c.direct_port) << c.url;
    EXPECT_EQ(ServerPort(t, true), c.proxy_port) << c.url;
  }
  const HttpTarget with_user = ParseHttpTarget("http://u:p@h/", "/");
  EXPECT_EQ(with_user.user, "u");
  EXPECT_EQ(with_user.password, "p");
}

TEST(DocNameFromPath, Names) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "document.htm"},        {"", "document.htm"},
      {"/dir/", "document.htm"},    {"/a/b.cgi?x=1", "b.cgi"},
      {"/a/?x=/y", "document.htm"}, {"/update/Quorvel.exe", "Quorvel.exe"},
      {"?q", "document.htm"},       {"name", "name"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(DocNameFromPath(path), name) << path;
  EXPECT_EQ(DocNameFromPath("/" + std::string(300, 'n')), std::string(255, 'n'));
}

TEST(DocNameForContentType, HtmlGetsHtm) {
  struct Case {
    const char* name;
    const char* type;
    const char* result;
  };
  const Case cases[] = {
      {"page", "text/html", "page.htm"},
      {"setup.exe", "text/html", "setup.htm"},
      {"SETUP.EXE", "text/html", "SETUP.htm"},
      {"a.txt", "text/html", "a.txt"},
      {"page", "text/plain", "page"},
      {"setup.exe", "application/octet-stream", "setup.exe"},
      {"v1.2.exe", "text/html", "v1.2.htm"},
      {"document.htm", "text/html", "document.htm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DocNameForContentType(c.name, c.type), c.result) << c.name << " " << c.type;
  }
}

TEST(AbsoluteUrl, PortOnlyWhenNotDefault) {
  EXPECT_EQ(AbsoluteUrl({"http", "h", "", "/x", "", ""}), "http://h/x");
  EXPECT_EQ(AbsoluteUrl({"", "h", "80", "/x", "", ""}), "http://h/x");
  EXPECT_EQ(AbsoluteUrl({"http", "h", "21080", "/x", "", ""}), "http://h:21080/x");
  EXPECT_EQ(AbsoluteUrl({"https", "h", "443", "/", "", ""}), "https://h/");
}

TEST(RelocationTarget, Forms) {
  const HttpTarget current{"http", "old", "8080", "/dir/page.htm?a=/b/c", "u", "p"};
  struct Case {
    const char* location;
    const char* protocol;
    const char* host;
    const char* port;
    const char* path;
    const char* user;
  };
  const Case cases[] = {
      {"/new", "http", "old", "8080", "/new", ""},
      {"/new#frag", "http", "old", "8080", "/new", ""},
      {"other.htm", "http", "old", "8080", "/dir/other.htm", ""},
      {"?q=2", "http", "old", "8080", "/dir/?q=2", ""},
      {"http://new/x", "http", "new", "", "/x", ""},
      {"HTTP://New:81", "http", "New", "81", "/", ""},
      {"https://new/x", "https", "new", "", "/x", ""},
      {"http://v:w@new/x", "http", "new", "", "/x", "v"},
      {"http://v@new/x", "http", "new", "", "/x", ""},  // user without password: none
      {"//cdn.example.com/lib/x.js", "http", "cdn.example.com", "", "/lib/x.js", ""},
      {"//cdn:9000", "http", "cdn", "9000", "/", ""},
      {"ftp://f/x", "http", "old", "8080", "/dir/ftp://f/x", ""},  // not ours: relative
  };
  for (const Case& c : cases) {
    const HttpTarget t = RelocationTarget(current, c.location);
    EXPECT_EQ(t.protocol, c.protocol) << c.location;
    EXPECT_EQ(t.host, c.host) << c.location;
    EXPECT_EQ(t.port, c.port) << c.location;
    EXPECT_EQ(t.path, c.path) << c.location;
    EXPECT_EQ(t.user, c.user) << c.location;
  }
  // "//host" keeps the current scheme, whatever it is.
  const HttpTarget secure{"https", "a", "", "/", "", ""};
  EXPECT_EQ(RelocationTarget(secure, "//b/c").protocol, "https");
  // A relative value against a path without a folder.
  const HttpTarget bare{"http", "a", "", "x", "", ""};
  EXPECT_EQ(RelocationTarget(bare, "y").path, "/y");
}

}  // namespace
