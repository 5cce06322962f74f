// The NTLM (version 1) challenge responses computed from a password.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using NtlmChallenge = std::array<std::uint8_t, 8>;
using NtlmResponse = std::array<std::uint8_t, 24>;

// The "Unicode form" NTLM uses for 8-bit text: a zero byte after every byte. For ASCII this
// is UTF-16LE; other ANSI bytes pass through as they are.
std::string ToUnicodeBytes(std::string_view text);

// The LAN Manager hash: the first 14 bytes of the password, ASCII letters upper-cased
// (double-byte characters kept whole), padded with zeros, each half a DES key for
// "KGS!@#$%".
std::array<std::uint8_t, 16> LmHash(std::string_view password);

// The NT hash: MD4 of the password's Unicode form, letter case kept, any length.
std::array<std::uint8_t, 16> NtHash(std::string_view password);

// The 24-byte responses: the hash plus five zero bytes cut into three DES keys, each
// encrypting the server's challenge.
NtlmResponse LmResponse(std::string_view password, const NtlmChallenge& challenge);
NtlmResponse NtResponse(std::string_view password, const NtlmChallenge& challenge);
