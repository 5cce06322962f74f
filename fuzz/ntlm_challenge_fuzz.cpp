// ParseNtlmChallenge over arbitrary messages: the input bytes are the decoded challenge (so
// the fuzzer works on the binary layout), and once more the input itself as the header text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "net/ntlm/ntlm_message.h"

namespace {

void Check(const TNTLM_Msg2_Info& info, std::string_view message) {
  if (!info.Valid) {
    const bool empty = info.TargetName.empty() && info.DomainName.empty() &&
                       info.ServerName.empty() && info.Challenge == NtlmChallenge{};
    if (!empty) __builtin_trap();  // an invalid challenge leaks nothing half-parsed
    return;
  }
  if (message.size() < 48) __builtin_trap();
  for (std::size_t i = 0; i < 8; ++i) {
    if (info.Challenge[i] != static_cast<std::uint8_t>(message[24 + i])) __builtin_trap();
  }
  // Each name comes out of the message (they may overlap): one UTF-16 unit per two bytes.
  for (const std::u16string* name : {&info.TargetName, &info.DomainName, &info.ServerName}) {
    if (name->size() * 2 > message.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Check(ParseNtlmChallenge(Base64Encode(input)), input);
  Check(ParseNtlmChallenge(input), Base64Decode(input));
  return 0;
}
