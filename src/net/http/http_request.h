// The request types of the HTTP client and the lines of a request header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum THttpRequest { httpNone = 0, rqGet = 1, rqPost = 2, rqPut = 3, rqHead = 4, rqClose = 5 };

// The method text of a request type ("GET", "POST", "PUT", "HEAD"; "" for the others).
const char* HttpMethod(THttpRequest request);

struct HttpRequestHeaderFields {
  std::string method;   // "GET", "POST", "PUT" or "HEAD"
  std::string uri;      // request-URI
  std::string version;  // "1.0" or "1.1"
  std::string sender, accept, referer, connection, proxy_connection, accept_language;
  std::string content_type;  // POST and PUT only
  std::string agent;
  std::string host;
  bool no_cache = false;
  std::int64_t content_length = -1;  // POST and PUT: the body's length (0 with NTLM negotiate)
  std::string modified_since;        // the date text, "" for none
  std::string authorization;         // one whole header line, "" for none
  std::string cookie;
  std::string range_begin, range_end;
};

// The header lines in their fixed order (request line first), each only when its value is set;
// without line ends and without the blank line that ends the header.
std::vector<std::string> BuildRequestHeader(const HttpRequestHeaderFields& fields);
