// The settings Base64 codec and the protected-value scheme over any bytes: no crash, no
// read past the text (libFuzzer's input ends where its allocation ends), and round trips.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/base64.h"
#include "settings/tolerant_base64.h"
#include "settings/protected_value.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any text decodes, to at most three bytes per started group of four characters; the
  // result encodes to a clean text that decodes back to it.
  const std::string bytes = TolerantBase64Decode(input);
  Check(bytes.size() <= (input.size() + 3) / 4 * 3);
  const std::string clean = Base64Encode(bytes);
  Check(clean.size() == (bytes.size() + 2) / 3 * 4);
  Check(TolerantBase64Decode(clean) == bytes);

  // Any bytes survive encoding, alone and as a protected value.
  Check(TolerantBase64Decode(Base64Encode(input)) == input);
  const std::string stored = EncodeValue(input);
  const std::string checksum = ValueChecksum(input, kSettingsChecksumSalt);
  Check(DecodeValue(stored, checksum, kSettingsChecksumSalt, "default") == input);
  // The input taken as a stored text with a foreign checksum never passes.
  Check(DecodeValue(input, ValueChecksum("other", kSettingsChecksumSalt), kSettingsChecksumSalt,
                    "default") == (bytes == "other" ? "other" : "default"));
  return 0;
}
