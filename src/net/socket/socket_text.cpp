/*
 * Parses and prints the IPv4 dotted form and small number texts by hand, one character at a time.
 * DottedAddressBytes runs IsDottedAddress first, so its own loop only collects digits, knowing the
 * shape already holds.
 */
#include "net/socket/socket_text.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsDottedAddress(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // A dot may not open the text, and each dot below must be followed by a digit, so empty groups
  // such as "1..2.3.4" or a trailing dot fail.
  if (i < text.size() && text[i] == '.') return false;
  int dots = 0;
  int group = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      ++dots;
      if (dots > 3 || i + 1 >= text.size() || !IsDigit(text[i + 1])) return false;
      group = 0;
    } else if (IsDigit(c)) {
      group = group * 10 + (c - '0');
      // The group is checked digit by digit, so "1.2.3.9999" fails at its fourth digit rather than
      // overflowing.
      if (group > 255) return false;
    } else if (c == ' ') {
      // A blank ends the address: only blanks may follow it.
      for (; i < text.size(); ++i) {
        if (text[i] != ' ') return false;
      }
      break;
    } else {
      return false;
    }
  }
  return dots == 3 && group <= 255;
}

std::optional<std::array<unsigned char, 4>> DottedAddressBytes(std::string_view text) {
  if (!IsDottedAddress(text)) return std::nullopt;
  std::array<unsigned char, 4> bytes{};
  std::size_t group = 0;
  bool group_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      ++group;
      group_start = true;
    } else if (IsDigit(c)) {
      // The system's address reader takes "010" as octal: such text names another address.
      if (group_start && c == '0' && i + 1 < text.size() && IsDigit(text[i + 1])) {
        return std::nullopt;
      }
      group_start = false;
      // IsDottedAddress capped each group at 255 and allowed three dots, so the byte never wraps
      // and `group` stays below 4.
      bytes[group] = static_cast<unsigned char>(bytes[group] * 10 + (c - '0'));
    }
  }
  return bytes;
}

std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

int LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Unsigned arithmetic wraps modulo 2^32 where signed overflow would be undefined; "4294967297"
    // gives 1.
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<int>(value);
}

std::string DottedAddressText(unsigned long network_order_address) {
  // Network order means the first byte in memory is the first group.
  const uint32_t address = static_cast<uint32_t>(network_order_address);
  unsigned char bytes[4];
  std::memcpy(bytes, &address, sizeof(bytes));
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
         std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}
