/*
 * Table tests for the text helpers of the socket code: recognising and parsing dotted IPv4
 * addresses, trimming, ASCII lowercasing, reading a leading decimal number, formatting a
 * network-order address, and turning socket error codes into text.
 */
#include "net/socket/socket_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/ascii_case.h"
#include "net/socket/socket_error_text.h"

namespace {

// Blanks may surround the address but not sit inside it. There must be exactly four decimal parts,
// each from 0 to 255, so a fifth part, an empty part or a huge part all fail.
TEST(IsDottedAddress, Table) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"1.2.3.4", true},    {" 1.2.3.4 ", true},
      {"0.0.0.0", true},    {"255.255.255.255", true},
      {"1.2.3", false},     {".1.2.3", false},
      {"1.2.3.256", false}, {"1..2.3", false},
      {"1.2.3.4.5", false}, {"1.2.3.", false},
      {"1.2.3.4 x", false}, {"1.2.3.4x", false},
      {"", false},          {"   ", false},
      {"a.b.c.d", false},   {"1.2.3.999999999999", false},
      {"10.0.0.1", true},   {"1.2. 3.4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDottedAddress(c.text), c.expected) << c.text;
}

TEST(DottedAddressBytes, Table) {
  using Bytes = std::array<unsigned char, 4>;
  // Parsing yields the four bytes in text order, or nullopt for an out-of-range part, too few
  // parts, a name or empty text.
  const std::pair<const char*, std::optional<Bytes>> cases[] = {
      {"127.0.0.1", Bytes{127, 0, 0, 1}},
      {" 10.200.3.255 ", Bytes{10, 200, 3, 255}},
      {"0.0.0.0", Bytes{0, 0, 0, 0}},
      {"1.2.3.256", std::nullopt},
      // Octal to the system's reader, so no address of ours.
      {"010.0.0.1", std::nullopt},
      {"127.0.0.01", std::nullopt},
      {"localhost", std::nullopt},
      {"1.2.3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(DottedAddressBytes(text), bytes) << text;
}

TEST(SocketText, TrimLowerAndLeadingDecimal) {
  EXPECT_EQ(TrimBlanks("  tcp \t"), "tcp");
  EXPECT_EQ(TrimBlanks(""), "");
  // Only ASCII letters change case; bytes outside A to Z pass through unchanged.
  EXPECT_EQ(AsciiLowerCase("UDP \x95\x5C"), "udp \x95\x5C");
  EXPECT_EQ(LeadingDecimal("80abc"), 80);
  EXPECT_EQ(LeadingDecimal("  8080"), 8080);
  EXPECT_EQ(LeadingDecimal("abc"), 0);
  EXPECT_EQ(LeadingDecimal("70000"), 70000);  // no range check
}

TEST(SocketText, DottedAddressTextTakesNetworkOrder) {
  // The bytes are laid out in memory in network order, so the text comes out in that same order
  // whatever the host's byte order.
  const unsigned char bytes[4] = {127, 0, 0, 1};
  uint32_t address;
  std::memcpy(&address, bytes, 4);
  EXPECT_EQ(DottedAddressText(address), "127.0.0.1");
}

TEST(SocketErrorText, Table) {
  struct Case {
    int code;
    const char* text;
  };
  // Codes in the table map to fixed texts; any other code, such as 10000 or a negative one, gives
  // the same fallback text.
  const Case cases[] = {{0, "No Error"},
                        {10035, "Operation would block"},
                        {10047, "Address family not supported by protocol family"},
                        {10061, "Connection refused"},
                        {10093, "WinSock not initialized"},
                        {11001, "Host not found"},
                        {11004, "No Data"},
                        {10000, "Not a WinSock error"},
                        {-1, "Not a WinSock error"}};
  for (const Case& c : cases) EXPECT_EQ(SocketErrorText(c.code), c.text) << c.code;
  // The message puts the code and function name on one line and the code's text after a CRLF.
  EXPECT_EQ(SocketErrorMessage(10057, "Send"),
            "Error 10057 in function Send\r\nSocket is not connected");
}

}  // namespace
