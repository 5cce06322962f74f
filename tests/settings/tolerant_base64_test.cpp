#include "settings/tolerant_base64.h"
#include "base/base64.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using std::string_literals::operator""s;

struct Pair {
  std::string bytes;
  std::string text;
};

const Pair kPairs[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\0"s, "AA=="},
    {"\0\0"s, "AAA="},
    {"\0\0\0"s, "AAAA"},
    {"\xff\xff\xff", "////"},
    {"\xfb\xff", "+/8="},
    {"表示", "lVyOpg=="},  // Shift-JIS 95 5C 8E A6
};

TEST(ZBase64, EncodesAndDecodesKnownPairs) {
  for (const Pair& pair : kPairs) {
    EXPECT_EQ(Base64Encode(pair.bytes), pair.text);
    EXPECT_EQ(TolerantBase64Decode(pair.text), pair.bytes) << pair.text;
  }
}

TEST(ZBase64, RoundTripsEveryByteValueAtEveryLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(255 - i);  // zero byte last
  for (std::size_t n = 0; n <= all.size(); ++n) {
    const std::string bytes = all.substr(all.size() - n);
    const std::string text = Base64Encode(bytes);
    ASSERT_EQ(text.size(), (n + 2) / 3 * 4);
    ASSERT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    ASSERT_EQ(TolerantBase64Decode(text), bytes) << n;
  }
}

TEST(ZBase64, DecodingGoesOnAfterPadding) {
  const std::string joined = Base64Encode("表") + Base64Encode("x") + "Zm9v";
  EXPECT_EQ(joined, "lVw=eA==Zm9v");
  EXPECT_EQ(TolerantBase64Decode(joined), "表xfoo");
}

TEST(ZBase64, DamagedTextDecodesWithoutComplaint) {
  struct Case {
    std::string text;
    std::string same_as;  // a clean text that decodes to the same bytes
  } cases[] = {
      {"Zm9!", "Zm9/"},     // outside the alphabet counts as "/"
      {"Zm9\x80", "Zm9/"},  // so does every code from 128 up
      {"Z\xffZm", "Z/Zm"},
      {"=m9v", "Am9v"},  // "=" first or second counts as "A"
      {"Z=9v", "ZA9v"},
      {"Zm9", "Zm9/"},  // a short last group is filled with outside characters
      {"Zm9vZ", "Zm9vZ///"},
      {"Zm9vZm", "Zm9vZm//"},
      {"Zm=v", "Zg=="},          // "=" third ends the group after one byte
      {"Zm9=Zm9v", "Zm8=Zm9v"},  // "=" fourth after two
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TolerantBase64Decode(c.text), TolerantBase64Decode(c.same_as)) << c.text;
  }
  EXPECT_EQ(TolerantBase64Decode("Zm9"), "fo\x7f");
}

// Every prefix of an encoded text lies in a buffer of exactly its size, so reading past the
// text is caught by the address sanitizer; the result equals the prefix filled up with "/".
TEST(ZBase64, NeverReadsPastAnyTruncation) {
  const std::string text = Base64Encode("表示 $FileName\0\xff"s) + "Zg==";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    auto buffer = std::make_unique<char[]>(n == 0 ? 1 : n);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer.get());
    const std::string decoded = TolerantBase64Decode(std::string_view(buffer.get(), n));
    std::string filled = text.substr(0, n);
    filled.append((4 - n % 4) % 4, '/');
    EXPECT_EQ(decoded, TolerantBase64Decode(filled)) << n;
  }
}

}  // namespace
