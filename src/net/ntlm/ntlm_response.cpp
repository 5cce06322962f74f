/*
 * Turns a password and an 8-byte server challenge into NTLM version 1 responses. LmHash and NtHash
 * each make a 16-byte hash: the first by DES-encrypting a fixed block under two 7-byte keys cut
 * from the upper-cased, zero-padded password, the second by MD4 over the password with a zero
 * after each byte. ResponseFromHash then encrypts the challenge under three 7-byte keys cut from
 * either hash and joins the three 8-byte results.
 */
#include "net/ntlm/ntlm_response.h"

#include <algorithm>

#include "base/cp932_text.h"
#include "net/ntlm/des.h"
#include "net/ntlm/md4.h"

namespace {

using Hash16 = std::array<std::uint8_t, 16>;

NtlmResponse ResponseFromHash(const Hash16& hash, const NtlmChallenge& challenge) {
  std::array<std::uint8_t, 21> keys{};  // the hash and five zero bytes
  std::copy(hash.begin(), hash.end(), keys.begin());
  NtlmResponse response;
  for (int part = 0; part < 3; ++part) {
    DesKey7 key;
    // The keys take bytes 0–6, 7–13 and 14–20, so the last key is hash bytes 14 and 15 followed by
    // five zeros.
    std::copy_n(keys.begin() + 7 * part, 7, key.begin());
    const DesBlock encrypted = DesEncrypt7(key, challenge);
    std::copy(encrypted.begin(), encrypted.end(), response.begin() + 8 * part);
  }
  return response;
}

}  // namespace

std::string ToUnicodeBytes(std::string_view text) {
  std::string unicode;
  unicode.reserve(text.size() * 2);
  for (const char c : text) {
    unicode += c;
    unicode += '\0';
  }
  return unicode;
}

Hash16 LmHash(std::string_view password) {
  const std::string upper = cp932::AsciiUpper(password);
  std::array<std::uint8_t, 14> padded{};
  // A password longer than 14 bytes is cut to 14, and a shorter one leaves the rest zero; for
  // example, 5 bytes leaves bytes 5–13 zero.
  std::copy_n(upper.begin(), std::min<std::size_t>(upper.size(), padded.size()), padded.begin());

  static constexpr DesBlock kMagic = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  Hash16 hash;
  for (int half = 0; half < 2; ++half) {
    DesKey7 key;
    std::copy_n(padded.begin() + 7 * half, 7, key.begin());
    const DesBlock encrypted = DesEncrypt7(key, kMagic);
    std::copy(encrypted.begin(), encrypted.end(), hash.begin() + 8 * half);
  }
  return hash;
}

Hash16 NtHash(std::string_view password) { return Md4Digest(ToUnicodeBytes(password)); }

NtlmResponse LmResponse(std::string_view password, const NtlmChallenge& challenge) {
  return ResponseFromHash(LmHash(password), challenge);
}

NtlmResponse NtResponse(std::string_view password, const NtlmChallenge& challenge) {
  return ResponseFromHash(NtHash(password), challenge);
}
