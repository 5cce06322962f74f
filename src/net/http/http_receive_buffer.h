// The client's fixed receive buffer: bytes from the socket are appended behind what is held,
// whole lines are taken from the front, body bytes are handed on from it in place. It never
// grows: a header line longer than the buffer is cut short and keeps its line end.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

class HttpReceiveBuffer {
 public:
  static constexpr std::size_t kCapacity = 8190;  // plus one byte for a terminating zero
  static constexpr std::size_t kOverflowProbe = 25;

  // Where the next receive may write (moving what is held to the front first), and how much:
  // kCapacity minus what is held, 0 when the buffer is full.
  char* FreeSpace() {
    Compact();
    return data_ + held_;
  }
  std::size_t FreeCount() const { return kCapacity - (held_ - start_); }
  // Counts `count` bytes written at FreeSpace() as held (at most FreeCount()).
  void Commit(std::size_t count);

  // For a full buffer: `probe` holds up to kOverflowProbe bytes received past it. Without a line
  // feed they are dropped; otherwise the bytes from the line feed on replace the last bytes
  // held, so the over-long line ends there. Returns whether anything was taken.
  bool TakeOverflow(std::string_view probe);

  // The first complete line (without its LF, and without a CR right before it), removed from
  // the buffer. The view stays valid until the next call that changes the buffer.
  std::optional<std::string_view> TakeLine();
  // The line end of the line TakeLine returned last: "\r\n" or "\n".
  const char* LastLineEnd() const { return last_line_cr_ ? "\r\n" : "\n"; }

  std::string_view Held() const { return {data_ + start_, held_ - start_}; }
  // Drops `count` bytes from the front (at most what is held).
  void Consume(std::size_t count);
  void Clear() { start_ = held_ = 0; }
  bool Full() const { return held_ - start_ == kCapacity; }

 private:
  void Compact();

  char data_[kCapacity + 1] = {};
  std::size_t start_ = 0;  // bytes before start_ were taken already
  std::size_t held_ = 0;   // end of the held bytes
  bool last_line_cr_ = false;
};
