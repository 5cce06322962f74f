/*
 * Checks the pieces of a signed update description with plain byte parsing and no cryptography.
 * SignedInfoBytes rebuilds the exact text that was signed. DerEcdsaSignatureToRaw and
 * P256PublicKeyFromPem strip the DER and PEM wrappings down to fixed 64-byte arrays for the system
 * verifier. ParseVersion, IsNewerVersion, IsSha256Hex and ParseUpdateSize check and read the other
 * fields. Every parser returns nullopt or false rather than guessing at input that does not match
 * its format exactly.
 */
#include "update/update_signature.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/base64.h"

namespace {

// Empty text is rejected here, so the callers never hand from_chars an empty range, a sign or a
// blank.
bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One DER INTEGER at `at`, written right-aligned into `out` (32 bytes); moves `at` past it.
bool ReadPositiveInteger(std::string_view der, std::size_t& at, std::uint8_t* out) {
  // `der.size() - at` relies on `at` never passing the end, which both callers keep. 0x02 is the
  // DER INTEGER tag, and a length byte must follow it.
  if (der.size() - at < 2 || static_cast<std::uint8_t>(der[at]) != 0x02) return false;
  const std::size_t length = static_cast<std::uint8_t>(der[at + 1]);
  at += 2;
  // Only the short length form (below 0x80) is taken, so a value has at most 127 bytes and must
  // fit in what is left.
  if (length == 0 || length >= 0x80 || der.size() - at < length) return false;
  std::string_view value = der.substr(at, length);
  at += length;
  // In DER the top bit of the first content byte is the sign.
  if (static_cast<std::uint8_t>(value[0]) & 0x80) return false;  // negative
  if (value[0] == 0) {
    // A leading zero only to keep a high bit from reading as a sign.
    if (value.size() == 1 || !(static_cast<std::uint8_t>(value[1]) & 0x80)) return false;
    value.remove_prefix(1);
  }
  // Once any padding zero is removed, a P-256 r or s never needs more than 32 bytes.
  if (value.size() > 32) return false;
  std::fill(out, out + 32, 0);
  // For example, a 31-byte value lands at out+1 and out[0] stays zero, keeping the number
  // big-endian.
  std::copy(value.begin(), value.end(), out + (32 - value.size()));
  return true;
}

// DER of SubjectPublicKeyInfo for id-ecPublicKey on prime256v1, up to the point's first byte
// (04: uncompressed). X and Y follow, 32 bytes each.
constexpr std::uint8_t kP256SpkiPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                            0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

}  // namespace

// The keys, their order and the CR LF after each value must match the signed text byte for byte,
// or no signature will verify.
std::string SignedInfoBytes(const SignedUpdateInfo& info) {
  return "Ver=" + info.ver + "\r\nUrl=" + info.url + "\r\nHash=" + info.hash +
         "\r\nSha256=" + info.sha256 + "\r\nSize=" + info.size + "\r\n";
}

std::optional<RawEcdsaSignature> DerEcdsaSignatureToRaw(std::string_view der) {
  if (der.size() < 2 || static_cast<std::uint8_t>(der[0]) != 0x30) return std::nullopt;
  const std::size_t length = static_cast<std::uint8_t>(der[1]);
  // The outer SEQUENCE must use a short length that covers exactly the rest of the input: a
  // 70-byte DER needs the length byte 68.
  if (length >= 0x80 || length != der.size() - 2) return std::nullopt;
  RawEcdsaSignature raw{};
  std::size_t at = 2;
  if (!ReadPositiveInteger(der, at, raw.data())) return std::nullopt;
  if (!ReadPositiveInteger(der, at, raw.data() + 32)) return std::nullopt;
  // Bytes left over inside the SEQUENCE after s are rejected.
  if (at != der.size()) return std::nullopt;
  // Zero is no signature value.
  const auto zero = [&](std::size_t from) {
    return std::all_of(raw.begin() + from, raw.begin() + from + 32,
                       [](std::uint8_t b) { return b == 0; });
  };
  // The first half is r and the second half is s.
  if (zero(0) || zero(32)) return std::nullopt;
  return raw;
}

std::optional<RawEcPublicKey> P256PublicKeyFromPem(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  // Anything before the BEGIN line is ignored, and the END line is searched for only after it.
  const std::size_t begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t body = begin + kBegin.size();
  const std::size_t end = pem.find(kEnd, body);
  if (end == std::string_view::npos) return std::nullopt;
  std::string base64;
  for (char c : pem.substr(body, end - body)) {
    // Line breaks and blanks are dropped so that wrapped PEM decodes as one base64 string.
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') base64 += c;
  }
  const std::optional<std::string> der = TryBase64Decode(base64);
  // Only the exact length of the prefix plus 64 point bytes is accepted, so another curve or a
  // compressed point fails here or in the prefix compare.
  if (!der || der->size() != sizeof(kP256SpkiPrefix) + 64) return std::nullopt;
  if (!std::equal(std::begin(kP256SpkiPrefix), std::end(kP256SpkiPrefix), der->begin(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
    return std::nullopt;
  }
  RawEcPublicKey raw{};
  std::copy(der->begin() + sizeof(kP256SpkiPrefix), der->end(), raw.begin());
  return raw;
}

std::optional<VersionNumbers> ParseVersion(std::string_view text) {
  VersionNumbers numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i + 1 == numbers.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::string_view part = last ? text : text.substr(0, dot);
    // The five-digit cap keeps the value inside unsigned, and the 65535 check then rejects values
    // such as 99999.
    if (!IsDigits(part) || part.size() > 5) return std::nullopt;
    unsigned value = 0;
    // The result is not checked, since IsDigits and the length cap already ensure the parse
    // succeeds.
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 65535) return std::nullopt;
    numbers[i] = static_cast<std::uint16_t>(value);
    if (!last) text.remove_prefix(dot + 1);
  }
  return numbers;
}

bool IsNewerVersion(std::string_view candidate, std::string_view current) {
  const std::optional<VersionNumbers> a = ParseVersion(candidate);
  const std::optional<VersionNumbers> b = ParseVersion(current);
  return a && b && *a > *b;
}

bool IsSha256Hex(std::string_view text) {
  // Upper-case hex digits are rejected.
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::int32_t> ParseUpdateSize(std::string_view text) {
  // Ten digits always fit in int64, and the range check then rejects 0 and 2147483648.
  if (!IsDigits(text) || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < 1 || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}
