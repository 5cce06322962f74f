// Reading an HTTP response header one line at a time: the status line, header fields and the
// values the client acts on. Pure functions over bytes; the client keeps the state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a response's first line is.
enum class HttpFirstLineKind {
  kStatus,     // "HTTP/1.0 " or "HTTP/1.1 " with a three-digit code
  kHtml,       // a document sent without any header: the line starts with "<HTML>"
  kOther,      // neither: kept in the header, the caller is told (OnDataPush2)
  kBadStatus,  // "HTTP/1.x" whose code is not three digits: the answer cannot be read
};

struct HttpFirstLine {
  HttpFirstLineKind kind = HttpFirstLineKind::kOther;
  std::string version;  // "1.0" or "1.1" (kStatus only)
  int status = 0;       // 100-999 (kStatus only)
  std::string reason;   // the text from the 14th character on, "" when the line is shorter
};

// "HTTP/1.0 200 OK" gives kStatus, "1.0", 200, "OK". The version must be exactly "HTTP/1.0" or
// "HTTP/1.1" and the code the three digits after the blank that follows it, ending the line or
// followed by a blank (anything else there is kBadStatus). The "<HTML>" test ignores letter
// case. The client takes only kStatus: an answer of any other kind cannot be trusted to say
// where it ends.
HttpFirstLine ParseFirstLine(std::string_view line);

// A header line "Name: value". The name is the text before the first ":" in lower case; the
// value starts after the ":" and any blanks and tabs. False (outputs unchanged) for a line
// without ":".
bool SplitHeaderLine(std::string_view line, std::string& name, std::string_view& value);

// The value of Content-Length: a decimal number of at most 18 digits after trimming blanks,
// -1 for anything else (empty, sign, other characters, too large).
std::int64_t ParseContentLength(std::string_view value);

// "bytes 100-199/1000" gives "100" and "199". False (outputs unchanged) unless the value starts
// with "bytes ", holds a "-" after that and a "/" after the "-".
bool ParseContentRange(std::string_view value, std::string& begin, std::string& end);

enum class HttpConnectionDirective { kClose, kKeepAlive, kOther };

// The value of Connection or Proxy-Connection, trimmed, compared without letter case.
HttpConnectionDirective ParseConnectionValue(std::string_view value);

// Whether a body follows a response header: not for HEAD, not for a length of 0, and not
// without a length for a status below 200 or one of 204, 301, 302 and 304.
bool ResponseHasBody(int status, std::int64_t content_length, bool head_request);

// Limits of an answer's header (interim answers included): past them the answer is refused.
constexpr int kMaxHeaderLines = 100;
constexpr std::size_t kMaxHeaderBytes = 65536;

// True when a received header line holds a control character (below 0x20 but tab, or 0x7F):
// a bare CR or a NUL in a value would otherwise travel on into a request line or a header
// of ours (a Location, a Content-Range). Bytes from 0x80 on are text.
bool HasControlCharacter(std::string_view line);

// The statuses whose Location is followed: 301, 302, 303, 307 and 308.
bool IsFollowedRelocation(int status);

// Whether a Transfer-Encoding value asks for chunk decoding: its last coding is "chunked", in
// any letter case ("gzip, Chunked": the body is dechunked and stays gzip). The body of such an
// answer ends with its last chunk, whatever a Content-Length says.
bool IsChunkedCoding(std::string_view transfer_encoding);

// True when `text` starts with `prefix`, letter case ignored for A-Z.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
