/*
 * Tests the MD5 code. Md5OfString digests a whole string, Md5Context collects input through Update
 * and yields the digest from Finish, and Md5ToHex writes a 16-byte digest as 32 hex characters.
 * Known answers cover short strings, lengths around the padding limits and a million bytes. Split
 * input is checked against the digest of the whole.
 */
#include "settings/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZMd5, Rfc1321TestSuite) {
  const struct {
    const char* input;
    const char* hex;
  } suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The failing input is streamed with each row so a mismatch names it.
  for (const auto& row : suite) EXPECT_EQ(Md5ToHex(Md5OfString(row.input)), row.hex) << row.input;
}

// Lengths around the padding boundaries; digests computed with Python's hashlib over bytes
// (i * 7 + 3) & 255.
TEST(ZMd5, PaddingBoundaries) {
  // 55 bytes, plus the 0x80 marker and the 8-byte length, fill one 64-byte block exactly; from 56
  // on, a second block is needed, and 119 and 120 repeat the limit one block later.
  const struct {
    std::size_t size;
    const char* hex;
  } rows[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
      {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
      {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
      {128, "10b2da1a82f16d99a81a7203fe9f02cb"},
  };
  for (const auto& row : rows) {
    std::string bytes;
    // The byte pattern must match the one the expected digests were made from, or every row fails.
    for (std::size_t i = 0; i < row.size; ++i) bytes += static_cast<char>((i * 7 + 3) & 255);
    EXPECT_EQ(Md5ToHex(Md5OfString(bytes)), row.hex) << row.size;
  }
  // A million bytes runs through thousands of full blocks.
  EXPECT_EQ(Md5ToHex(Md5OfString(std::string(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(ZMd5, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 31);
  const TMd5Digest whole = Md5OfString(bytes);
  // Steps of 7 and 13 put the cuts both on and off 64-byte block edges, including empty first and
  // last pieces.
  for (std::size_t cut1 = 0; cut1 <= bytes.size(); cut1 += 7) {
    for (std::size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 13) {
      Md5Context context;
      context.Update(bytes.data(), cut1);
      context.Update(bytes.data() + cut1, cut2 - cut1);
      // A zero-length Update, even with a null pointer, must leave the state as it was.
      context.Update(nullptr, 0);
      context.Update(bytes.data() + cut2, bytes.size() - cut2);
      ASSERT_EQ(context.Finish(), whole) << cut1 << " " << cut2;
    }
  }
}

// Each byte becomes two lower-case digits, high half first: 0x0f gives "0f" and 0xab gives "ab".
TEST(ZMd5, HexIsLowerCaseHighHalfFirst) {
  TMd5Digest digest{};
  const std::uint8_t bytes[16] = {0x00, 0x01, 0x0f, 0x10, 0x7f, 0x80, 0x9a, 0xab,
                                  0xbc, 0xcd, 0xde, 0xef, 0xf0, 0xfe, 0xff, 0x5c};
  std::copy(std::begin(bytes), std::end(bytes), digest.begin());
  EXPECT_EQ(Md5ToHex(digest), "00010f107f809aabbccddeeff0feff5c");
}

}  // namespace
