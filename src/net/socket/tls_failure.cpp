/*
 * Maps the system's certificate verdicts onto the TLS layer's error codes and builds the texts
 * reported for them. The functions keep no state, so the socket calls them only once a check has
 * failed, to pick the code and the message it reports.
 */
#include "net/socket/tls_failure.h"

#include <cstdio>

namespace {

// The chain policy's answers, as the system defines them.
constexpr std::uint32_t kCertExpired = 0x800B0101;
constexpr std::uint32_t kCertValidityPeriodNesting = 0x800B0102;
constexpr std::uint32_t kCertCnNoMatch = 0x800B010F;

constexpr std::uint32_t kTrustIsNotTimeValid = 0x00000001;
constexpr std::uint32_t kTrustIsNotTimeNested = 0x00000002;
constexpr std::uint32_t kTrustRevocationStatusUnknown = 0x00000040;
constexpr std::uint32_t kTrustIsOfflineRevocation = 0x01000000;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// Only the two validity-period answers give tlsExpired and only the name mismatch gives
// tlsWrongName; every other non-zero answer falls to tlsUntrusted, so an unknown policy error is
// still a refusal.
std::uint16_t TlsCodeOfPolicyError(std::uint32_t policy_error) {
  switch (policy_error) {
    case 0:
      return 0;
    case kCertExpired:
    case kCertValidityPeriodNesting:
      return tlsExpired;
    case kCertCnNoMatch:
      return tlsWrongName;
    default:
      return tlsUntrusted;
  }
}

std::uint16_t TlsCodeOfChainStatus(std::uint32_t error_status) {
  // The two revocation bits are stripped first, so a chain whose only error bits are those two
  // returns 0.
  error_status &= ~(kTrustRevocationStatusUnknown | kTrustIsOfflineRevocation);
  if (error_status == 0) return 0;
  // True only when every remaining bit is a time bit: kTrustIsNotTimeValid alone, or with
  // kTrustIsNotTimeNested, gives tlsExpired, but either of them with any other bit gives
  // tlsUntrusted.
  if (error_status == (error_status & (kTrustIsNotTimeValid | kTrustIsNotTimeNested))) {
    return tlsExpired;
  }
  return tlsUntrusted;
}

std::string TlsFailureText(std::uint16_t code, const std::string& server, std::uint32_t status) {
  // A status of 255 appends " (0x000000FF)"; a status of 0 appends nothing.
  const std::string detail = status ? " (" + Hex(status) + ")" : "";
  switch (code) {
    case tlsUntrusted:
      return "TLS: the certificate of " + server + " is not trusted (untrusted issuer)" + detail;
    case tlsExpired:
      return "TLS: the certificate of " + server + " has expired or is not yet valid" + detail;
    case tlsWrongName:
      return "TLS: the certificate does not name " + server + detail;
    case tlsBroken:
      return "TLS: the encrypted connection with " + server + " broke" + detail;
    default:
      return "TLS: the handshake with " + server + " failed" + detail;
  }
}
