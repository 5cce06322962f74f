#include "net/ntlm/ntlm_response.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace {

// Microsoft's NTLM protocol document, section 4.2.2 (NTLMv1 without extended session
// security): password "Password", server challenge 0123456789abcdef.
const NtlmChallenge kNlmpChallenge = ArrayFromHex<8>("0123456789abcdef");

TEST(NtlmResponse, ReproducesThePublishedNtlmV1Example) {
  EXPECT_EQ(Hex(LmHash("Password")), "e52cac67419a9a224a3b108f3fa6cb6d");
  EXPECT_EQ(Hex(NtHash("Password")), "a4f49c406510bdcab6824ee7c30fd852");
  EXPECT_EQ(Hex(LmResponse("Password", kNlmpChallenge)),
            "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  EXPECT_EQ(Hex(NtResponse("Password", kNlmpChallenge)),
            "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
}

TEST(NtlmResponse, EmptyPasswordHasTheWellKnownHashes) {
  EXPECT_EQ(Hex(LmHash("")), "aad3b435b51404eeaad3b435b51404ee");
  EXPECT_EQ(Hex(NtHash("")), "31d6cfe0d16ae931b73c59d7e0c089c0");
}

TEST(NtlmResponse, LmIgnoresLetterCaseAndAllBeyondFourteenCharacters) {
  EXPECT_EQ(LmResponse("password", kNlmpChallenge), LmResponse("PASSWORD", kNlmpChallenge));
  EXPECT_NE(NtResponse("password", kNlmpChallenge), NtResponse("PASSWORD", kNlmpChallenge));

  const std::string fourteen = "abcdefghijklmn";
  EXPECT_EQ(LmResponse(fourteen + "X", kNlmpChallenge), LmResponse(fourteen, kNlmpChallenge));
  EXPECT_NE(NtResponse(fourteen + "X", kNlmpChallenge), NtResponse(fourteen, kNlmpChallenge));
  // The fourteenth character still counts.
  EXPECT_NE(LmResponse("abcdefghijklmX", kNlmpChallenge), LmResponse(fourteen, kNlmpChallenge));
  // Zero padding: a password and the same one with a NUL byte appended give one LM hash.
  EXPECT_EQ(LmHash("abc"), LmHash(std::string("abc\0", 4)));
}

TEST(NtlmResponse, UpperCasingLeavesDoubleByteCharactersWhole) {
  // 0x83 0x61 is one Shift-JIS character whose trail byte is the code of "a"; upper-casing
  // it byte by byte would turn it into the different character 0x83 0x41.
  const std::string with_trail_a = "\x83\x61x";
  EXPECT_EQ(LmHash(with_trail_a), LmHash("\x83\x61X"));
  EXPECT_NE(LmHash(with_trail_a), LmHash("\x83\x41X"));
}

TEST(NtlmResponse, UnicodeFormInsertsAZeroAfterEveryByte) {
  EXPECT_EQ(ToUnicodeBytes(""), "");
  EXPECT_EQ(ToUnicodeBytes("Ab"), std::string("A\0b\0", 4));
  EXPECT_EQ(ToUnicodeBytes("\x95\x5C"), std::string("\x95\0\x5C\0", 4));
}

}  // namespace
