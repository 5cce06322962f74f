// The system's cryptography as the update uses it, over signatures and digests that openssl
// made: a good signature verifies, one changed bit in the bytes or the signature or another
// key does not; digests agree with openssl's.
#include "update/update_crypto_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "update/update_signature.h"

namespace {

// The vectors' folder, as Wine shows the Linux path.
std::string Vectors() { return std::string("Z:") + QUORVEL_SIGNATURE_VECTORS; }

std::string ReadFile(const std::string& name) {
  std::ifstream in(Vectors() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RawEcPublicKey Key(const char* name) {
  const std::optional<RawEcPublicKey> key = P256PublicKeyFromPem(ReadFile(name));
  EXPECT_TRUE(key.has_value()) << name;
  return key.value_or(RawEcPublicKey{});
}

TEST(VerifyP256Sha256, OpensslSignaturesVerifyAndNothingElseDoes) {
  const RawEcPublicKey key = Key("pub.pem");
  const RawEcPublicKey other = Key("other_pub.pem");
  for (int i = 1; i <= 32; ++i) {
    SCOPED_TRACE(i);
    const std::string message = ReadFile("msg_" + std::to_string(i) + ".bin");
    const std::optional<RawEcdsaSignature> signature =
        DerEcdsaSignatureToRaw(ReadFile("sig_" + std::to_string(i) + ".der"));
    ASSERT_TRUE(signature.has_value());
    EXPECT_TRUE(VerifyP256Sha256(key, message, *signature));
    EXPECT_FALSE(VerifyP256Sha256(other, message, *signature));

    std::string changed = message;
    changed[static_cast<std::size_t>(i) % changed.size()] ^= 0x01;
    EXPECT_FALSE(VerifyP256Sha256(key, changed, *signature));
    RawEcdsaSignature flipped = *signature;
    flipped[static_cast<std::size_t>(i * 7) % flipped.size()] ^= 0x80;
    EXPECT_FALSE(VerifyP256Sha256(key, message, flipped));
    // Another description's signature.
    const std::string next = ReadFile("msg_" + std::to_string(i % 32 + 1) + ".bin");
    EXPECT_FALSE(VerifyP256Sha256(key, next, *signature));
  }
  // A key that is no point of the curve is refused, not trusted.
  RawEcPublicKey garbage{};
  garbage.fill(0x01);
  const std::optional<RawEcdsaSignature> signature = DerEcdsaSignatureToRaw(ReadFile("sig_1.der"));
  ASSERT_TRUE(signature.has_value());
  EXPECT_FALSE(VerifyP256Sha256(garbage, ReadFile("msg_1.bin"), *signature));
}

TEST(Sha256Hex, AgreesWithOpenssl) {
  EXPECT_EQ(Sha256Hex("abc").value_or(""),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("").value_or(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "msg_" + std::to_string(i);
    EXPECT_EQ(FileSha256Hex(Vectors() + "\\" + name + ".bin").value_or(""),
              ReadFile(name + ".sha256").substr(0, 64));
  }
  // A file bigger than one read.
  const std::string big_path = Vectors() + "\\big.bin";
  std::string big(200000, 'q');
  big[150000] = 'x';
  std::ofstream(big_path, std::ios::binary).write(big.data(), static_cast<long>(big.size()));
  EXPECT_EQ(FileSha256Hex(big_path), Sha256Hex(big));
  EXPECT_FALSE(FileSha256Hex(Vectors() + "\\no such file").has_value());
}

}  // namespace
