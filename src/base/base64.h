// Base64 (RFC 4648 standard alphabet, "=" fill) for HTTP header values: Basic credentials and
// the NTLM messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Four characters for every three bytes, the last group filled with "=" or "==". No line
// breaks; empty input gives empty text.
std::string Base64Encode(std::string_view bytes);

// Strict decoding; never reads outside `text`.
// - Every character must be one of the 64 alphabet characters, except the fill "=", which may
//   only end the text as "xx==" or "xxx=". White space, bytes above 127 and any other
//   character make the text invalid.
// - A text whose length is not a multiple of four is read as if the fill were missing: a last
//   group of two or three characters gives one or two bytes. A last group of one character
//   carries no whole byte and makes the text invalid; so does fill followed by more text.
// - Bits left over in the last character of a short group are ignored.
// Returns nullopt for an invalid text.
std::optional<std::string> TryBase64Decode(std::string_view text);

// TryBase64Decode, with an invalid text giving empty bytes (as an empty text does).
std::string Base64Decode(std::string_view text);
