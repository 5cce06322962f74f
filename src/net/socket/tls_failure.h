// Failures of the TLS layer: the socket error codes it reports (through OnTlsError and the
// close that follows) and their texts. The system's answers are mapped here, without any
// system header, so the mapping is tested natively.
#pragma once

#include <cstdint>
#include <string>

enum TTlsError : std::uint16_t {
  tlsHandshakeFailed = 20030,  // no common version or cipher, a refused or broken handshake
  tlsUntrusted = 20031,        // the certificate chain ends at no trusted root
  tlsExpired = 20032,          // a certificate of the chain is out of its validity period
  tlsWrongName = 20033,        // the certificate does not name the server
  tlsBroken = 20034,           // a record that cannot be decrypted, or encryption failed
};

// The code for the error of the system's SSL chain policy (CERT_E_* values): untrusted
// issuer, expired, wrong name; any other refusal counts as untrusted. 0 for 0.
std::uint16_t TlsCodeOfPolicyError(std::uint32_t policy_error);

// The code for the error bits of a built certificate chain (CERT_TRUST_* of its trust
// status): out of its validity period gives tlsExpired; any other error (a partial chain, an
// untrusted root, a bad signature, revoked, not for server use, ...) tlsUntrusted; revocation
// that could not be checked is no error. 0 for none. The chain's own status is checked besides
// the policy's answer: the SSL policy of some systems lets a chain that ends at no root pass.
std::uint16_t TlsCodeOfChainStatus(std::uint32_t error_status);

// "TLS: " + what went wrong, naming `server`; `status` (the system's value, shown in hex when
// not 0) tells the details of a handshake or record failure.
std::string TlsFailureText(std::uint16_t code, const std::string& server, std::uint32_t status);
