// The notification icon's rules that need no system: how its texts are cut to the shell's
// fields, which balloon icon a type stands for, and the shell's version number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class TBalloonIconType { bitNone, bitInfo, bitWarning, bitError };

namespace tray {

// A shell of version 5.0 or later (major in the high 16 bits) shows balloons, takes the
// longer tip and knows the hidden state.
constexpr std::uint32_t kBalloonCapableVersion = 0x00050000;
constexpr bool IsBalloonCapable(std::uint32_t shell_version) {
  return shell_version >= kBalloonCapableVersion;
}

constexpr std::size_t kLongTipLength = 127;  // balloon-capable shells
constexpr std::size_t kShortTipLength = 63;  // older shells
constexpr std::size_t kBalloonTitleLength = 63;
constexpr std::size_t kBalloonTextLength = 255;

// At most `max_bytes` bytes of the Shift-JIS `text`, never ending inside a double-byte
// character.
std::string CutText(std::string_view text, std::size_t max_bytes);

// The tip as the shell gets it: on an older shell each CR LF pair becomes one space first.
std::string CutTipText(std::string_view text, bool balloon_capable);

// The balloon icon flags (none 0, information 1, warning 2, error 3); anything else is 0.
std::uint32_t BalloonIconFlags(TBalloonIconType type);

// Major and minor version from a version resource's "FileVersion" text ("6.00.2900.5512",
// "6.0.7601 (win7sp1...)"), packed as major << 16 | minor; 0 when it does not start with
// "<digits>.<digits>".
std::uint32_t ParseFileVersion(std::string_view file_version);

// An animation period as stored: 0 stays 0 (no animation), 1 to 49 become 50.
constexpr std::uint32_t ClampAnimationInterval(std::uint32_t interval) {
  return (interval != 0 && interval < 50) ? 50 : interval;
}

}  // namespace tray
