// The parts of checking a signed update description that need no system cryptography: which
// bytes the maker signs, the signature and public key taken out of their DER wrappings into
// the raw forms the system's verifier takes, and the order of version numbers.
//
// The system (CNG on Windows) does the hashing and the verifying itself; nothing here decides
// whether a signature is good.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values of the description that the signature covers, exactly as they stand in the file.
struct SignedUpdateInfo {
  std::string ver, url, hash, sha256, size;
};

// "Ver=<v>\r\nUrl=<v>\r\nHash=<v>\r\nSha256=<v>\r\nSize=<v>\r\n": what the maker signs. An
// absent key is an empty value.
std::string SignedInfoBytes(const SignedUpdateInfo& info);

// An ECDSA P-256 signature as DER (SEQUENCE of two positive INTEGERs, what openssl writes) turned
// into r and s, each 32 bytes big-endian, one after the other. nullopt for anything that is not
// exactly such a DER value: extra bytes, long or wrong lengths, a negative or zero number, a
// number wider than 32 bytes or padded with a zero it does not need.
using RawEcdsaSignature = std::array<std::uint8_t, 64>;
std::optional<RawEcdsaSignature> DerEcdsaSignatureToRaw(std::string_view der);

// A P-256 public key in PEM ("-----BEGIN PUBLIC KEY-----", SubjectPublicKeyInfo, uncompressed
// point) turned into X and Y, 32 bytes each. nullopt for another curve, a compressed point,
// a private key or anything else.
using RawEcPublicKey = std::array<std::uint8_t, 64>;
std::optional<RawEcPublicKey> P256PublicKeyFromPem(std::string_view pem);

// A version: four dot-separated decimal numbers, each at most 65535 (a version resource's
// parts), no blanks or signs. nullopt for anything else.
using VersionNumbers = std::array<std::uint16_t, 4>;
std::optional<VersionNumbers> ParseVersion(std::string_view text);

// True only when both are versions and `candidate` is strictly newer, compared as numbers.
bool IsNewerVersion(std::string_view candidate, std::string_view current);

// 64 lower-case hexadecimal digits.
bool IsSha256Hex(std::string_view text);

// A decimal length without sign or blanks, from 1 to 2^31-1 bytes; nullopt otherwise.
std::optional<std::int32_t> ParseUpdateSize(std::string_view text);
