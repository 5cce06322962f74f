// ZTemporaryEnc: how a typed-in setting is kept in the INI file. The value is stored as its
// Base64 text beside a checksum, the MD5 hex print of the plain text followed by a salt, so a
// hand-edited or damaged value is noticed and falls back to a default. It hides the value from
// casual reading and detects tampering; it is not encryption.
#pragma once

#include <string>
#include <string_view>

// The salt of every protected settings key (53 characters).
inline constexpr std::string_view kSettingsChecksumSalt =
    "Checksum-Salt(z) 2005 ZarnikWorkshop~settings~guards/";

// The stored text for `plain`: its Base64 text.
std::string EncodeValue(std::string_view plain);

// Md5ToHex(Md5OfString(plain + salt)): 32 lower-case hex digits.
std::string ValueChecksum(std::string_view plain, std::string_view salt);

// The decoded stored text when `stored_checksum` is exactly (case included) its checksum with
// `salt`; otherwise `default_value`. Never fails.
std::string DecodeValue(std::string_view stored, std::string_view stored_checksum,
                        std::string_view salt, std::string_view default_value);
