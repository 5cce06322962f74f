// The tolerant Base64 decoder of the protected INI values (standard alphabet with "="
// padding, no line breaks), over byte strings that may hold any byte value, zero included.
// The values are written with Base64Encode (base/base64.h); the strict decoder there refuses
// what this one reads through.
#pragma once

#include <string>
#include <string_view>

// Never fails and never reads past `text`. Groups of four characters are decoded one after
// another, padded or not, so two padded texts put together decode to both byte strings.
// Tolerant of damage by design (the checksum beside a protected value catches it):
// - a character outside the alphabet (any code 128 and above included) counts as "/";
// - "=" in the first two positions of a group counts as "A"; in the third it ends the group
//   after one byte, in the fourth after two;
// - a short last group is decoded as if characters outside the alphabet filled it up, so it
//   gives three bytes, like a full unpadded group.
std::string TolerantBase64Decode(std::string_view text);
