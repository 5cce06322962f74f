// The portable half of the signature check: the signed bytes, DER signatures and PEM keys
// taken apart (against what openssl itself reads out of the vectors it made), and the order
// of versions.
#include "update/update_signature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The vectors' folder; under Wine the Linux path is on drive Z:.
std::string Vectors() {
#ifdef _WIN32
  return std::string("Z:") + QUORVEL_SIGNATURE_VECTORS;
#else
  return QUORVEL_SIGNATURE_VECTORS;
#endif
}

// The file is opened in binary mode so CR LF bytes in the vectors arrive untouched, and a missing
// file yields an empty string rather than an error, which the DER test catches with its non-empty
// check.
std::string ReadFile(const std::string& name) {
  std::ifstream in(Vectors() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes lower-case hex, high nibble first, so the byte 0x5C becomes "5c" and N bytes give 2N
// characters; the result is compared byte for byte with the .hex vector files, so those must hold
// exactly these characters.
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Each int is narrowed to char, so values from 0x80 to 0xFF keep their byte pattern; this is how
// DER tags and lengths are spelled out below.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The fields go in as version, URL, hash, SHA-256 and size, and an empty field still gets its
// "Key=" line, so the signed text always has five CR LF lines.
TEST(SignedInfoBytes, FiveLinesInOrderAbsentKeysEmpty) {
  EXPECT_EQ(SignedInfoBytes({"2.0.1.0", "http://h/x.exe", "ab", "cd", "5019"}),
            "Ver=2.0.1.0\r\nUrl=http://h/x.exe\r\nHash=ab\r\nSha256=cd\r\nSize=5019\r\n");
  EXPECT_EQ(SignedInfoBytes({}), "Ver=\r\nUrl=\r\nHash=\r\nSha256=\r\nSize=\r\n");
  // Shift-JIS bytes (a second byte 0x5C among them) go in as they are.
  EXPECT_EQ(SignedInfoBytes({"1", "http://h/\x95\x5C.exe", "", "", ""}),
            "Ver=1\r\nUrl=http://h/\x95\x5C.exe\r\nHash=\r\nSha256=\r\nSize=\r\n");
  // The same bytes the vectors' maker signed.
  EXPECT_EQ(SignedInfoBytes({"2.0.1.0", "http://update.zarnik.example/v1/Quorvel.exe",
                             std::string(31, '0') + "1", std::string(63, '0') + "1", "1001"}),
            ReadFile("msg_1.bin"));
}

// A DER signature of two 32-byte integers takes 2 + (2 + 32) * 2 = 70 bytes, so anything longer
// means at least one integer carries a leading zero byte.
TEST(DerEcdsaSignatureToRaw, EverySignatureOpensslMadeReadsAsOpensslReadsIt) {
  int with_padding = 0;
  for (int i = 1; i <= 32; ++i) {
    SCOPED_TRACE(i);
    const std::string der = ReadFile("sig_" + std::to_string(i) + ".der");
    ASSERT_FALSE(der.empty());
    const std::optional<RawEcdsaSignature> raw = DerEcdsaSignatureToRaw(der);
    ASSERT_TRUE(raw.has_value());
    // The raw form is r then s, each 32 bytes, so it should match 128 hex characters.
    EXPECT_EQ(Hex(*raw), ReadFile("raw_" + std::to_string(i) + ".hex"));
    if (der.size() > 70) ++with_padding;
  }
  // The vectors did reach the zero that keeps a high bit from reading as a sign.
  EXPECT_GT(with_padding, 0);
}

// The hand-built DER below uses only one-byte short-form lengths; the largest body here is 35 + 34
// = 69 bytes, well under 128.
TEST(DerEcdsaSignatureToRaw, Table) {
  const std::string r32(32, '\x11'), s32(32, '\x22');
  // The first byte 0x80 sets the top bit, so as a DER INTEGER this reads negative unless a zero
  // byte precedes it.
  const std::string high = "\x80" + std::string(31, '\x01');
  struct Row {
    const char* name;
    std::string der;
    std::optional<std::string> raw_hex;
  };
  const auto integer = [](const std::string& v) {
    return Bytes({0x02, static_cast<int>(v.size())}) + v;
  };
  const auto sequence = [](const std::string& body) {
    return Bytes({0x30, static_cast<int>(body.size())}) + body;
  };
  const std::string hex22 = [] {
    std::string h;
    for (int i = 0; i < 32; ++i) h += "22";
    return h;
  }();
  std::string hex_high = "80";
  for (int i = 0; i < 31; ++i) hex_high += "01";
  const std::string hex11_bytes = [] {
    std::string h;
    for (int i = 0; i < 32; ++i) h += "11";
    return h;
  }();
  // Numbers shorter than 32 bytes are left-padded with zeros: r = 0x05 becomes 62 zeros then "05",
  // and s = 0x0102 becomes 60 zeros then "0102". The rejected rows cover a needless zero, a
  // negative number, an empty or zero r, more than 32 bytes, the wrong count of integers, trailing
  // bytes, a length of 0x50 against a 68-byte body, and long form even when it states the true 68.
  const Row rows[] = {
      {"plain", sequence(integer(r32) + integer(s32)), hex11_bytes + hex22},
      {"high bit behind a zero", sequence(integer('\0' + high) + integer(s32)), hex_high + hex22},
      {"short numbers padded on the left", sequence(integer("\x05") + integer("\x01\x02")),
       std::string(62, '0') + "05" + std::string(60, '0') + "0102"},
      {"high bit without its zero is negative", sequence(integer(high) + integer(s32)),
       std::nullopt},
      {"a zero that is not needed", sequence(integer('\0' + r32) + integer(s32)), std::nullopt},
      {"zero r", sequence(integer(std::string(1, '\0')) + integer(s32)), std::nullopt},
      {"empty integer", sequence(integer("") + integer(s32)), std::nullopt},
      {"33 bytes of number", sequence(integer('\x01' + r32) + integer(s32)), std::nullopt},
      {"one integer", sequence(integer(r32)), std::nullopt},
      {"three integers", sequence(integer(r32) + integer(s32) + integer("\x01")), std::nullopt},
      {"bytes after the sequence", sequence(integer(r32) + integer(s32)) + "x", std::nullopt},
      {"sequence longer than the bytes", Bytes({0x30, 0x50}) + integer(r32) + integer(s32),
       std::nullopt},
      {"long-form length", Bytes({0x30, 0x81, 0x44}) + integer(r32) + integer(s32), std::nullopt},
      {"not a sequence", Bytes({0x31, 0x44}) + integer(r32) + integer(s32), std::nullopt},
      {"not integers", sequence(Bytes({0x04, 0x20}) + r32 + integer(s32)), std::nullopt},
      {"integer cut short", sequence(integer(r32) + Bytes({0x02, 0x20}) + "\x22"), std::nullopt},
      {"empty", "", std::nullopt},
      {"raw r||s is not DER", r32 + s32, std::nullopt},
  };
  // The presence check is an ASSERT so a row that decodes when it should not, or the reverse,
  // stops before the raw value is read.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<RawEcdsaSignature> raw = DerEcdsaSignatureToRaw(row.der);
    ASSERT_EQ(raw.has_value(), row.raw_hex.has_value());
    if (raw) {
      EXPECT_EQ(Hex(*raw), *row.raw_hex);
    }
  }
}

// The key read from pub.pem must match pub.hex; the CR LF copy with a line of text in front must
// then give the very same key.
TEST(P256PublicKeyFromPem, TheKeyOpensslWrote) {
  const std::optional<RawEcPublicKey> key = P256PublicKeyFromPem(ReadFile("pub.pem"));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(Hex(*key), ReadFile("pub.hex"));
  // With CR LF line ends and text around it, as a file edited on Windows may be.
  std::string pem = ReadFile("pub.pem");
  std::string crlf = "The maker's key\r\n";
  // Each LF becomes CR LF, so the parser must find the armour past leading text and ignore the
  // CRs.
  for (char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::optional<RawEcPublicKey> again = P256PublicKeyFromPem(crlf);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *key);
}

// Every listed vector file must yield no key, as must a PEM cut just before its END line, an empty
// string, and one with a '*' put in, a character base64 does not use.
TEST(P256PublicKeyFromPem, RefusesEveryOtherKey) {
  for (const char* name : {"key.pem", "p384_pub.pem", "compressed_pub.pem", "p384.pem"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(P256PublicKeyFromPem(ReadFile(name)).has_value());
  }
  std::string cut = ReadFile("pub.pem");
  cut.erase(cut.find("-----END"));
  EXPECT_FALSE(P256PublicKeyFromPem(cut).has_value());
  EXPECT_FALSE(P256PublicKeyFromPem("").has_value());
  std::string damaged = ReadFile("pub.pem");
  damaged[30] = '*';
  EXPECT_FALSE(P256PublicKeyFromPem(damaged).has_value());
}

// A version is exactly four dot-separated decimal fields, each 0 to 65535; leading zeros are
// accepted, while signs, spaces, empty fields, letters and values too large for 64 bits are
// refused rather than wrapped.
TEST(Versions, ParseTable) {
  const std::pair<const char*, std::optional<VersionNumbers>> rows[] = {
      {"2.0.0.134", VersionNumbers{2, 0, 0, 134}},
      {"0.0.0.0", VersionNumbers{0, 0, 0, 0}},
      {"65535.65535.65535.65535", VersionNumbers{65535, 65535, 65535, 65535}},
      {"02.0.0.1", VersionNumbers{2, 0, 0, 1}},
      {"2.0.1", std::nullopt},
      {"2.0.1.0.0", std::nullopt},
      {"2.0..1", std::nullopt},
      {"2.0.1.", std::nullopt},
      {".2.0.1", std::nullopt},
      {"2.0.1.a", std::nullopt},
      {"2.0.1.+1", std::nullopt},
      {"2.0.1.-1", std::nullopt},
      {" 2.0.1.0", std::nullopt},
      {"2.0.1.0 ", std::nullopt},
      {"2.0.1.65536", std::nullopt},
      {"2.0.1.99999999999999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, numbers] : rows) {
    EXPECT_EQ(ParseVersion(text), numbers) << '"' << text << '"';
  }
}

// Versions are compared as parsed numbers field by field, and only a strictly greater candidate
// counts, so equal versions, "02" against "2", and any side that fails to parse all give false.
TEST(Versions, OnlyStrictlyNewerCounts) {
  const std::tuple<const char*, const char*, bool> rows[] = {
      {"2.0.1.0", "2.0.0.134", true},
      {"2.0.0.135", "2.0.0.134", true},
      {"3.0.0.0", "2.65535.65535.65535", true},
      {"2.0.0.1340", "2.0.0.134", true},  // numbers, not text
      {"2.0.0.99", "2.0.0.134", false},   // text order would call it newer
      {"2.0.0.134", "2.0.0.134", false},
      {"02.0.0.134", "2.0.0.134", false},
      {"1.9.9.9", "2.0.0.0", false},
      {"2.0.1", "2.0.0.134", false},
      {"2.0.1.0", "", false},
      {"2.0.1.0", "2.0.0.134a", false},
  };
  for (const auto& [candidate, current, newer] : rows) {
    EXPECT_EQ(IsNewerVersion(candidate, current), newer) << candidate << " over " << current;
  }
}

// A SHA-256 text is exactly 64 lower-case hex digits, and the vector file's first 64 characters
// are taken so whatever follows the digest is left out. A size must be a plain positive decimal
// that fits in int32, from 1 to 2147483647; zero, signs, spaces, a 0x prefix and overflow are
// refused.
TEST(SignedValues, Sha256AndSize) {
  EXPECT_TRUE(IsSha256Hex(std::string(64, 'a')));
  EXPECT_TRUE(IsSha256Hex(ReadFile("msg_1.sha256").substr(0, 64)));
  EXPECT_FALSE(IsSha256Hex(std::string(64, 'A')));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(65, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
  const std::pair<const char*, std::optional<std::int32_t>> sizes[] = {
      {"1", 1},
      {"5019", 5019},
      {"2147483647", 2147483647},
      {"0", std::nullopt},
      {"2147483648", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, size] : sizes) EXPECT_EQ(ParseUpdateSize(text), size) << text;
}

}  // namespace
