// Character-wise helpers for text in the Japanese ANSI code page (CP932, Shift-JIS).
//
// A lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte with it, so a trail byte such as the
// 0x5C of "表" (0x95 0x5C) is never taken for a backslash and never starts a match. A lead
// byte at the very end of a text stands alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cp932 {

constexpr bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// A byte that can follow a lead byte in a double-byte character.
constexpr bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Bytes taken by the character starting at `pos` (1 or 2; 1 for a lead byte at the end).
std::size_t CharLength(std::string_view text, std::size_t pos);

// Position of the first match of `pattern` that starts and ends on character boundaries, at
// or after `from` (itself a boundary), or npos. A pattern ending in a lead byte therefore
// never matches the first half of a double-byte character. An empty pattern never matches.
std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Every non-overlapping match, scanned left to right, replaced by `replacement`; the inserted
// text is not rescanned. An empty pattern leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// a-z to A-Z for single-byte characters only; double-byte characters are kept whole.
std::string AsciiUpper(std::string_view text);

// The upper-casing of a Japanese Windows system's ANSI functions (CharUpperBuffA), character
// by character: a-z, and the double-byte full-width Latin, Greek and Cyrillic letters and
// small Roman numerals; as the system maps through Unicode and back, characters that the code
// page holds twice (NEC and IBM extensions) also come out in the form it prefers. Half-width
// katakana and kanji stay. Every character keeps its length in bytes.
std::string SystemUpper(std::string_view text);

// Every non-overlapping match of `pattern` deleted, letter case ignored (both sides mapped
// by SystemUpper). An empty pattern leaves the text unchanged.
std::string DeleteAllIgnoreCase(std::string_view text, std::string_view pattern);

}  // namespace cp932
