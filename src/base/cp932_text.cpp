#include "base/cp932_text.h"

#include <cstdint>

namespace cp932 {

std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

namespace {

// True when `text` ends in a lead byte that has no trail byte after it.
bool EndsInLoneLeadByte(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) last = pos;
  return last + 1 == text.size() && IsLeadByte(static_cast<unsigned char>(text[last]));
}

}  // namespace

std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from) {
  if (pattern.empty()) return std::string_view::npos;
  // Such a pattern would take the first half of a double-byte character in the text, unless
  // the text ends right there too.
  const bool lone_lead_at_end = EndsInLoneLeadByte(pattern);
  for (std::size_t pos = from; pos + pattern.size() <= text.size(); pos += CharLength(text, pos)) {
    // The first-byte test keeps the common miss cheap: the listing runs this per file.
    if (text[pos] == pattern[0] && text.compare(pos, pattern.size(), pattern) == 0 &&
        (!lone_lead_at_end || pos + pattern.size() == text.size())) {
      return pos;
    }
  }
  return std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t hit = Find(text, pattern); hit != std::string_view::npos;
       hit = Find(text, pattern, done)) {
    result.append(text.substr(done, hit - done)).append(replacement);
    done = hit + pattern.size();
  }
  result.append(text.substr(done));
  return result;
}

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (std::size_t pos = 0; pos < result.size(); pos += CharLength(result, pos)) {
    char& c = result[pos];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

namespace {

// A double-byte character's place in the code page's grid: leads 0x81-0x9F and 0xE0-0xFC,
// trails 0x40-0x7E and 0x80-0xFC (188 to a lead), so that runs across the gap at 0x7F and
// across leads are simple ranges.
int GridIndex(unsigned lead, unsigned trail) {
  const int lead_index = static_cast<int>(lead <= 0x9F ? lead - 0x81 : lead - 0xC1);
  const int trail_index = static_cast<int>(trail - 0x40 - (trail > 0x7F ? 1 : 0));
  return lead_index * 188 + trail_index;
}

void SetFromGridIndex(int index, char& lead, char& trail) {
  const int lead_index = index / 188, trail_index = index % 188;
  const int lead_byte = lead_index <= 0x9F - 0x81 ? lead_index + 0x81 : lead_index + 0xC1;
  const int trail_byte = trail_index + 0x40 + (trail_index >= 0x7F - 0x40 ? 1 : 0);
  lead = static_cast<char>(lead_byte);
  trail = static_cast<char>(trail_byte);
}

// Runs of double-byte characters the system upper-cases, in ascending order, each onto a run
// of the same length: first and last character of the run, and the character the first one
// becomes. The system maps through Unicode and back, so besides the letters, characters that
// the code page holds twice (the NEC and IBM extensions) come back in the form it prefers.
struct UpperRun {
  std::uint16_t first, last, target;
};
// clang-format off
constexpr UpperRun kDoubleByteUpper[] = {
    {0x8281, 0x829A, 0x8260},  // full-width a-z
    {0x83BF, 0x83D6, 0x839F},  // Greek
    {0x8470, 0x8491, 0x8440},  // Cyrillic
    // mathematical signs held twice
    {0x8790, 0x8790, 0x81E0}, {0x8791, 0x8791, 0x81DF}, {0x8792, 0x8792, 0x81E7},
    {0x8795, 0x8795, 0x81E3}, {0x8796, 0x8796, 0x81DB}, {0x8797, 0x8797, 0x81DA},
    {0x879A, 0x879A, 0x81E6}, {0x879B, 0x879B, 0x81BF}, {0x879C, 0x879C, 0x81BE},
    {0xED40, 0xEEEC, 0xFA5C},  // NEC-selected IBM extensions: the IBM ones
    {0xEEEF, 0xEEF8, 0x8754},  // small Roman numerals
    {0xEEF9, 0xEEF9, 0x81CA},  // not sign
    {0xEEFA, 0xEEFC, 0xFA55},  // broken bar, apostrophe, quotation mark
    {0xFA40, 0xFA49, 0x8754},  // small Roman numerals
    {0xFA4A, 0xFA53, 0x8754},  // Roman numerals held twice
    {0xFA54, 0xFA54, 0x81CA},  // not sign
    // signs held twice
    {0xFA58, 0xFA58, 0x878A}, {0xFA59, 0xFA59, 0x8782}, {0xFA5A, 0xFA5A, 0x8784},
    {0xFA5B, 0xFA5B, 0x81E6},
};
// clang-format on

void UpperDoubleByte(char& lead, char& trail) {
  const unsigned l = static_cast<unsigned char>(lead), t = static_cast<unsigned char>(trail);
  if (!IsTrailByte(static_cast<unsigned char>(t))) return;  // no character: kept as it is
  const unsigned code = l << 8 | t;
  for (const UpperRun& run : kDoubleByteUpper) {  // in ascending order
    if (code < run.first) return;
    if (code > run.last) continue;
    const int offset = GridIndex(l, t) - GridIndex(run.first >> 8, run.first & 0xFF);
    SetFromGridIndex(GridIndex(run.target >> 8, run.target & 0xFF) + offset, lead, trail);
    return;
  }
}

}  // namespace

std::string SystemUpper(std::string_view text) {
  std::string result(text);
  for (std::size_t pos = 0; pos < result.size(); pos += CharLength(result, pos)) {
    char& c = result[pos];
    if (CharLength(result, pos) == 2) {
      UpperDoubleByte(c, result[pos + 1]);
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

std::string DeleteAllIgnoreCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  // Upper-casing keeps every length, so positions found in the upper-cased copy are
  // positions in the original.
  const std::string upper_text = SystemUpper(text);
  const std::string upper_pattern = SystemUpper(pattern);
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t hit = Find(upper_text, upper_pattern); hit != std::string::npos;
       hit = Find(upper_text, upper_pattern, done)) {
    result.append(text.substr(done, hit - done));
    done = hit + upper_pattern.size();
  }
  result.append(text.substr(done));
  return result;
}

}  // namespace cp932
