// MD4 message digest (RFC 1320). Used only for the NT response of NTLM; not a secure hash.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/error.h"

// Raised with "MD4 not initialized" when data is added to, or the digest taken from, a context
// that Md4Init has not prepared (including one already finished by Md4Final).
class MD4Exception : public QuorvelError {
 public:
  using QuorvelError::QuorvelError;
};

using Md4Hash = std::array<std::uint8_t, 16>;

struct Md4Context {
  bool initialized = false;
  std::uint64_t bit_count = 0;  // message length so far, modulo 2^64
  std::uint32_t buffered = 0;   // bytes waiting in `buffer`, 0-63
  std::array<std::uint32_t, 4> state{};
  std::array<std::uint8_t, 64> buffer{};
};

// Clears the context and loads the initial state.
void Md4Init(Md4Context& context);

// Adds `data`. Raises MD4Exception on an uninitialised context, even for empty data.
void Md4Update(Md4Context& context, std::string_view data);

// Pads, gives the 16-byte digest and clears the context: Md4Init is needed before reuse.
// Raises MD4Exception on an uninitialised context.
Md4Hash Md4Final(Md4Context& context);

// The digest of one byte string.
Md4Hash Md4Digest(std::string_view data);
