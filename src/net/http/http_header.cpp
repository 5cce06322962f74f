/*
 * Implements the header reading declared in http_header.h as stateless functions over string
 * views. The client hands each received line to ParseFirstLine or SplitHeaderLine, then passes the
 * values it picks out to the narrower parsers. Letter case is folded through AsciiLower and
 * AsciiLowerCase, and a blank means only a space or a tab, so Trim leaves any other byte in place.
 */
#include "net/http/http_header.h"

#include "base/ascii_case.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

HttpFirstLine ParseFirstLine(std::string_view line) {
  HttpFirstLine first;
  // The "<HTML>" test comes before the version check, so a document sent without a header is
  // recognised whatever its letter case.
  if (StartsWithIgnoreCase(line, "<HTML>")) {
    first.kind = HttpFirstLineKind::kHtml;
    return first;
  }
  // On a line shorter than 8 characters substr gives the whole line, which matches neither
  // version, so such a line is kOther rather than kBadStatus.
  const std::string_view prefix = line.substr(0, 8);
  if (prefix != "HTTP/1.0" && prefix != "HTTP/1.1") return first;

  // A code that is not a number would leave the exchange without a status to decide on.
  if (line.size() < 12 || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) ||
      !IsDigit(line[11]) || (line.size() > 12 && line[12] != ' ')) {
    // For example "HTTP/1.1 2x0 OK", "HTTP/1.1 200OK" and "HTTP/1.1 20" all end here.
    first.kind = HttpFirstLineKind::kBadStatus;
    return first;
  }
  first.kind = HttpFirstLineKind::kStatus;
  first.version = std::string(line.substr(5, 3));
  first.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  // Index 12 is the blank after the code, so the reason starts at 13; "HTTP/1.0 200 " with nothing
  // after it leaves the reason empty.
  if (line.size() > 13) first.reason = std::string(line.substr(13));
  return first;
}

bool SplitHeaderLine(std::string_view line, std::string& name, std::string_view& value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = AsciiLowerCase(line.substr(0, colon));
  value = line.substr(colon + 1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  return true;
}

std::int64_t ParseContentLength(std::string_view value) {
  value = Trim(value);
  // At most 18 digits keep length * 10 + digit below the int64 limit of about 9.2e18, so the loop
  // cannot overflow; "+5", "-1" and "1 2" give -1.
  if (value.empty() || value.size() > 18) return -1;
  std::int64_t length = 0;
  for (char c : value) {
    if (!IsDigit(c)) return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

bool ParseContentRange(std::string_view value, std::string& begin, std::string& end) {
  // The unit must be exactly lower-case "bytes "; begin and end are not checked to be digits, so
  // "bytes 5-/100" gives "5" and "".
  if (value.substr(0, 6) != "bytes ") return false;
  const std::size_t dash = value.find('-', 6);
  if (dash == std::string_view::npos) return false;
  const std::size_t slash = value.find('/', dash + 1);
  if (slash == std::string_view::npos) return false;
  begin = std::string(value.substr(6, dash - 6));
  end = std::string(value.substr(dash + 1, slash - dash - 1));
  return true;
}

HttpConnectionDirective ParseConnectionValue(std::string_view value) {
  const std::string lower = AsciiLowerCase(Trim(value));
  if (lower == "close") return HttpConnectionDirective::kClose;
  if (lower == "keep-alive") return HttpConnectionDirective::kKeepAlive;
  return HttpConnectionDirective::kOther;
}

bool ResponseHasBody(int status, std::int64_t content_length, bool head_request) {
  // A known non-zero length always means a body, even for 204 or 304; those statuses mean no body
  // only when no length was given.
  if (head_request || content_length == 0) return false;
  if (content_length < 0 &&
      (status < 200 || status == 204 || status == 301 || status == 302 || status == 304)) {
    return false;
  }
  return true;
}

bool HasControlCharacter(std::string_view line) {
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes from 0x80 on above 0x20 instead of negative, so they count as
    // text; tab is the only control byte let through.
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
  }
  return false;
}

bool IsFollowedRelocation(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsChunkedCoding(std::string_view transfer_encoding) {
  // Chunked is always the last coding applied; codings are names, compared without case. A list
  // may hold empty items ("chunked, ").
  std::string_view rest = transfer_encoding;
  // Walks back over empty items: for "chunked, " the last item is empty, so the pass is repeated
  // on "chunked" and finds it; "," ends with an empty item and gives false.
  for (;;) {
    const std::size_t comma = rest.rfind(',');
    const std::string_view last =
        Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    if (!last.empty() || comma == std::string_view::npos) {
      return AsciiLowerCase(last) == "chunked";
    }
    rest = rest.substr(0, comma);
  }
}
