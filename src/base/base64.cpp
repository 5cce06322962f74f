/*
 * Encodes three bytes at a time into four characters of `kAlphabet` and decodes strictly through a
 * 256-entry reverse table built at compile time. Decoding strips up to two trailing "=", then
 * gathers six bits per character and gives out a byte each time eight bits are ready.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 0xFF is never a 6-bit value, so it can mark the bytes outside the alphabet.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Four characters per started group of three: 4 bytes reserve (6 / 3) * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += kAlphabet[(group >> 6) & 0x3F];
    text += kAlphabet[group & 0x3F];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return text;
  // A tail of one byte gives two characters and "==", two bytes give three and "=". For example,
  // the single byte 0xFF makes the group 0xFF0000, indices 63 and 48, and the text "/w==".
  std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
  if (left == 2) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
  text += kAlphabet[group >> 18];
  text += kAlphabet[(group >> 12) & 0x3F];
  text += left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
  text += '=';
  return text;
}

std::optional<std::string> TryBase64Decode(std::string_view text) {
  // Fill is only allowed at the very end: strip it first, then every remaining character must
  // be in the alphabet.
  std::size_t fill = 0;
  while (fill < 2 && fill < text.size() && text[text.size() - 1 - fill] == '=') ++fill;
  if (fill > 0 && text.size() % 4 != 0) return std::nullopt;  // "xx=" or "x=" is no group
  const std::string_view data = text.substr(0, text.size() - fill);
  // A single character holds only six bits, less than a byte; groups of two or three give one or
  // two bytes.
  if (data.size() % 4 == 1) return std::nullopt;

  std::string bytes;
  bytes.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : data) {
    const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) return std::nullopt;  // also a third "=" or fill mid-text
    // The mask keeps 24 bits so the shift never overflows; only the lowest `bit_count` bits are
    // still waiting. A last group of two characters has 12 bits: one byte, with the last 4 bits
    // ignored.
    bits = (bits << 6 | value) & 0xFFFFFF;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes += static_cast<char>((bits >> bit_count) & 0xFF);
    }
  }
  return bytes;
}

std::string Base64Decode(std::string_view text) {
  return TryBase64Decode(text).value_or(std::string());
}
