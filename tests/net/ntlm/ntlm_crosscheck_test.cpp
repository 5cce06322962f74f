// Compares our NTLM code with reference values written by an independent implementation
// (tests/net/ntlm_crosscheck/reference.js, run by CTest before this program). The file's path
// comes in QUORVEL_NTLM_REFERENCE.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "base/base64.h"
#include "net/ntlm/ntlm_message.h"
#include "net/ntlm/ntlm_response.h"
#include "test_bytes.h"

namespace {

using Record = std::map<std::string, std::string>;

struct Reference {
  std::vector<Record> challenges;
  std::vector<Record> passwords;
};

// Lines of "kind key=value key=value ...".
Reference LoadReference() {
  Reference reference;
  const char* path = std::getenv("QUORVEL_NTLM_REFERENCE");
  if (path == nullptr) return reference;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string kind, field;
    fields >> kind;
    Record record;
    while (fields >> field) {
      const std::size_t eq = field.find('=');
      record[field.substr(0, eq)] = eq == std::string::npos ? "" : field.substr(eq + 1);
    }
    (kind == "challenge" ? reference.challenges : reference.passwords).push_back(record);
  }
  return reference;
}

std::string Utf16LeBytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The bytes of the security buffer at `at` of a message we built.
std::string Field(const std::string& message, std::size_t at) {
  const std::size_t length = Le(message, at, 2);
  const std::size_t offset = Le(message, at + 4, 4);
  EXPECT_LE(offset + length, message.size());
  return message.substr(offset, length);
}

class NtlmCrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { reference_ = new Reference(LoadReference()); }
  static void TearDownTestSuite() { delete reference_; }
  void SetUp() override {
    // Without the reference nothing is compared, and that is a failure, not a pass over
    // nothing (nor a skip that a run counts as passed): CTest writes the file and names it.
    ASSERT_NE(std::getenv("QUORVEL_NTLM_REFERENCE"), nullptr)
        << "QUORVEL_NTLM_REFERENCE not set: run the test through CTest";
    ASSERT_GE(reference_->challenges.size(), 4u);
    ASSERT_GE(reference_->passwords.size(), 40u);
  }
  const Record& ChallengeNamed(const std::string& name) {
    for (const Record& record : reference_->challenges) {
      if (record.at("name") == name) return record;
    }
    throw std::runtime_error("no challenge " + name);
  }
  static Reference* reference_;
};
Reference* NtlmCrossCheck::reference_ = nullptr;

TEST_F(NtlmCrossCheck, ChallengesParseAsTheReferenceReadsThem) {
  for (const Record& c : reference_->challenges) {
    const TNTLM_Msg2_Info parsed = ParseNtlmChallenge(c.at("base64"));
    ASSERT_TRUE(parsed.Valid) << c.at("name");
    EXPECT_EQ(Hex(Utf16LeBytes(parsed.TargetName)), c.at("target_name")) << c.at("name");
    EXPECT_EQ(Hex(parsed.Challenge), c.at("challenge")) << c.at("name");
    EXPECT_EQ(Hex(Utf16LeBytes(parsed.ServerName)), c.at("server_name")) << c.at("name");
    EXPECT_EQ(Hex(Utf16LeBytes(parsed.DomainName)), c.at("domain_name")) << c.at("name");
  }
}

TEST_F(NtlmCrossCheck, HashesAndResponsesMatchForEveryPassword) {
  for (const Record& p : reference_->passwords) {
    const std::string password = BytesFromHex(p.at("password"));
    const std::string label = p.at("name") + " / " + p.at("type2");
    // The challenge goes through our parser, as it does in the HTTP client.
    const TNTLM_Msg2_Info challenge =
        ParseNtlmChallenge(ChallengeNamed(p.at("type2")).at("base64"));
    ASSERT_TRUE(challenge.Valid) << label;

    EXPECT_EQ(Hex(LmHash(password)), p.at("lm_hash")) << label;
    EXPECT_EQ(Hex(NtHash(password)), p.at("nt_hash")) << label;
    EXPECT_EQ(Hex(LmResponse(password, challenge.Challenge)), p.at("lm_response")) << label;
    EXPECT_EQ(Hex(NtResponse(password, challenge.Challenge)), p.at("nt_response")) << label;

    // Our authenticate message carries those same responses where its header says.
    const std::string message =
        Base64Decode(BuildNtlmAuthenticate("", "HOST", "user", password, challenge.Challenge));
    EXPECT_EQ(Hex(Field(message, 12)), p.at("lm_response")) << label;
    EXPECT_EQ(Hex(Field(message, 20)), p.at("nt_response")) << label;
    EXPECT_EQ(Field(message, 36), ToUnicodeBytes("user")) << label;
    EXPECT_EQ(Field(message, 44), ToUnicodeBytes("HOST")) << label;
  }
}

}  // namespace
