// ParseURL over arbitrary text: the input up to its first newline is the entry Path (the base
// of relative URLs), the rest the URL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view base = newline == std::string_view::npos ? "" : input.substr(0, newline);
  const std::string_view url =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  std::string proto, user, pass, host, port, path(base);
  ParseURL(url, proto, user, pass, host, port, path);

  // Every part is cut from the URL (the path may also carry the base's folder, and "//"
  // pieces of a scheme become "http"): nothing can outgrow its sources.
  if (user.size() + pass.size() + host.size() + port.size() > url.size()) __builtin_trap();
  if (path.size() > url.size() + base.size() + 1) __builtin_trap();
  for (const char c : proto) {
    if (c >= 'A' && c <= 'Z') __builtin_trap();  // schemes come out in lower case
  }
  (void)PosN(std::string(base), url, 2);
  (void)PosN(std::string(base), url, -1);
  return 0;
}
