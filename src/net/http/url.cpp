/*
 * Splits URLs for the HTTP client, with no decoding. ParseURL saves the incoming Path as the base
 * and clears every output. It resolves "./" and "../" against that base through FolderOf and
 * ResolveParent. Otherwise it finds the scheme, cuts the path at the first "/" or "?" and passes
 * the authority to SplitAuthority. PosN is a separate 1-based substring search.
 */
#include "net/http/url.h"

namespace {

// Upper-case letters are left out because the scheme is lowered before it is checked.
bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool StartsWithLower(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() &&
         Lower(text.substr(0, lower_prefix.size())) == lower_prefix;
}

// The folder of a path: up to and including its last "/", or "/" when it has none.
std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string("/")
                                         : std::string(path.substr(0, slash + 1));
}

// Each pass drops the trailing "/" and takes the folder of what is left. At "/" that gives "",
// whose folder is "/" again, so the climb stops at the root. Example: base "/a/b/c.htm" with
// "../../x" goes "/a/b/", then "/a/", then "/", giving "/x".
std::string ResolveParent(std::string_view base, std::string_view url) {
  std::string folder = FolderOf(base);
  std::string_view rest = url.substr(3);
  for (;;) {
    folder.pop_back();  // the folder always ends with "/"
    folder = FolderOf(folder);
    if (rest.substr(0, 3) != "../") break;
    rest.remove_prefix(3);
  }
  return folder + std::string(rest);
}

void SplitAuthority(std::string_view authority, std::string& User, std::string& Pass,
                    std::string& Host, std::string& Port) {
  const std::size_t at = authority.rfind('@');
  const std::size_t colon = authority.rfind(':');
  const std::size_t host_start = at == std::string_view::npos ? 0 : at + 1;
  // Example: "u:p@h:8080" gives user "u", pass "p", host "h" and port "8080"; in "u:p@h" the only
  // ":" lies before "@", so there is no port.
  if (colon != std::string_view::npos && (at == std::string_view::npos || colon > at)) {
    Port = authority.substr(colon + 1);
    Host = authority.substr(host_start, colon - host_start);
  } else {
    Host = authority.substr(host_start);
  }
  if (at == std::string_view::npos) return;
  const std::string_view user_info = authority.substr(0, at);
  const std::size_t user_end = user_info.find(':');
  User = user_info.substr(0, user_end);
  if (user_end != std::string_view::npos) Pass = user_info.substr(user_end + 1);
}

}  // namespace

void ParseURL(std::string_view url, std::string& Proto, std::string& User, std::string& Pass,
              std::string& Host, std::string& Port, std::string& Path) {
  // Copied before the outputs are cleared, because Path itself carries the base.
  const std::string base = Path;
  Proto.clear();
  User.clear();
  Pass.clear();
  Host.clear();
  Port.clear();
  Path.clear();
  if (url.empty()) return;

  if (url.substr(0, 2) == "./") {
    Path = FolderOf(base) + std::string(url.substr(2));
    return;
  }
  if (url.substr(0, 3) == "../") {
    Path = ResolveParent(base, url);
    return;
  }

  // `rest` becomes what follows the scheme: authority, then path.
  std::string_view rest = url;
  bool has_scheme = false;
  if (const std::size_t separator = url.find("://"); separator != std::string_view::npos) {
    const std::string scheme = Lower(url.substr(0, separator));
    has_scheme = true;
    // Any character outside the set, such as a space, clears has_scheme, and the URL is then
    // handled as though it held no "://".
    for (const char c : scheme) has_scheme = has_scheme && IsSchemeChar(c);
    if (has_scheme) {
      Proto = scheme;
      rest = url.substr(separator + 3);
    } else {
      Proto = "http";
    }
  }
  if (!has_scheme) {
    if (url[0] == '/') {
      Proto = "http";
      if (url.size() < 2 || url[1] != '/') {
        Path = url;
        return;
      }
      rest = url.substr(2);  // a network-path reference: the host follows the two slashes
    } else if (StartsWithLower(url, "http:")) {
      Proto = "http";
      // Example: "http:/dir/x" gives Path "/dir/x" and no host.
      if (url.size() > 6 && url[6] != '/') {
        Path = url.substr(5);
        return;
      }
      rest = url.size() > 6 ? url.substr(6) : std::string_view();
    } else if (StartsWithLower(url, "mailto:")) {
      Proto = "mailto";
      rest = url.substr(7);
    }
  }

  const std::size_t path_start = rest.find_first_of("/?");
  if (path_start != std::string_view::npos) Path = rest.substr(path_start);
  SplitAuthority(rest.substr(0, path_start), User, Pass, Host, Port);
}

int PosN(std::string_view sub, std::string_view s, int count) {
  if (sub.empty()) return 0;
  if (count == -1) {
    const std::size_t pos = s.rfind(sub);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
  }
  if (count <= 0) return 0;
  std::size_t from = 0;
  std::size_t pos = std::string_view::npos;
  // Example: "ab" in "xabab" with count 2 finds index 1, then index 3, and returns 4; "aa" in
  // "aaa" with count 2 returns 0.
  for (int i = 0; i < count; ++i) {
    pos = s.find(sub, from);
    if (pos == std::string_view::npos) return 0;
    from = pos + sub.size();
  }
  return static_cast<int>(pos) + 1;
}
