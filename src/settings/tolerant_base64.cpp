/*
 * Decodes Base64 through a 256-entry table built at compile time, in which every byte outside the
 * alphabet maps to 255 and "=" to 64. The decoder masks these values instead of rejecting them, so
 * no input is refused.
 */
#include "settings/tolerant_base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPadding = 64;
constexpr std::uint8_t kOutside = 255;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kOutside;
  for (std::uint8_t value = 0; value < 64; ++value) {
    table[static_cast<unsigned char>(kAlphabet[value])] = value;
  }
  table['='] = kPadding;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string TolerantBase64Decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  auto value_at = [&](std::size_t i) -> unsigned {
    return i < text.size() ? kDecode[static_cast<unsigned char>(text[i])] : kOutside;
  };
  for (std::size_t pos = 0; pos < text.size(); pos += 4) {
    const unsigned d1 = value_at(pos), d2 = value_at(pos + 1), d3 = value_at(pos + 2),
                   d4 = value_at(pos + 3);
    bytes += static_cast<char>(((d1 & 0x3F) << 2) | ((d2 & 0x30) >> 4));
    // Example: "TQ==" gives d1 19, d2 16 and d3 64, so the one byte (19 << 2) | (16 >> 4) = 77 is
    // kept and the group ends.
    if (d3 == kPadding) continue;
    bytes += static_cast<char>(((d2 & 0x0F) << 4) | ((d3 & 0x3C) >> 2));
    if (d4 == kPadding) continue;
    bytes += static_cast<char>(((d3 & 0x03) << 6) | (d4 & 0x3F));
  }
  return bytes;
}
