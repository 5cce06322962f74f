// Letter case of the ASCII letters only: protocol names, header names and extensions. Every
// other byte, Shift-JIS lead and trail bytes included, is left as it is.
#pragma once

#include <string>
#include <string_view>

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A-Z to a-z, other bytes unchanged.
inline std::string AsciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}
