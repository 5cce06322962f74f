#include "net/ntlm/des.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace {

struct DesCase {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS 81's ECB example ("Now is the time for all " under 0123456789ABCDEF), the classic
// worked example key 133457799BBCDFF1, and entries of the variable-plaintext and variable-key
// known-answer tables of NBS Special Publication 500-20 (NIST SP 800-17).
const DesCase kKnownAnswers[] = {
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"0123456789abcdef", "68652074696d6520", "6a271787ab8883f9"},
    {"0123456789abcdef", "666f7220616c6c20", "893d51ec4b563b53"},
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"0101010101010101", "1000000000000000", "4bd388ff6cd81d4f"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    {"2001010101010101", "0000000000000000", "7ad16ffb79c45926"},
    {"1001010101010101", "0000000000000000", "d3746294ca6a6cf3"},
    {"0801010101010101", "0000000000000000", "809f5f873c1fd761"},
    {"0401010101010101", "0000000000000000", "c02faffec989d1fc"},
    {"0201010101010101", "0000000000000000", "4615aa1d33e72f10"},
    {"0180010101010101", "0000000000000000", "2055123350c00858"},
    {"0101010101010180", "0000000000000000", "9cc62df43b6eed74"},
    {"0101010101010102", "0000000000000000", "869efd7f9f265a09"},
};

TEST(Des, EncryptsAndDecryptsKnownAnswers) {
  for (const DesCase& c : kKnownAnswers) {
    const DesKey key = ArrayFromHex<8>(c.key);
    const DesBlock plain = ArrayFromHex<8>(c.plain);
    const DesBlock cipher = ArrayFromHex<8>(c.cipher);
    EXPECT_EQ(Hex(DesEncryptBlock(key, plain, DesDirection::kEncrypt)), c.cipher) << c.key;
    EXPECT_EQ(Hex(DesEncryptBlock(key, cipher, DesDirection::kDecrypt)), c.plain) << c.key;
  }
}

TEST(Des, IgnoresParityBits) {
  const DesBlock plain = ArrayFromHex<8>("4e6f772069732074");
  const DesKey key = ArrayFromHex<8>("0123456789abcdef");
  DesKey flipped = key;
  for (auto& byte : flipped) byte ^= 1;
  EXPECT_EQ(DesEncryptBlock(flipped, plain, DesDirection::kEncrypt),
            DesEncryptBlock(key, plain, DesDirection::kEncrypt));
}

TEST(Des, SpreadsSevenKeyBytesOverEight) {
  // The 56 bits 0123456789abcd spread seven to a byte give the key 0090d0ac784cae9a
  // (low bit of each byte cleared); a key that already is the spread form gives the same.
  const DesBlock plain = ArrayFromHex<8>("4b47532140232425");  // "KGS!@#$%"
  const DesKey spread = ArrayFromHex<8>("0090d0ac784cae9a");
  EXPECT_EQ(DesEncrypt7(ArrayFromHex<7>("0123456789abcd"), plain),
            DesEncryptBlock(spread, plain, DesDirection::kEncrypt));
  // The all-ones key: every spread byte is fe.
  EXPECT_EQ(DesEncrypt7(ArrayFromHex<7>("ffffffffffffff"), plain),
            DesEncryptBlock(ArrayFromHex<8>("fefefefefefefefe"), plain, DesDirection::kEncrypt));
  // The zero key gives the first half of the LM hash of an empty password.
  EXPECT_EQ(Hex(DesEncrypt7(DesKey7{}, plain)), "aad3b435b51404ee");
}

}  // namespace
