// SHA-256 and ECDSA P-256 verification by the system's cryptography (CNG, bcrypt.dll).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/update_signature.h"

// True only when `signature` is a valid ECDSA P-256 signature by `key` of SHA-256(`message`).
// Any failure of the system's calls counts as a bad signature.
bool VerifyP256Sha256(const RawEcPublicKey& key, std::string_view message,
                      const RawEcdsaSignature& signature);

// Lower-case hexadecimal SHA-256 of the bytes, or of a whole file (nullopt when the file
// cannot be read to its end).
std::optional<std::string> Sha256Hex(std::string_view bytes);
std::optional<std::string> FileSha256Hex(const std::string& path);
