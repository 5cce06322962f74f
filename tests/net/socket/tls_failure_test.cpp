/*
 * Checks how system certificate-policy errors and chain-status bits become TLS failure codes, and
 * which message each code yields. A zero input gives zero, meaning no failure, and when several
 * chain bits are set a single code wins.
 */
#include "net/socket/tls_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TlsCodeOfPolicyError, SystemValues) {
  EXPECT_EQ(TlsCodeOfPolicyError(0), 0);
  EXPECT_EQ(TlsCodeOfPolicyError(0x800B0101), tlsExpired);    // CERT_E_EXPIRED
  EXPECT_EQ(TlsCodeOfPolicyError(0x800B0102), tlsExpired);    // CERT_E_VALIDITYPERIODNESTING
  EXPECT_EQ(TlsCodeOfPolicyError(0x800B010F), tlsWrongName);  // CERT_E_CN_NO_MATCH
  EXPECT_EQ(TlsCodeOfPolicyError(0x800B0109), tlsUntrusted);  // CERT_E_UNTRUSTEDROOT
  EXPECT_EQ(TlsCodeOfPolicyError(0x800B010A), tlsUntrusted);  // CERT_E_CHAINING
  EXPECT_EQ(TlsCodeOfPolicyError(0x80092010), tlsUntrusted);  // CRYPT_E_REVOKED
}

TEST(TlsCodeOfChainStatus, ErrorBits) {
  EXPECT_EQ(TlsCodeOfChainStatus(0), 0);
  EXPECT_EQ(TlsCodeOfChainStatus(0x40), 0);          // revocation unknown
  EXPECT_EQ(TlsCodeOfChainStatus(0x01000040), 0);    // and offline
  EXPECT_EQ(TlsCodeOfChainStatus(0x1), tlsExpired);  // not time valid
  // The revocation-unknown bit does not hide the expiry bit beside it, so 0x41 still reports
  // expiry.
  EXPECT_EQ(TlsCodeOfChainStatus(0x41), tlsExpired);
  EXPECT_EQ(TlsCodeOfChainStatus(0x10000), tlsUntrusted);  // partial chain
  EXPECT_EQ(TlsCodeOfChainStatus(0x20), tlsUntrusted);     // untrusted root
  EXPECT_EQ(TlsCodeOfChainStatus(0x21), tlsUntrusted);     // and expired: untrusted first
  EXPECT_EQ(TlsCodeOfChainStatus(0x8), tlsUntrusted);      // bad signature
  EXPECT_EQ(TlsCodeOfChainStatus(0x10), tlsUntrusted);     // not for server use
}

TEST(TlsFailureText, SaysWhyAndForWhom) {
  // A nonzero error number is appended as uppercase hex with a 0x prefix. With zero, as in the
  // cases below, the message ends without it.
  EXPECT_EQ(TlsFailureText(tlsUntrusted, "h", 0x800B0109),
            "TLS: the certificate of h is not trusted (untrusted issuer) (0x800B0109)");
  EXPECT_EQ(TlsFailureText(tlsExpired, "h", 0),
            "TLS: the certificate of h has expired or is not yet valid");
  // The wrong-name text names the host as the one the certificate should cover.
  EXPECT_EQ(TlsFailureText(tlsWrongName, "h", 0), "TLS: the certificate does not name h");
  EXPECT_EQ(TlsFailureText(tlsHandshakeFailed, "h", 0x80090326),
            "TLS: the handshake with h failed (0x80090326)");
  EXPECT_EQ(TlsFailureText(tlsBroken, "h", 0), "TLS: the encrypted connection with h broke");
}

}  // namespace
