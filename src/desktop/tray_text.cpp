/*
 * Cuts tip texts to the shell's byte limits without splitting a Shift-JIS character, maps balloon
 * icon types to flags, and packs a shell version from its file-version text.
 */
#include "desktop/tray_text.h"

#include "base/cp932_text.h"

namespace tray {

std::string CutText(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + cp932::CharLength(text, end);
    // Stops before a character that would cross the limit: with max_bytes 3 and a one-byte
    // character followed by two two-byte ones, end stops at 3.
    if (next > max_bytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

std::string CutTipText(std::string_view text, bool balloon_capable) {
  if (balloon_capable) return CutText(text, kLongTipLength);
  // Replacing first means each CR LF costs one byte of the 63, not two.
  return CutText(cp932::ReplaceAll(text, "\r\n", " "), kShortTipLength);
}

std::uint32_t BalloonIconFlags(TBalloonIconType type) {
  switch (type) {
    case TBalloonIconType::bitInfo:
      return 1;
    case TBalloonIconType::bitWarning:
      return 2;
    case TBalloonIconType::bitError:
      return 3;
    case TBalloonIconType::bitNone:
      break;
  }
  return 0;
}

namespace {

// Decimal digits at `pos`, moving `pos` past them; false when there are none or too many.
bool ReadNumber(std::string_view text, std::size_t& pos, std::uint32_t& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // A sixth digit fails the read.
    if (pos - start >= 5) return false;
    value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

}  // namespace

std::uint32_t ParseFileVersion(std::string_view file_version) {
  std::size_t pos = 0;
  std::uint32_t major = 0, minor = 0;
  if (!ReadNumber(file_version, pos, major) || major > 0xFFFF) return 0;
  if (pos >= file_version.size() || file_version[pos] != '.') return 0;
  ++pos;
  if (!ReadNumber(file_version, pos, minor) || minor > 0xFFFF) return 0;
  // For "6.00.2900.5512" the minor read stops at the second dot, giving 0x00060000.
  return major << 16 | minor;
}

}  // namespace tray
