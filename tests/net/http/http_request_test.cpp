#include "net/http/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BuildRequestHeader, EveryLineInItsPlace) {
  HttpRequestHeaderFields f;
  f.method = "POST";
  f.uri = "/cgi/x";
  f.version = "1.1";
  f.sender = "me@example";
  f.accept = "*/*";
  f.referer = "http://r/";
  f.connection = "Keep-alive";
  f.proxy_connection = "Keep-alive";
  f.accept_language = "ja";
  f.content_type = "application/x-www-form-urlencoded";
  f.agent = "A";
  f.host = "h";
  f.no_cache = true;
  f.content_length = 12;
  f.modified_since = "Sun, 01 Jan 2006 09:05:03";
  f.authorization = "Authorization: Basic eDp5";
  f.cookie = "c=1";
  f.range_begin = "10";
  const std::vector<std::string> expected = {
      "POST /cgi/x HTTP/1.1",
      "From: me@example",
      "Accept: */*",
      "Referer: http://r/",
      "Connection: Keep-alive",
      "Proxy-Connection: Keep-alive",
      "Accept-Language: ja",
      "Content-Type: application/x-www-form-urlencoded",
      "User-Agent: A",
      "Host: h",
      "Pragma: no-cache",
      "Content-Length: 12",
      "If-Modified-Since: Sun, 01 Jan 2006 09:05:03 GMT",
      "Authorization: Basic eDp5",
      "Cookie: c=1",
      "Range: bytes=10-",
  };
  EXPECT_EQ(BuildRequestHeader(f), expected);
}

TEST(BuildRequestHeader, GetLeavesOutBodyLinesAndEmptyValues) {
  HttpRequestHeaderFields f;
  f.method = "GET";
  f.uri = "/";
  f.version = "1.0";
  f.content_type = "text/plain";
  f.content_length = 5;
  f.host = "h";
  const std::vector<std::string> expected = {"GET / HTTP/1.0", "Host: h"};
  EXPECT_EQ(BuildRequestHeader(f), expected);
  f.method = "PUT";
  f.content_length = 0;
  const std::vector<std::string> put = {"PUT / HTTP/1.0", "Content-Type: text/plain", "Host: h",
                                        "Content-Length: 0"};
  EXPECT_EQ(BuildRequestHeader(f), put);
}

}  // namespace
