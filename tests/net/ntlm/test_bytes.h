// Hex text <-> bytes for the network tests' tables.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Converts hex text of either letter case into raw bytes, two digits per byte; throws
// std::invalid_argument on an odd length or any non-hex character, and returns an empty string for
// empty input.
inline std::string BytesFromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
  };
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The first digit is shifted four bits and ORed with the second, so "a7" becomes the byte
    // 0xA7.
    bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  }
  return bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> ArrayFromHex(std::string_view hex) {
  const std::string bytes = BytesFromHex(hex);
  // Throws unless the digits make exactly N bytes, so ArrayFromHex<8> needs exactly 16 hex digits.
  if (bytes.size() != N) throw std::invalid_argument("wrong hex length");
  std::array<std::uint8_t, N> array;
  for (std::size_t i = 0; i < N; ++i) array[i] = static_cast<std::uint8_t>(bytes[i]);
  return array;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Casting to uint8_t first keeps bytes above 0x7F from giving a negative index where char is
    // signed; 0xE5 gives 'e' then '5'.
    hex += kDigits[static_cast<std::uint8_t>(c) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(c) & 0x0F];
  }
  return hex;
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  // Views the array's bytes as chars, so it gives the same lowercase hex as the string version.
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}
