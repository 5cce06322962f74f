// Hexadecimal digits of chunk sizes and similar protocol fields.
#pragma once

// True for '0'-'9', 'a'-'f' and 'A'-'F'.
constexpr bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value 0-15 of a hexadecimal digit; -1 for any other character, so that a caller that
// skipped IsHexDigit cannot mistake garbage for a digit.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (IsHexDigit(c)) return (c & 0x0F) + 9;
  return -1;
}
