// The line splitter and editor over arbitrary received bytes: the first byte picks the
// terminator, whether editing is on and how large reads are; the second where the stream is
// cut into receives. Without editing, the lines taken out followed by what is left must give
// back the stream exactly, and every line must end with the terminator and hold no earlier one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/socket/line_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const char* const kEnds[] = {"\r\n", "\n", "\r\n\r\n", "ab", "a"};
  const std::string line_end = kEnds[data[0] % 5];
  const bool edit = (data[0] & 8) != 0;
  const std::size_t piece = (data[0] >> 4) + 1u;
  const std::size_t cut = data[1] % 32 + 1u;
  const std::string stream(reinterpret_cast<const char*>(data + 2), size - 2);

  LineBuffer buffer;
  std::string out;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t n = std::min(cut, stream.size() - at);
    const std::size_t held = buffer.Count();
    std::memcpy(buffer.Reserve(n + 3), stream.data() + at, n);
    buffer.Commit(n);
    at += n;
    if (edit) buffer.Edit(held, line_end);
    while (buffer.FindLine(line_end)) {
      std::string line;
      char chunk[16];
      while (buffer.LinePending()) line.append(chunk, buffer.ReadLine(chunk, piece));
      if (line.size() < line_end.size() ||
          line.compare(line.size() - line_end.size(), line_end.size(), line_end) != 0) {
        __builtin_trap();
      }
      if (line.find(line_end) != line.size() - line_end.size()) __builtin_trap();
      out += line;
    }
  }
  out += buffer.Text();
  if (!edit && out != stream) __builtin_trap();
  if (buffer.Consumed() + buffer.Count() != out.size()) __builtin_trap();
  return 0;
}
