// Base64Decode over arbitrary text, and the round trip of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // As text: whatever decodes must encode back to a text that decodes to the same bytes,
  // and can never be longer than three bytes for four characters.
  if (const std::optional<std::string> bytes = TryBase64Decode(input)) {
    if (bytes->size() > input.size() / 4 * 3 + 2) __builtin_trap();
    if (TryBase64Decode(Base64Encode(*bytes)) != bytes) __builtin_trap();
  } else if (!Base64Decode(input).empty()) {
    __builtin_trap();
  }

  // As bytes: encoding is always undone exactly.
  const std::string text = Base64Encode(input);
  if (text.size() != (size + 2) / 3 * 4) __builtin_trap();
  if (TryBase64Decode(text) != std::optional<std::string>(input)) __builtin_trap();
  return 0;
}
