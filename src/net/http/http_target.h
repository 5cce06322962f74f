// Where a request goes: the document's server and path from the URL, the host and port the
// connection is made to (the server or the HTTP proxy), the request-URI of the request line,
// the proposed file name, and the new target of a relocation.
#pragma once

#include <string>
#include <string_view>

struct HttpTarget {
  std::string protocol;        // scheme from the URL in lower case, "" when it names none
  std::string host;            // the server named by the URL (the Host header)
  std::string port;            // the server's port as the URL gave it, "" for the default
  std::string path;            // from the first "/" or "?" on, query included; never empty
  std::string user, password;  // from the URL's user information, "" when absent
};

// The URL's parts. `previous_path` is the base of "./" and "../" URLs (which keep no host:
// the caller carries the previous host over). An empty path becomes "/".
HttpTarget ParseHttpTarget(std::string_view url, std::string_view previous_path);

// The request-URI: the path alone for a direct connection; through a proxy the absolute URL
// (scheme "http" when the URL named none, the port only when the URL gave one).
std::string RequestUri(const HttpTarget& target, bool via_proxy);

// The port the server listens on: the URL's, else "443" for https, else "80" (directly or
// through a proxy alike).
std::string ServerPort(const HttpTarget& target, bool via_proxy);

// The absolute URL of a target: scheme ("http" when none) + "://" + host, ":" + port when the
// URL gave a port other than the scheme's default, then the path.
std::string AbsoluteUrl(const HttpTarget& target);

// The file name proposed for a document: the path up to any "?", the part after its last "/"
// cut to 255 bytes; "document.htm" when that is empty.
std::string DocNameFromPath(std::string_view path);

// For an HTML answer ("text/html") a name whose extension is empty or ".exe" (any case) gets
// the extension "htm" (the text after the last "." replaced, or ".htm" appended).
std::string DocNameForContentType(std::string_view doc_name, std::string_view content_type);

// The target of a "Location" value relative to the current one. A "#" fragment is dropped.
// - "/path": same server, new path.
// - "//host[:port]/path": same scheme, new server (port as given, path "/" when empty).
// - "http://..." or "https://..." (any case): a new target.
// The result's user and password are those of the value when it holds both, otherwise empty:
// the current target's credentials never travel with a relocation.
// - anything else is relative: the current path up to its last "/" or ":" before any "?",
//   followed by the value.
HttpTarget RelocationTarget(const HttpTarget& current, std::string_view location);

// Relocations followed for one request before the client stops and ends with the 3xx answer.
constexpr int kMaxRelocations = 20;
