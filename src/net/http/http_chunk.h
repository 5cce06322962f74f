// Decoder of "chunked" transfer coding, fed with whatever piece of the body arrived. It keeps
// its state between pieces and hands back the data bytes of the chunks in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class HttpChunkDecoder {
 public:
  enum class State {
    kSize,       // hexadecimal digits of a chunk size
    kExtension,  // after the digits: an extension, up to the line end
    kData,       // the chunk's data
    kDataEnd,    // the CR LF (or bare LF) that follows the data
    kDataEndLf,  // the LF after that CR
    kTrailer,    // after the zero-size chunk: trailer lines up to an empty one
    kDone,       // the body ended
    kError,      // the framing is broken: the body cannot be told from what follows
  };

  // Chunk sizes above this are refused: no real answer comes near it, and the sum must not
  // overflow.
  static constexpr std::uint64_t kMaxChunkSize = std::uint64_t{1} << 48;
  // Bytes of a size line's extension, and of the whole trailer, before the body is refused.
  static constexpr std::size_t kMaxExtension = 4096;
  static constexpr std::size_t kMaxTrailer = 65536;

  // Takes bytes from the front of `in` until either some chunk data is found or `in` is used
  // up. Returns how many bytes of `in` were consumed; `data` is set to the chunk data among them
  // (a view into `in`, empty when there is none). Call again with the rest of `in` until it is
  // used up. In kDone and kError nothing more is consumed.
  //
  // A size line is one or more hexadecimal digits (either case), then optionally an extension
  // starting with ";", blank or tab, then CR LF or LF. The data must be followed by CR LF or
  // LF. After the zero-size chunk, trailer lines are skipped up to an empty line. Anything
  // else (no digits, a sign, a size past kMaxChunkSize, other bytes after the data, an
  // extension or trailer past its limit) gives kError.
  std::size_t Decode(std::string_view in, std::string_view& data);

  State state() const { return state_; }
  bool Finished() const { return state_ == State::kDone || state_ == State::kError; }
  void Reset() { *this = HttpChunkDecoder(); }

 private:
  std::size_t Fail(std::size_t pos) {
    state_ = State::kError;
    return pos;
  }

  State state_ = State::kSize;
  std::uint64_t size_ = 0;   // size of the current chunk
  std::uint64_t taken_ = 0;  // data bytes of it already handed back
  std::size_t digits_ = 0;   // digits of the size line so far
  std::size_t skipped_ = 0;  // extension or trailer bytes so far
  std::size_t line_ = 0;     // bytes of the current trailer line before its line end
};
