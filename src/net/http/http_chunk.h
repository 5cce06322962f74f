// Decoder of "chunked" transfer coding, fed with whatever piece of the body arrived. It keeps
// its state between pieces and hands back the data bytes of the chunks in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class HttpChunkDecoder {
 public:
  enum class State { kSize, kSkipToLineEnd, kData, kSkipAfterData, kDone, kError };

  // Chunk sizes above this are refused (kError): no real answer comes near it, and the sum
  // must not overflow.
  static constexpr std::uint64_t kMaxChunkSize = std::uint64_t{1} << 48;

  // Takes bytes from the front of `in` until either some chunk data is found or `in` is used
  // up. Returns how many bytes of `in` were consumed; `data` is set to the chunk data among them
  // (a view into `in`, empty when there is none). Call again with the rest of `in` until it is
  // used up. In kDone and kError nothing more is consumed.
  //
  // Size line: hexadecimal digits in either case; the first other byte starts the skip to the
  // end of the line (extensions are skipped this way). After the data of each chunk the rest of
  // the line is skipped; after the zero-size chunk that is the one line that ends the body.
  std::size_t Decode(std::string_view in, std::string_view& data);

  State state() const { return state_; }
  bool Finished() const { return state_ == State::kDone || state_ == State::kError; }
  void Reset() { *this = HttpChunkDecoder(); }

 private:
  State state_ = State::kSize;
  std::uint64_t size_ = 0;   // size of the current chunk
  std::uint64_t taken_ = 0;  // data bytes of it already handed back
};
