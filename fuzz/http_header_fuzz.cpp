// Response header reading over arbitrary bytes: the receive buffer cuts them into lines (with
// the over-long-line rule), and every line goes through the first-line and field parsers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "net/http/http_header.h"
#include "net/http/http_receive_buffer.h"
#include "net/http/http_target.h"

namespace {

// Every line, whether status line or field, goes through all the parsers; a status line must carry
// a status from 0 to 999 and a three-character version.
void CheckLine(std::string_view line) {
  const HttpFirstLine first = ParseFirstLine(line);
  if (first.kind == HttpFirstLineKind::kStatus &&
      (first.status < 0 || first.status > 999 || first.version.size() != 3))
    __builtin_trap();
  std::string name;
  std::string_view value;
  if (SplitHeaderLine(line, name, value)) {
    // A split field must leave something of the line beyond its name.
    if (name.size() >= line.size()) __builtin_trap();
    if (ParseContentLength(value) < -1) __builtin_trap();
    std::string begin, end;
    // Content-Range and Connection parsing only have to run without a sanitizer report; their
    // results are not checked.
    ParseContentRange(value, begin, end);
    ParseConnectionValue(value);
    const HttpTarget current{"http", "h", "", "/a/b?c", "", ""};
    // Only an absolute or "//" value may name another server.
    const bool absolute = value.substr(0, 2) == "//" || StartsWithIgnoreCase(value, "http://") ||
                          StartsWithIgnoreCase(value, "https://");
    // A relative value resolved against a target on host "h" must stay on that host.
    if (!absolute && RelocationTarget(current, value).host != "h") __builtin_trap();
    if (DocNameFromPath(value).size() > 255) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the copy size: 0 gives 1 byte per copy, 255 gives 16321.
  const std::size_t piece = 1 + bytes[0] * 64;  // up to past the buffer's capacity
  std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  HttpReceiveBuffer buffer;
  while (!input.empty()) {
    // A full buffer takes the next kOverflowProbe bytes through its over-long-line rule; min keeps
    // the cut within a shorter tail.
    if (buffer.Full()) {
      buffer.TakeOverflow(input.substr(0, HttpReceiveBuffer::kOverflowProbe));
      input.remove_prefix(std::min(input.size(), HttpReceiveBuffer::kOverflowProbe));
    } else {
      char* space = buffer.FreeSpace();
      const std::size_t count = std::min({input.size(), piece, buffer.FreeCount()});
      std::memcpy(space, input.data(), count);
      buffer.Commit(count);
      input.remove_prefix(count);
    }
    // After each feed every complete line is drained, and none may exceed the capacity or keep a
    // line feed.
    while (auto line = buffer.TakeLine()) {
      if (line->size() > HttpReceiveBuffer::kCapacity || line->find('\n') != std::string_view::npos)
        __builtin_trap();
      CheckLine(*line);
    }
    if (buffer.Held().size() > HttpReceiveBuffer::kCapacity) __builtin_trap();
  }
  return 0;
}
