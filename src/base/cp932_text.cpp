#include "base/cp932_text.h"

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

std::string DeleteAllIgnoreCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  // Upper-casing keeps every length, so positions found in the upper-cased copy are
  // positions in the original.
  const std::string upper_text = AsciiUpper(text);
  const std::string upper_pattern = AsciiUpper(pattern);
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
