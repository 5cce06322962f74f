/*
 * Works out where an HTTP request goes and what follows from its URL, building on ParseURL.
 * ParseHttpTarget turns a URL into an HttpTarget; RequestUri, ServerPort and AbsoluteUrl render a
 * target for the request line, the connection and display; the DocName functions propose a file
 * name. RelocationTarget derives the next target from the current one, using ParseHttpTarget for
 * absolute values and RelativeBase for relative ones.
 */
#include "net/http/http_target.h"

#include "base/ascii_case.h"
#include "net/http/http_header.h"
#include "net/http/url.h"

namespace {

constexpr std::size_t kMaxDocName = 255;

std::string_view DropFragment(std::string_view text) { return text.substr(0, text.find('#')); }

// The current path's folder for a relative value: up to and including the last "/" or ":"
// that comes before any "?".
std::string_view RelativeBase(std::string_view path) {
  // Only the part before "?" is searched, so a "/" in the query is ignored, and the cut index is
  // the same in `path`. Example: "/a/b?x=/y" gives "/a/".
  const std::string_view before_query = path.substr(0, path.find('?'));
  const std::size_t cut = before_query.find_last_of("/:");
  return cut == std::string_view::npos ? std::string_view("/") : path.substr(0, cut + 1);
}

}  // namespace

HttpTarget ParseHttpTarget(std::string_view url, std::string_view previous_path) {
  HttpTarget target;
  // ParseURL reads Path on entry as the base of "./" and "../" URLs, so the previous path must be
  // placed there first.
  target.path = std::string(previous_path);
  ParseURL(url, target.protocol, target.user, target.password, target.host, target.port,
           target.path);
  if (target.path.empty()) target.path = "/";
  return target;
}

std::string RequestUri(const HttpTarget& target, bool via_proxy) {
  if (!via_proxy) return target.path;
  std::string uri = target.protocol.empty() ? "http" : target.protocol;
  uri += "://" + target.host;
  if (!target.port.empty()) uri += ":" + target.port;
  return uri + target.path;
}

std::string ServerPort(const HttpTarget& target, bool via_proxy) {
  if (!target.port.empty()) return target.port;
  (void)via_proxy;
  return target.protocol == "https" ? "443" : "80";
}

std::string AbsoluteUrl(const HttpTarget& target) {
  const std::string scheme = target.protocol.empty() ? "http" : target.protocol;
  std::string url = scheme + "://" + target.host;
  const bool default_port = target.port.empty() || (scheme == "http" && target.port == "80") ||
                            (scheme == "https" && target.port == "443");
  if (!default_port) url += ":" + target.port;
  return url + target.path;
}

std::string DocNameFromPath(std::string_view path) {
  // Example: "/dir/file.zip?x=1" gives "file.zip"; "/dir/" and "" give "document.htm".
  path = path.substr(0, path.find('?'));
  if (path.empty() || path.back() == '/') return "document.htm";
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, kMaxDocName));
}

std::string DocNameForContentType(std::string_view doc_name, std::string_view content_type) {
  if (content_type != "text/html") return std::string(doc_name);
  const std::size_t dot = doc_name.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : doc_name.substr(dot);
  // A name ending in "." has the extension "." and is kept as it is; "setup.EXE" becomes
  // "setup.htm" and "page" becomes "page.htm".
  if (!extension.empty() && AsciiLowerCase(extension) != ".exe") return std::string(doc_name);
  if (dot == std::string_view::npos) return std::string(doc_name) + ".htm";
  return std::string(doc_name.substr(0, dot + 1)) + "htm";
}

HttpTarget RelocationTarget(const HttpTarget& current, std::string_view location) {
  location = DropFragment(location);
  HttpTarget next = current;
  next.user.clear();  // credentials come only with the value itself
  next.password.clear();
  if (location.substr(0, 2) == "//" || StartsWithIgnoreCase(location, "http://") ||
      StartsWithIgnoreCase(location, "https://")) {
    // The base is "/" because absolute forms carry their own path.
    HttpTarget parsed = ParseHttpTarget(location, "/");
    next.host = parsed.host;
    next.port = parsed.port;
    next.path = parsed.path;
    // ParseURL reports "http" for a "//host" value, so the current scheme is kept instead.
    if (location.substr(0, 2) != "//") next.protocol = parsed.protocol;
    if (!parsed.user.empty() && !parsed.password.empty()) {
      next.user = parsed.user;
      next.password = parsed.password;
    }
    return next;
  }
  if (!location.empty() && location.front() == '/') {
    next.path = std::string(location);
    return next;
  }
  // An empty value also lands here and yields the current folder. Example: the current path
  // "/a/b.html" and the value "c.html" give "/a/c.html".
  next.path = std::string(RelativeBase(current.path)) + std::string(location);
  return next;
}
