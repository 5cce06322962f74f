// The chunk decoder over arbitrary bodies: fed whole and fed in pieces whose sizes come from
// the input, it must give the same data and state, and never more data than it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/http_chunk.h"

namespace {

struct Result {
  std::string data;
  HttpChunkDecoder::State state;
};

Result Decode(std::string_view body, std::size_t piece) {
  HttpChunkDecoder decoder;
  Result result;
  while (!body.empty()) {
    std::string_view rest = body.substr(0, piece);
    body.remove_prefix(rest.size());
    while (!rest.empty() && !decoder.Finished()) {
      std::string_view data;
      const std::size_t used = decoder.Decode(rest, data);
      if (used > rest.size() || data.size() > used) __builtin_trap();
      if (!data.empty() &&
          (data.data() < rest.data() || data.data() + data.size() > rest.data() + used))
        __builtin_trap();
      result.data += data;
      rest.remove_prefix(used);
      if (used == 0) break;
    }
  }
  result.state = decoder.state();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + bytes[0] % 16;
  const std::string_view body(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const Result whole = Decode(body, body.size() + 1);
  const Result pieces = Decode(body, piece);
  if (whole.data != pieces.data || whole.state != pieces.state) __builtin_trap();
  if (whole.data.size() > body.size()) __builtin_trap();
  return 0;
}
