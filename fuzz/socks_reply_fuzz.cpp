// The SOCKS negotiation over arbitrary server replies: the first byte picks the version,
// authentication and where the stream is cut into reads; the rest is what the server sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket/socks_negotiation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned mode = data[0];
  const unsigned cut = data[1] % 16 + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

  static const char* const kLevels[] = {"4", "4A", "5"};
  SocksConfig config;
  config.level = kLevels[mode % 3];
  config.authentication = (mode & 4) ? socksAuthenticateUsercode : socksNoAuthentication;
  config.usercode = "user";
  config.password = "secret";
  config.host = "peer.test";
  config.port = 8080;

  SocksNegotiation n;
  n.Start(config);
  if (n.Version4()) n.Socks4ConnectRequest(0x0100007F);
  while (!stream.empty() && n.State() != SocksState::PassThrough) {
    const int want = n.WantBytes();
    if (want <= 0) __builtin_trap();  // a negotiation under way always has room
    const std::size_t take = std::min<std::size_t>({stream.size(), cut, std::size_t(want)});
    const SocksStep step = n.Feed(stream.substr(0, take));
    stream.remove_prefix(take);
    if (step.error != 0 && (step.error < 20001 || step.error > 20017)) __builtin_trap();
    if (step.error != 0 && step.connected) __builtin_trap();
    if ((step.error != 0 || step.connected) && n.State() != SocksState::PassThrough) {
      __builtin_trap();
    }
    if (step.leftover.size() > SocksNegotiation::kLongestReply) __builtin_trap();
  }
  return 0;
}
