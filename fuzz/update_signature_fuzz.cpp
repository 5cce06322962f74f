// The signed description's parsers over arbitrary bytes: a DER signature that reads encodes
// back to exactly those bytes (DER has one encoding per value), and the key, version and size
// readers never read outside their input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/update_signature.h"

namespace {

std::string Integer(const std::uint8_t* number) {
  std::size_t skip = 0;
  while (skip < 31 && number[skip] == 0) ++skip;
  std::string value(reinterpret_cast<const char*>(number + skip), 32 - skip);
  if (static_cast<std::uint8_t>(value[0]) & 0x80) value.insert(value.begin(), '\0');
  return std::string{'\x02', static_cast<char>(value.size())} + value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const std::optional<RawEcdsaSignature> raw = DerEcdsaSignatureToRaw(input)) {
    const std::string body = Integer(raw->data()) + Integer(raw->data() + 32);
    const std::string der = std::string{'\x30', static_cast<char>(body.size())} + body;
    if (der != input) __builtin_trap();
  }
  (void)P256PublicKeyFromPem(input);
  if (const std::optional<VersionNumbers> version = ParseVersion(input)) {
    if (IsNewerVersion(input, input)) __builtin_trap();
  }
  (void)ParseUpdateSize(input);
  (void)IsSha256Hex(input);
  return 0;
}
