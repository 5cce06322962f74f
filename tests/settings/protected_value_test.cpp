/*
 * Tests the stored form of protected settings. EncodeValue turns plain bytes into stored text,
 * ValueChecksum gives a 32-character digest of the plain bytes with a salt, and DecodeValue
 * returns the plain bytes only when the checksum matches exactly, otherwise the given default.
 * Rows from a fixture file are checked against all three functions.
 */
#include "settings/protected_value.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings/md5.h"
#include "settings_test_support.h"

namespace {

using settings_test::FixturePath;
using settings_test::HexToBytes;
using std::string_literals::operator""s;

// One fixture row: plain bytes decoded from hex, the expected stored text and the expected
// checksum.
struct FixtureRow {
  std::string plain;
  std::string stored;
  std::string checksum;
};

// Rows computed by Python's base64 and hashlib over CP932 bytes (fixtures/make_fixtures.py).
std::vector<FixtureRow> ReadProtectedFixture() {
  std::ifstream in(FixturePath("protected_values.txt"), std::ios::binary);
  std::vector<FixtureRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped; every other line holds three
    // tab-separated fields.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex, stored, checksum;
    std::getline(fields, hex, '\t');
    std::getline(fields, stored, '\t');
    std::getline(fields, checksum, '\t');
    rows.push_back({HexToBytes(hex), stored, checksum});
  }
  return rows;
}

// Every stored checksum depends on this salt, so changing its length makes all saved values decode
// to their default.
TEST(ZTemporaryEnc, SaltIsTheFixed53Characters) { EXPECT_EQ(kSettingsChecksumSalt.size(), 53u); }

TEST(ZTemporaryEnc, MatchesAnIndependentComputation) {
  const auto rows = ReadProtectedFixture();
  // Row 3 holds Shift-JIS text, so an equal comparison shows this source file and the fixture use
  // the same bytes.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[3].plain, "表示 $FileName ソース");  // the fixture's bytes are our literals
  for (const FixtureRow& row : rows) {
    EXPECT_EQ(EncodeValue(row.plain), row.stored);
    EXPECT_EQ(ValueChecksum(row.plain, kSettingsChecksumSalt), row.checksum) << row.stored;
    EXPECT_EQ(DecodeValue(row.stored, row.checksum, kSettingsChecksumSalt, "default"), row.plain);
  }
}

TEST(ZTemporaryEnc, RoundTripsAnyBytes) {
  // Empty input, NUL and high bytes, and 300 NULs must all survive the encode, checksum and decode
  // round trip.
  for (const std::string& plain :
       {""s, "$FilePath\\t$Rev"s, "C:\\表\\ソ"s, "a\0b\xff\x80"s, std::string(300, '\0')}) {
    const std::string stored = EncodeValue(plain);
    const std::string checksum = ValueChecksum(plain, kSettingsChecksumSalt);
    // The checksum is always 32 characters, even for empty input.
    ASSERT_EQ(checksum.size(), 32u);
    EXPECT_EQ(DecodeValue(stored, checksum, kSettingsChecksumSalt, "default"), plain);
  }
}

TEST(ZTemporaryEnc, ForeignOrDamagedValuesGiveTheDefault) {
  const std::string plain = "$FileName 表";
  const std::string stored = EncodeValue(plain);
  const std::string checksum = ValueChecksum(plain, kSettingsChecksumSalt);
  std::string upper = checksum;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, checksum);
  std::string edited = stored;
  // Switching between 'B' and 'C' makes sure the edited text always differs from the stored text.
  edited[1] = edited[1] == 'B' ? 'C' : 'B';

  const struct {
    const char* what;
    std::string stored;
    std::string checksum;
  } cases[] = {
      {"empty checksum", stored, ""},
      {"another value's checksum", stored, ValueChecksum("$FileName", kSettingsChecksumSalt)},
      {"upper-case checksum", stored, upper},
      {"checksum without salt", stored, Md5ToHex(Md5OfString(plain))},
      {"hand-edited text", edited, checksum},
      {"empty text, checksum of another", "", checksum},
  };
  // The comparison is exact. Upper-case hex, a digest without the salt, another value's checksum
  // and a one-character edit all return the default.
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeValue(c.stored, c.checksum, kSettingsChecksumSalt, "default"), "default")
        << c.what;
  }
}

}  // namespace
