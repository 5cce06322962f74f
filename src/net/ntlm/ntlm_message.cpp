/*
 * Builds and parses the NTLM messages carried as Base64 in HTTP authentication headers. Each
 * message is a fixed-size header opened by the 8-byte signature and a 32-bit type. The header
 * holds security buffers (length, length, offset) that point into a payload appended after it;
 * PutBuffer and ReadBuffer handle these fields through PutLe and GetLe. The builders place
 * payloads back-to-back after the header and compute the offsets from the sizes, so the fields
 * must be appended in the order the offsets assume.
 */
#include "net/ntlm/ntlm_message.h"

#include <cstdint>
#include <limits>

#include "base/cp932_text.h"
#include "base/error.h"
#include "base/base64.h"

namespace {

constexpr std::string_view kSignature{"NTLMSSP\0", 8};
constexpr std::uint32_t kNegotiateFlags = 0x8207;
constexpr std::uint32_t kDomainSuppliedFlag = 0x1000;
constexpr std::uint32_t kWorkstationSuppliedFlag = 0x2000;
constexpr std::uint32_t kAuthenticateFlags = 0x8205;
constexpr std::size_t kNegotiateHeaderSize = 32;
constexpr std::size_t kChallengeHeaderSize = 48;
constexpr std::size_t kAuthenticateHeaderSize = 64;
constexpr std::uint16_t kServerNameEntry = 1;
constexpr std::uint16_t kDomainNameEntry = 2;

// Writes the low-order byte first, into bytes that already exist: `at + size` must lie within the
// message.
void PutLe(std::string& message, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) message[at + i] = static_cast<char>(value >> (8 * i));
}

std::uint32_t GetLe(std::string_view message, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(message[at + i]);
  return value;
}

// Throws, rather than letting the cast keep only the low 16 bits.
std::uint16_t FieldLength(std::size_t length) {
  if (length > std::numeric_limits<std::uint16_t>::max()) {
    throw QuorvelError("NTLM message field too long");
  }
  return static_cast<std::uint16_t>(length);
}

// A security buffer: 16-bit length, the same as maximum length, 32-bit offset.
void PutBuffer(std::string& message, std::size_t at, std::size_t length, std::size_t offset) {
  PutLe(message, at, FieldLength(length), 2);
  PutLe(message, at + 2, FieldLength(length), 2);
  PutLe(message, at + 4, static_cast<std::uint32_t>(offset), 4);
}

std::string Header(std::size_t size, std::uint32_t type) {
  std::string message(size, '\0');
  message.replace(0, kSignature.size(), kSignature);
  PutLe(message, 8, type, 4);
  return message;
}

// The bytes a security buffer at `at` names, or false when they lie outside `message`.
bool ReadBuffer(std::string_view message, std::size_t at, std::string_view& bytes) {
  const std::size_t length = GetLe(message, at, 2);
  const std::size_t offset = GetLe(message, at + 4, 4);
  // Comparing with size minus offset, once offset is known not to exceed size, avoids an
  // overflowing sum.
  if (offset > message.size() || length > message.size() - offset) return false;
  bytes = message.substr(offset, length);
  return true;
}

std::u16string FromUtf16Le(std::string_view bytes) {
  std::u16string text;
  // The loop condition stops before a lone last byte.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(GetLe(bytes, i, 2));
  }
  return text;
}

}  // namespace

std::string BuildNtlmNegotiate(std::string_view workstation, std::string_view domain) {
  const std::string upper_workstation = cp932::AsciiUpper(workstation);
  const std::string upper_domain = cp932::AsciiUpper(domain);
  std::string message = Header(kNegotiateHeaderSize, 1);

  std::uint32_t flags = kNegotiateFlags;
  if (!domain.empty()) flags |= kDomainSuppliedFlag;
  if (!workstation.empty()) flags |= kWorkstationSuppliedFlag;
  PutLe(message, 12, flags, 4);
  // An absent text has offset 0, not the offset where it would have been.
  const std::size_t workstation_offset = workstation.empty() ? 0 : kNegotiateHeaderSize;
  const std::size_t domain_offset =
      domain.empty() ? 0 : kNegotiateHeaderSize + upper_workstation.size();
  // With three-byte upper-cased texts, the workstation sits at 32 and the domain at 35, matching
  // the order in which they are appended below.
  PutBuffer(message, 16, upper_domain.size(), domain_offset);
  PutBuffer(message, 24, upper_workstation.size(), workstation_offset);
  message += upper_workstation;
  message += upper_domain;
  return Base64Encode(message);
}

TNTLM_Msg2_Info ParseNtlmChallenge(std::string_view base64_text) {
  const std::string message = Base64Decode(base64_text);
  if (message.size() < kChallengeHeaderSize ||
      std::string_view(message).substr(0, kSignature.size()) != kSignature ||
      GetLe(message, 8, 4) != 2) {
    return {};
  }
  std::string_view target_name;
  std::string_view target_info;
  // The target name buffer sits at 12 and the target information buffer at 40; if either reaches
  // out of range, the message is rejected.
  if (!ReadBuffer(message, 12, target_name) || !ReadBuffer(message, 40, target_info)) return {};

  TNTLM_Msg2_Info info;
  // Each entry is a 16-bit type, a 16-bit length and that many bytes; types other than 1 and 2 are
  // skipped.
  while (target_info.size() >= 4) {
    const std::uint16_t type = static_cast<std::uint16_t>(GetLe(target_info, 0, 2));
    const std::size_t length = GetLe(target_info, 2, 2);
    if (type == 0 && length == 0) break;
    // The loop condition guarantees at least 4 bytes, so this subtraction cannot wrap.
    if (length > target_info.size() - 4) return {};
    const std::string_view value = target_info.substr(4, length);
    if (type == kServerNameEntry) info.ServerName = FromUtf16Le(value);
    if (type == kDomainNameEntry) info.DomainName = FromUtf16Le(value);
    target_info.remove_prefix(4 + length);
  }
  // A block that ends in the middle of an entry header is cut short, not a list end.
  if (!target_info.empty() && target_info.size() < 4) return {};

  info.Valid = true;
  info.TargetName = FromUtf16Le(target_name);
  for (std::size_t i = 0; i < info.Challenge.size(); ++i) {
    // The challenge bytes are taken from offset 24 of the header.
    info.Challenge[i] = static_cast<std::uint8_t>(message[24 + i]);
  }
  return info;
}

std::string BuildNtlmAuthenticate(std::string_view domain, std::string_view workstation,
                                  std::string_view user, std::string_view password,
                                  const NtlmChallenge& challenge) {
  const std::string unicode_domain = ToUnicodeBytes(domain);
  const std::string unicode_user = ToUnicodeBytes(user);
  const std::string unicode_workstation = ToUnicodeBytes(workstation);
  const NtlmResponse lm = LmResponse(password, challenge);
  const NtlmResponse nt = NtResponse(password, challenge);

  std::string message = Header(kAuthenticateHeaderSize, 3);
  // The payload order is domain, user, workstation, LM, NT, and each offset is the previous one
  // plus its length. Example: a 6-byte domain and an 8-byte user put the user at 70 and the
  // workstation at 78.
  const std::size_t domain_offset = kAuthenticateHeaderSize;
  const std::size_t user_offset = domain_offset + unicode_domain.size();
  const std::size_t workstation_offset = user_offset + unicode_user.size();
  const std::size_t lm_offset = workstation_offset + unicode_workstation.size();
  const std::size_t nt_offset = lm_offset + lm.size();
  PutBuffer(message, 12, lm.size(), lm_offset);
  PutBuffer(message, 20, nt.size(), nt_offset);
  PutBuffer(message, 28, unicode_domain.size(), domain_offset);
  PutBuffer(message, 36, unicode_user.size(), user_offset);
  PutBuffer(message, 44, unicode_workstation.size(), workstation_offset);
  PutBuffer(message, 52, 0, 0);  // no exchanged session key
  PutLe(message, 60, kAuthenticateFlags, 4);

  message += unicode_domain;
  message += unicode_user;
  message += unicode_workstation;
  message.append(lm.begin(), lm.end());
  message.append(nt.begin(), nt.end());
  return Base64Encode(message);
}
