/*
 * Tests Base64 encoding and decoding: RFC 4648 vectors, round trips of every byte value, decoding
 * without fill characters, rejection of malformed text, and reads kept within the input.
 * Base64Decode gives an empty string wherever TryBase64Decode gives nullopt.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Base64, EncodesRfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"},
      {std::string("\x00\xFF\xFE", 3), "AP/+"},
      {"user:pass", "dXNlcjpwYXNz"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
}

TEST(Base64, TenBytesEndWithTwoFillCharacters) {
  const std::string text = Base64Encode("0123456789");
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.substr(14), "==");
}

// The bytes count down from 255, so the short prefixes hold high values; the encoded length rounds
// up to whole groups of four, e.g. n = 4 gives (4 + 2) / 3 * 4 = 8.
TEST(Base64, RoundTripsEveryByteValueAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(255 - i);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::string part = bytes.substr(0, n);
    const std::string text = Base64Encode(part);
    ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
    ASSERT_EQ(TryBase64Decode(text), part) << n;
  }
}

TEST(Base64, DecodesWithoutFill) {
  EXPECT_EQ(TryBase64Decode("Zg"), "f");
  EXPECT_EQ(TryBase64Decode("Zm8"), "fo");
  EXPECT_EQ(TryBase64Decode("Zm9vYg"), "foob");
  // Leftover bits of a short last group are ignored, not an error.
  EXPECT_EQ(TryBase64Decode("Zh=="), "f");
}

// The cases cover a lone leftover character, fill inside or before data, a wrong fill count,
// whitespace, the URL-safe alphabet, fill followed by more data, bytes of 0x80 and above, and an
// embedded NUL.
TEST(Base64, RejectsTextOutsideTheAlphabet) {
  const std::string invalid[] = {
      "Z",        "Zm9vY",   "Zm9vYmF=y", "Zm=v",
      "Z===",     "====",    "=",         "Zg=",
      "Zm9v\r\n", " Zm9v",   "Zm 9v",     "Zm9v-_Yg",
      "Zg==Zg==", "Zm9\x80", "Zm9\xFF",   std::string("Zm\0v", 4),
  };
  for (const std::string& text : invalid) {
    EXPECT_EQ(TryBase64Decode(text), std::nullopt) << text;
    EXPECT_EQ(Base64Decode(text), "") << text;
  }
}

TEST(Base64, NeverReadsPastItsInput) {
  // Every cut of a valid text is decoded from an exactly sized heap copy, so AddressSanitizer
  // reports any read beyond it.
  const std::string text = Base64Encode("any carnal pleasure.");
  for (std::size_t n = 0; n <= text.size(); ++n) {
    auto copy = std::make_unique<char[]>(n);
    std::copy_n(text.data(), n, copy.get());
    const auto decoded = TryBase64Decode(std::string_view(copy.get(), n));
    // One character past whole groups of four cannot carry a full byte, so that cut fails; any
    // other cut gives n * 3 / 4 bytes, e.g. 6 characters give 4.
    if (n % 4 == 1) {
      EXPECT_EQ(decoded, std::nullopt) << n;
    } else {
      ASSERT_TRUE(decoded.has_value()) << n;
      EXPECT_EQ(*decoded, std::string("any carnal pleasure.").substr(0, n * 3 / 4)) << n;
    }
  }
}

}  // namespace
