/*
 * Computes MD5 digests incrementally: Update keeps a partial block in pending_ and feeds every
 * complete 64-byte block to Blocks, which runs four rounds of sixteen steps on the four state
 * words. Finish adds the padding and the bit length through Update itself, so the last block is
 * hashed by the same path, then writes the state out low byte first. total_bytes_ counts every
 * byte given and is read by Finish, which also moves the state on, so a context gives one digest.
 * Md5OfString makes one pass over a string and Md5ToHex spells a digest in lower-case hex.
 */
#include "settings/md5.h"

#include <algorithm>
#include <cstring>

namespace {

// Assembled byte by byte so the code is independent of the host's byte order; compilers turn
// this into one load on little-endian machines.
inline std::uint32_t LoadLittle32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Valid for n from 1 to 31; every shift used below lies between 4 and 23, so a shift by 32 never
// occurs.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of each round. F is written as a selection in three operations; G's two halves
// never share a set bit, so it is a sum, which lets the compiler add each half to `a` on its
// own instead of waiting for both (measurably faster than the selection form).
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);           \
  a = RotateLeft(a, s) + (b)

// F takes y's bit where x has a 1 and z's where x has a 0: with x all ones it is z^(y^z) = y, with
// x zero it is z.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// G takes x's bit where z has a 1 and y's where z has a 0; the two halves never share a bit, so +
// equals |.
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
// H is the bitwise parity of the three words.
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

}  // namespace

// The standard starting words for a, b, c and d.
Md5Context::Md5Context() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

void Md5Context::Blocks(const unsigned char* data, std::size_t count) {
  // The state stays in locals across all blocks and is written back once at the end.
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count > 0; --count, data += 64) {
    std::uint32_t x[16];
    // Each block is read as sixteen little-endian words whatever the host's order.
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle32(data + 4 * i);
    // Kept so each block's result is added to the state it started from.
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round one takes the words in order 0 to 15; each step shifts the roles of a, b, c and d one
    // place, which is why the arguments move from line to line.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070dbu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0fafu, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62au, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501u, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7afu, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7beu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438eu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821u, 22);

    // Round two takes word (1 + 5i) mod 16 at step i: 1, 6, 11, 0, 5, and so on.
    MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105du, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14edu, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

    // Round three takes word (5 + 3i) mod 16: 5, 8, 11, 14, 1, and so on.
    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380cu, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fau, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665u, 23);

    // Round four takes word 7i mod 16: 0, 7, 14, 5, and so on.
    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47du, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391u, 21);

    // Additions wrap modulo 2^32 as unsigned arithmetic does.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state_[0] = a;
  state_[1] = b;
  state_[2] = c;
  state_[3] = d;
}

void Md5Context::Update(const void* data, std::size_t size) {
  if (size == 0) return;  // `data` may then be null, which memcpy must not see
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Counted before any buffering, so every byte given is in the length Finish writes.
  total_bytes_ += size;
  if (pending_size_ > 0) {
    // Tops up a partial block first. Example: 10 pending and 100 given take 54, hash that block,
    // and leave 46, which is less than a block, so all 46 become pending.
    const std::size_t take = std::min(size, sizeof pending_ - pending_size_);
    std::memcpy(pending_ + pending_size_, bytes, take);
    pending_size_ += take;
    bytes += take;
    size -= take;
    // Still short of a block: all the input went into the buffer.
    if (pending_size_ < sizeof pending_) return;
    Blocks(pending_, 1);
    pending_size_ = 0;
  }
  // Whole blocks straight from the caller's memory: no copy on the long path.
  Blocks(bytes, size / 64);
  // Example: 150 bytes with none pending hash two blocks, 128 bytes, in place and keep the last
  // 22.
  bytes += size / 64 * 64;
  size %= 64;
  if (size > 0) std::memcpy(pending_, bytes, size);
  pending_size_ = size;
}

TMd5Digest Md5Context::Finish() {
  // Read before the padding goes through Update, which also adds to total_bytes_; the bit count
  // wraps modulo 2^64.
  const std::uint64_t bit_length = total_bytes_ * 8;
  // Zero apart from its first byte, the marker that begins the padding.
  unsigned char tail[72] = {0x80};
  // Pad with 0x80 and zeros to 56 bytes mod 64, then the length in bits, low byte first.
  const std::size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<unsigned char>(bit_length >> (8 * i));
  // pending + pad + 8 is a multiple of 64, so nothing is left pending afterwards.
  Update(tail, pad + 8);

  TMd5Digest digest;
  // Each word goes out low byte first, in the order a, b, c, d.
  for (int word = 0; word < 4; ++word) {
    for (int i = 0; i < 4; ++i) {
      digest[4 * word + i] = static_cast<std::uint8_t>(state_[word] >> (8 * i));
    }
  }
  return digest;
}

TMd5Digest Md5OfString(std::string_view bytes) {
  Md5Context context;
  context.Update(bytes.data(), bytes.size());
  return context.Finish();
}

std::string Md5ToHex(const TMd5Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (const std::uint8_t byte : digest) {
    // High nibble first: the byte 0x0f gives "0f".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}
