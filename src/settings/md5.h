// ZMd5: the MD5 message digest (RFC 1321) of a byte string or of a file, and its print as
// 32 lower-case hex digits. Used for the protected INI values and for checking downloads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The digest in RFC 1321's byte order: state words A, B, C, D, each low byte first.
using TMd5Digest = std::array<std::uint8_t, 16>;

// Incremental MD5 for input that arrives in pieces; Finish() may be called once.
class Md5Context {
 public:
  Md5Context();
  void Update(const void* data, std::size_t size);
  TMd5Digest Finish();

 private:
  void Blocks(const unsigned char* data, std::size_t count);

  std::uint32_t state_[4];
  std::uint64_t total_bytes_ = 0;
  unsigned char pending_[64];
  std::size_t pending_size_ = 0;
};

// The digest of exactly the string's bytes (no terminator); "" gives the digest of empty input.
TMd5Digest Md5OfString(std::string_view bytes);

// The digest of the whole file, read through a read-only mapping while others may go on
// reading and writing it. A file that is missing, cannot be opened or cannot be mapped (an
// empty file cannot be) gives the digest of empty input; nothing is reported. Every handle
// is closed before returning. Windows only: defined in the platform layer.
TMd5Digest Md5OfFile(const std::string& path);

// 32 characters, two lower-case hex digits per byte, high half first.
std::string Md5ToHex(const TMd5Digest& digest);
