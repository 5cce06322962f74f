/*
 * Computes an MD4 digest incrementally. Md4Init loads the initial state, and Md4Update gathers
 * bytes into 64-byte blocks and compresses each full one. Md4Final pads the data, appends the bit
 * length, compresses the last block or blocks and wipes the context; Md4Digest runs all three in
 * turn. The initialized flag enforces that order: Md4Update or Md4Final before Md4Init, or after
 * Md4Final, throws MD4Exception.
 */
#include "net/ntlm/md4.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kRound2 = 0x5A827999;
constexpr std::uint32_t kRound3 = 0x6ED9EBA1;

std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) | (x & z) | (y & z);
}
std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

void Compress(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    // Words are read little-endian. The cast on the top byte keeps the shift by 24 unsigned rather
    // than in promoted int.
    x[i] = block[4 * i] | block[4 * i + 1] << 8 | block[4 * i + 2] << 16 |
           static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Each round walks the four words in the same rotation; only the word order, the shifts and
  // the function change between rounds.
  static constexpr int kShift1[4] = {3, 7, 11, 19};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t t = a + F(b, c, d) + x[i];
    // Rotating the roles of a, b, c and d each step replaces naming the target word per step;
    // after 16 steps every word is back in its place.
    a = d, d = c, c = b, b = std::rotl(t, kShift1[i % 4]);
  }
  static constexpr int kShift2[4] = {3, 5, 9, 13};
  for (int i = 0; i < 16; ++i) {
    const int k = (i % 4) * 4 + i / 4;  // 0 4 8 12 1 5 9 13 ...
    const std::uint32_t t = a + G(b, c, d) + x[k] + kRound2;
    a = d, d = c, c = b, b = std::rotl(t, kShift2[i % 4]);
  }
  static constexpr int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  static constexpr int kShift3[4] = {3, 9, 11, 15};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t t = a + H(b, c, d) + x[kOrder3[i]] + kRound3;
    a = d, d = c, c = b, b = std::rotl(t, kShift3[i % 4]);
  }

  // Adds this block's result onto the chaining state, so each block depends on all the blocks
  // before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void RequireInitialized(const Md4Context& context) {
  if (!context.initialized) throw MD4Exception("MD4 not initialized");
}

}  // namespace

void Md4Init(Md4Context& context) {
  context = Md4Context{};
  context.state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  context.initialized = true;
}

void Md4Update(Md4Context& context, std::string_view data) {
  RequireInitialized(context);
  // Counted up front, so the length written by Md4Final covers all data, including any partial
  // block still buffered.
  context.bit_count += static_cast<std::uint64_t>(data.size()) * 8;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  std::size_t left = data.size();
  while (left > 0) {
    const std::size_t take = std::min<std::size_t>(left, 64 - context.buffered);
    std::memcpy(context.buffer.data() + context.buffered, bytes, take);
    context.buffered += static_cast<std::uint32_t>(take);
    bytes += take;
    left -= take;
    if (context.buffered == 64) {
      Compress(context.state, context.buffer.data());
      context.buffered = 0;
    }
  }
}

Md4Hash Md4Final(Md4Context& context) {
  RequireInitialized(context);
  std::array<std::uint8_t, 64>& buffer = context.buffer;
  buffer[context.buffered++] = 0x80;
  // Past 56 bytes there is no room for the 8-byte length, so this block is closed and a zeroed one
  // carries the length. Example: 55 buffered bytes plus 0x80 fit in one block, while 56 need two.
  if (context.buffered > 56) {
    std::memset(buffer.data() + context.buffered, 0, 64 - context.buffered);
    Compress(context.state, buffer.data());
    context.buffered = 0;
  }
  std::memset(buffer.data() + context.buffered, 0, 56 - context.buffered);
  // The bit count goes in little-endian at bytes 56 to 63.
  for (int i = 0; i < 8; ++i)
    buffer[56 + i] = static_cast<std::uint8_t>(context.bit_count >> (8 * i));
  Compress(context.state, buffer.data());

  Md4Hash digest;
  for (int i = 0; i < 16; ++i) {
    // Each state word is emitted low byte first.
    digest[i] = static_cast<std::uint8_t>(context.state[i / 4] >> (8 * (i % 4)));
  }
  context = Md4Context{};  // leaves no trace of the password-derived state behind
  return digest;
}

Md4Hash Md4Digest(std::string_view data) {
  Md4Context context;
  Md4Init(context);
  Md4Update(context, data);
  return Md4Final(context);
}
