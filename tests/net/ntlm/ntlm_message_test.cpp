#include "net/ntlm/ntlm_message.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/error.h"
#include "base/base64.h"
#include "test_bytes.h"

namespace {

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

void PutLe(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Security buffer at `at`: length, maximum length, offset.
struct Buffer {
  std::uint32_t length, max_length, offset;
  bool operator==(const Buffer&) const = default;
};
Buffer BufferAt(const std::string& message, std::size_t at) {
  return {Le(message, at, 2), Le(message, at + 2, 2), Le(message, at + 4, 4)};
}
std::ostream& operator<<(std::ostream& out, const Buffer& b) {
  return out << "{" << b.length << "," << b.max_length << "," << b.offset << "}";
}

const std::string kSignature("NTLMSSP\0", 8);

TEST(NtlmNegotiate, WithoutWorkstationOrDomainIsTheBare32ByteHeader) {
  const std::string text = BuildNtlmNegotiate("", "");
  EXPECT_EQ(text.size(), 44u);
  const std::string message = Base64Decode(text);
  ASSERT_EQ(message.size(), 32u);
  EXPECT_EQ(message.substr(0, 8), kSignature);
  EXPECT_EQ(Le(message, 8, 4), 1u);
  EXPECT_EQ(Le(message, 12, 4), 0x8207u);
  EXPECT_EQ(message.substr(16), std::string(16, '\0'));
}

TEST(NtlmNegotiate, CarriesUpperCasedWorkstationThenDomain) {
  const std::string message = Base64Decode(BuildNtlmNegotiate("ws", "dom"));
  ASSERT_EQ(message.size(), 37u);
  EXPECT_EQ(Le(message, 12, 4), 0xB207u);
  EXPECT_EQ(BufferAt(message, 16), (Buffer{3, 3, 34}));  // domain
  EXPECT_EQ(BufferAt(message, 24), (Buffer{2, 2, 32}));  // workstation
  EXPECT_EQ(message.substr(32), "WSDOM");
}

TEST(NtlmNegotiate, FlagsAndOffsetsOfOneTextAlone) {
  const std::string only_domain = Base64Decode(BuildNtlmNegotiate("", "d\x83\x61"));
  EXPECT_EQ(Le(only_domain, 12, 4), 0x9207u);
  EXPECT_EQ(BufferAt(only_domain, 16), (Buffer{3, 3, 32}));
  EXPECT_EQ(BufferAt(only_domain, 24), (Buffer{0, 0, 0}));
  EXPECT_EQ(only_domain.substr(32), "D\x83\x61");  // a double-byte character is kept whole

  const std::string only_workstation = Base64Decode(BuildNtlmNegotiate("pc1", ""));
  EXPECT_EQ(Le(only_workstation, 12, 4), 0xA207u);
  EXPECT_EQ(BufferAt(only_workstation, 16), (Buffer{0, 0, 0}));
  EXPECT_EQ(BufferAt(only_workstation, 24), (Buffer{3, 3, 32}));
}

TEST(NtlmAuthenticate, LaysOutFieldsAfterThe64ByteHeader) {
  const NtlmChallenge challenge = ArrayFromHex<8>("0123456789abcdef");
  const std::string message =
      Base64Decode(BuildNtlmAuthenticate("", "Host", "alice", "Password", challenge));
  ASSERT_EQ(message.size(), 130u);
  EXPECT_EQ(message.substr(0, 8), kSignature);
  EXPECT_EQ(Le(message, 8, 4), 3u);
  EXPECT_EQ(BufferAt(message, 12), (Buffer{24, 24, 82}));   // LM response
  EXPECT_EQ(BufferAt(message, 20), (Buffer{24, 24, 106}));  // NT response
  EXPECT_EQ(BufferAt(message, 28), (Buffer{0, 0, 64}));     // domain
  EXPECT_EQ(BufferAt(message, 36), (Buffer{10, 10, 64}));   // user
  EXPECT_EQ(BufferAt(message, 44), (Buffer{8, 8, 74}));     // workstation
  EXPECT_EQ(BufferAt(message, 52), (Buffer{0, 0, 0}));      // session key
  EXPECT_EQ(Le(message, 60, 4), 0x8205u);
  EXPECT_EQ(message.substr(64, 10), std::string("a\0l\0i\0c\0e\0", 10));
  EXPECT_EQ(message.substr(74, 8), std::string("H\0o\0s\0t\0", 8));  // case kept
  EXPECT_EQ(Hex(message.substr(82, 24)), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  EXPECT_EQ(Hex(message.substr(106, 24)), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
}

TEST(NtlmAuthenticate, DomainComesFirst) {
  const std::string message =
      Base64Decode(BuildNtlmAuthenticate("Dom", "W", "u", "", NtlmChallenge{}));
  ASSERT_EQ(message.size(), 64u + 6 + 2 + 2 + 48);
  EXPECT_EQ(BufferAt(message, 28), (Buffer{6, 6, 64}));
  EXPECT_EQ(BufferAt(message, 36), (Buffer{2, 2, 70}));
  EXPECT_EQ(BufferAt(message, 44), (Buffer{2, 2, 72}));
  EXPECT_EQ(BufferAt(message, 12), (Buffer{24, 24, 74}));
  EXPECT_EQ(message.substr(64, 10), std::string("D\0o\0m\0u\0W\0", 10));
}

TEST(NtlmMessages, TextsTooLongForALengthFieldAreRefused) {
  const std::string long_text(0x8000, 'a');  // 0x10000 bytes in Unicode form
  EXPECT_THROW(BuildNtlmAuthenticate("", "", long_text, "", NtlmChallenge{}), QuorvelError);
  EXPECT_NO_THROW(BuildNtlmAuthenticate("", "", long_text.substr(1), "", NtlmChallenge{}));
  EXPECT_THROW(BuildNtlmNegotiate(std::string(0x10000, 'w'), ""), QuorvelError);
  EXPECT_NO_THROW(BuildNtlmNegotiate(std::string(0xFFFF, 'w'), ""));
  // A long password is fine: only its responses travel.
  EXPECT_NO_THROW(BuildNtlmAuthenticate("", "", "", long_text, NtlmChallenge{}));
}

// A challenge message: 48-byte header, target name at 48, target information after it.
std::string Challenge(const std::string& target_name, const std::string& target_info) {
  std::string message = kSignature + std::string(40, '\0');
  PutLe(message, 8, 2, 4);
  PutLe(message, 12, target_name.size(), 2);
  PutLe(message, 14, target_name.size(), 2);
  PutLe(message, 16, 48, 4);
  PutLe(message, 20, 0x00818201, 4);
  message.replace(24, 8, BytesFromHex("f0e1d2c3b4a59687"));
  PutLe(message, 40, target_info.size(), 2);
  PutLe(message, 42, target_info.size(), 2);
  PutLe(message, 44, 48 + target_name.size(), 4);
  return message + target_name + target_info;
}

std::string Entry(std::uint16_t type, const std::string& value) {
  std::string entry(4, '\0');
  PutLe(entry, 0, type, 2);
  PutLe(entry, 2, value.size(), 2);
  return entry + value;
}

std::string Utf16(const std::string& ascii) { return ToUnicodeBytes(ascii); }

TEST(NtlmChallenge, ReadsTargetNameChallengeAndNames) {
  const std::string info = Entry(2, Utf16("CORP")) + Entry(3, Utf16("pc.corp.example")) +
                           Entry(1, Utf16("PC")) + Entry(0, "");
  const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(Base64Encode(Challenge(Utf16("CORP"), info)));
  ASSERT_TRUE(parsed.Valid);
  EXPECT_EQ(parsed.TargetName, u"CORP");
  EXPECT_EQ(parsed.DomainName, u"CORP");
  EXPECT_EQ(parsed.ServerName, u"PC");
  EXPECT_EQ(Hex(parsed.Challenge), "f0e1d2c3b4a59687");
}

TEST(NtlmChallenge, EntriesAfterTheEndMarkerAreIgnoredAndLaterOnesReplaceEarlier) {
  const std::string info = Entry(1, Utf16("A")) + Entry(1, Utf16("B")) +
                           Entry(0, "x") +  // type 0 with a length is skipped, not the end
                           Entry(2, Utf16("D")) + Entry(0, "") + Entry(1, Utf16("AFTER"));
  const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(Base64Encode(Challenge("", info)));
  ASSERT_TRUE(parsed.Valid);
  EXPECT_EQ(parsed.ServerName, u"B");
  EXPECT_EQ(parsed.DomainName, u"D");
  EXPECT_EQ(parsed.TargetName, u"");
}

TEST(NtlmChallenge, DecodesUtf16BeyondAscii) {
  // 表示 as UTF-16LE, and an odd trailing byte that cannot form a unit.
  const std::string hyouji = BytesFromHex("68883a79");
  const TNTLM_Msg2_Info parsed =
      ParseNtlmChallenge(Base64Encode(Challenge(hyouji + "\x41", Entry(1, hyouji) + Entry(0, ""))));
  ASSERT_TRUE(parsed.Valid);
  EXPECT_EQ(parsed.TargetName, u"\u8868\u793a");
  EXPECT_EQ(parsed.ServerName, u"\u8868\u793a");
}

TEST(NtlmChallenge, MalformedMessagesAreInvalid) {
  const std::string good = Challenge(Utf16("T"), Entry(1, Utf16("S")) + Entry(0, ""));
  ASSERT_TRUE(ParseNtlmChallenge(Base64Encode(good)).Valid);

  auto with = [&](std::size_t at, std::uint32_t value, int size) {
    std::string message = good;
    PutLe(message, at, value, size);
    return message;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 47)},
      {"wrong signature", "NTLMSSQ" + good.substr(7)},
      {"wrong type", with(8, 3, 4)},
      {"target name past end", with(12, good.size() - 47, 2)},
      {"target name offset past end", with(16, good.size() + 1, 4)},
      {"target name offset wraps", with(16, 0xFFFFFFFF, 4)},
      {"target info past end", with(40, good.size() - 49, 2)},
      {"target info offset past end", with(44, 0xFFFFFFF0, 4)},
      // The entry of type 1 claims more bytes than the block holds.
      {"entry past block", with(48 + 2 + 2, 40, 2)},
      // The block ends two bytes into the end marker's header.
      {"entry header cut", with(40, 2 + 4 + 2, 2)},
  };
  for (const auto& [name, message] : cases) {
    const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(Base64Encode(message));
    EXPECT_FALSE(parsed.Valid) << name;
    EXPECT_EQ(parsed.TargetName, u"") << name;
    EXPECT_EQ(parsed.ServerName, u"") << name;
    EXPECT_EQ(Hex(parsed.Challenge), "0000000000000000") << name;
  }
  EXPECT_FALSE(ParseNtlmChallenge("not base64!").Valid);
  EXPECT_FALSE(ParseNtlmChallenge(Base64Encode(good) + " ").Valid);
}

TEST(NtlmChallenge, EveryCutOfAMessageIsParsedSafely) {
  const std::string message = Challenge(
      Utf16("DOMAIN"), Entry(2, Utf16("DOMAIN")) + Entry(1, Utf16("HOST")) + Entry(0, ""));
  for (std::size_t n = 0; n < message.size(); ++n) {
    const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(Base64Encode(message.substr(0, n)));
    // Cut short, the target information block always reaches past the end.
    EXPECT_FALSE(parsed.Valid) << n;
  }
  EXPECT_TRUE(ParseNtlmChallenge(Base64Encode(message)).Valid);
}

TEST(NtlmChallenge, WithoutTargetInformation) {
  std::string message = Challenge(Utf16("SRV"), "");
  PutLe(message, 44, 0, 4);  // an absent block: length 0, offset 0
  const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(Base64Encode(message));
  ASSERT_TRUE(parsed.Valid);
  EXPECT_EQ(parsed.TargetName, u"SRV");
  EXPECT_EQ(parsed.ServerName, u"");
  EXPECT_EQ(parsed.DomainName, u"");
}

}  // namespace
