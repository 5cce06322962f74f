/*
 * Maps a THttpRequest to its method name and builds the request's header lines from
 * HttpRequestHeaderFields, with the request line first. A field left empty adds no line, so the
 * caller decides which optional headers appear by what it fills in.
 */
#include "net/http/http_request.h"

const char* HttpMethod(THttpRequest request) {
  switch (request) {
    case rqGet:
      return "GET";
    case rqPost:
      return "POST";
    case rqPut:
      return "PUT";
    case rqHead:
      return "HEAD";
    // Any other request type, rqClose included, gives an empty method.
    default:
      return "";
  }
}

std::vector<std::string> BuildRequestHeader(const HttpRequestHeaderFields& f) {
  std::vector<std::string> lines;
  const auto add = [&lines](const char* name, const std::string& value) {
    if (!value.empty()) lines.push_back(name + value);
  };
  // Content-Type and Content-Length go only with POST and PUT, and a negative content_length
  // leaves the length out.
  const bool has_body = f.method == "POST" || f.method == "PUT";
  lines.push_back(f.method + " " + f.uri + " HTTP/" + f.version);
  add("From: ", f.sender);
  add("Accept: ", f.accept);
  add("Referer: ", f.referer);
  add("Connection: ", f.connection);
  add("Proxy-Connection: ", f.proxy_connection);
  add("Accept-Language: ", f.accept_language);
  if (has_body) add("Content-Type: ", f.content_type);
  add("User-Agent: ", f.agent);
  // Host is always added, even when empty.
  lines.push_back("Host: " + f.host);
  if (f.no_cache) lines.push_back("Pragma: no-cache");
  if (has_body && f.content_length >= 0) {
    lines.push_back("Content-Length: " + std::to_string(f.content_length));
  }
  // The date text is expected without a zone, as RFC1123Date gives it, hence the appended " GMT".
  if (!f.modified_since.empty()) lines.push_back("If-Modified-Since: " + f.modified_since + " GMT");
  // authorization is a whole header line, its name included.
  if (!f.authorization.empty()) lines.push_back(f.authorization);
  add("Cookie: ", f.cookie);
  if (!f.range_begin.empty() || !f.range_end.empty()) {
    lines.push_back("Range: bytes=" + f.range_begin + "-" + f.range_end);
  }
  return lines;
}
