// The SOCKS layer against real servers: microsocks, a Perl IO::Socket::Socks server and two
// scripted Python servers (tests/net/peers), all on 127.0.0.1 and started by the fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../peer_ports.h"
#include "net/socket/wsocket_win.h"
#include "socket_test_support_win.h"

namespace {

// Each helper looks up a port by peer name, and for the scripted TCP peer also by role, so no test
// hard-codes a port.
std::string EchoPort() { return PeerPort("tcp_peer", "echo"); }
std::string ScriptedSocks5Port() { return PeerPort("tcp_peer", "socks5-tail"); }
std::string DripSocks5Port() { return PeerPort("tcp_peer", "socks5-drip"); }
std::string RefusedPort() { return PeerPort("tcp_peer", "refused"); }
std::string MicrosocksPort() { return PeerPort("microsocks"); }
std::string MicrosocksAuthPort() { return PeerPort("microsocks_auth"); }
std::string PerlSocksPort() { return PeerPort("perlsocks"); }
std::string PerlSocksAuthPort() { return PeerPort("perlsocks_auth"); }

// Every SOCKS-related event of a socket, in order.
struct SocksLog {
  // One line per SOCKS or session event, in the order they fired, so whole sequences can be
  // compared exactly.
  std::vector<std::string> lines;
  std::string received;
  int closed = 0;
  // -2 means no data event has come yet. The first data event records RcvdCount before it
  // receives, which shows how many bytes were already waiting.
  int32_t rcvd_count_at_first_data = -2;

  void Attach(TWSocket& socket) {
    socket.OnSocksConnected = [this](TObject*, uint16_t e) {
      lines.push_back("socks connected " + std::to_string(e));
    };
    socket.OnSocksAuthState = [this](TObject*, TSocksAuthState s) {
      lines.push_back("auth " + std::to_string(s));
    };
    socket.OnSocksError = [this](TObject*, int32_t e, const std::string& msg) {
      lines.push_back("socks error " + std::to_string(e) + " " + msg);
    };
    socket.OnSessionConnected = [this](TObject*, uint16_t e) {
      lines.push_back("connected " + std::to_string(e));
    };
    socket.OnSessionClosed = [this](TObject*, uint16_t e) {
      ++closed;
      lines.push_back("closed " + std::to_string(e));
    };
    // Reads at most 4096 bytes per event and appends whatever a successful receive returns.
    socket.OnDataAvailable = [this, &socket](TObject*, uint16_t) {
      if (rcvd_count_at_first_data == -2) rcvd_count_at_first_data = socket.RcvdCount();
      char buffer[4096];
      const int count = socket.Receive(buffer, sizeof(buffer));
      if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
    };
  }
};

void AimThroughSocks(TWSocket& socket, const std::string& server, const std::string& level,
                     const std::string& addr, const std::string& port) {
  socket.SetAddr(addr);
  socket.SetPort(port);
  socket.SetSocksServer("127.0.0.1");
  socket.SetSocksPort(server);
  socket.SetSocksLevel(level);
}

struct ThroughCase {
  const char* name;
  std::string server;
  const char* level;
  const char* addr;
  TSocksAuthentication auth;
  std::vector<std::string> expected;
};

TEST(SocksWSocket, ConnectsThroughEachServerAndVersion) {
  const std::vector<std::string> plain = {"socks connected 0", "connected 0"};
  // With user-code authentication, two auth-state events come between the SOCKS connection and the
  // session connection.
  const std::vector<std::string> authenticated = {"socks connected 0", "auth 0", "auth 1",
                                                  "connected 0"};
  // "4a" is given in lower case on purpose. The cases by name leave the name for the server to
  // resolve.
  const ThroughCase cases[] = {
      {"microsocks 5", MicrosocksPort(), "5", "127.0.0.1", socksNoAuthentication, plain},
      {"microsocks 5 auth", MicrosocksAuthPort(), "5", "127.0.0.1", socksAuthenticateUsercode,
       authenticated},
      {"perl 4", PerlSocksPort(), "4", "127.0.0.1", socksNoAuthentication, plain},
      {"perl 4A", PerlSocksPort(), "4a", "quorvel-peer.test", socksNoAuthentication, plain},
      {"perl 5 by name", PerlSocksPort(), "5", "quorvel-peer.test", socksNoAuthentication, plain},
      {"perl 5 auth", PerlSocksAuthPort(), "5", "127.0.0.1", socksAuthenticateUsercode,
       authenticated},
      // Offered, but the (scripted) server wants none.
      {"scripted 5 auth not needed",
       DripSocks5Port(),
       "5",
       "127.0.0.1",
       socksAuthenticateUsercode,
       {"socks connected 0", "auth 3", "connected 0"}},
  };
  for (const ThroughCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWSocket socket;
    SocksLog log;
    log.Attach(socket);
    socket.SetSocksUsercode("alice");
    socket.SetSocksPassword("wonder");
    socket.SetSocksAuthentication(c.auth);
    AimThroughSocks(socket, c.server, c.level, c.addr, EchoPort());
    socket.Connect();
    // Waits only until as many lines as expected have arrived; the equality check then catches
    // wrong or reordered events.
    ASSERT_TRUE(PumpUntil([&] { return log.lines.size() >= c.expected.size(); }));
    EXPECT_EQ(log.lines, c.expected);
    ASSERT_EQ(socket.State(), wsConnected);
    socket.SendText("through the proxy");
    // The echo peer returns the 17 bytes that were sent.
    ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= 17; }));
    EXPECT_EQ(log.received, "through the proxy");
    // Close clears server and port and resets the level to "5", while the user code is kept.
    // Exactly one closed event must have fired.
    socket.Close();
    EXPECT_EQ(socket.SocksServer(), "");
    EXPECT_EQ(socket.SocksPort(), "");
    EXPECT_EQ(socket.SocksLevel(), "5");
    EXPECT_EQ(socket.SocksUsercode(), "alice");  // these stay
    EXPECT_EQ(log.closed, 1);
  }
}

struct FailureCase {
  const char* name;
  std::string server;
  const char* level;
  const char* password;
  std::string target_port;
  int code;
  const char* text;
};

TEST(SocksWSocket, FailuresEndWithTheCodeInEveryEvent) {
  const FailureCase cases[] = {
      {"wrong password", MicrosocksAuthPort(), "5", "wrong", EchoPort(), 20015,
       "socks authentication failed"},
      {"wrong password, perl", PerlSocksAuthPort(), "5", "wrong", EchoPort(), 20015,
       "socks authentication failed"},
      // microsocks without users accepts no other method than none.
      {"authentication offered to a server without it", MicrosocksPort(), "5", "any", EchoPort(),
       20003, "authentification method not acceptable"},
      {"version 5 refused target", MicrosocksPort(), "5", "", RefusedPort(), 20008,
       "connection refused"},
      {"version 4 refused target", PerlSocksPort(), "4", "", RefusedPort(), 20008,
       "connection refused"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWSocket socket;
    SocksLog log;
    log.Attach(socket);
    if (*c.password) {
      socket.SetSocksUsercode("alice");
      socket.SetSocksPassword(c.password);
      socket.SetSocksAuthentication(socksAuthenticateUsercode);
    }
    AimThroughSocks(socket, c.server, c.level, "127.0.0.1", c.target_port);
    socket.Connect();
    // Each failure closes the socket by itself. The extra 100 ms pump gives any duplicate event
    // time to arrive, so the single-close check can catch it.
    ASSERT_TRUE(PumpUntil([&] { return log.closed > 0; }));
    PumpFor(100);
    const std::string code = std::to_string(c.code);
    ASSERT_GE(log.lines.size(), 4u);
    // The last three lines must be the SOCKS error, then session connected and closed carrying the
    // same code. The first line still shows the TCP connection to the server itself succeeded.
    const std::vector<std::string> tail(log.lines.end() - 3, log.lines.end());
    const std::vector<std::string> expected = {"socks error " + code + " " + c.text,
                                               "connected " + code, "closed " + code};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(log.lines.front(), "socks connected 0");
    EXPECT_EQ(socket.State(), wsClosed);
    EXPECT_EQ(log.closed, 1);
  }
}

// The scripted server sends its connect reply and "abc" in one go. A RcvdCount of 3 at the first
// data event shows the trailing bytes were handed on as application data, not lost with the reply.
TEST(SocksWSocket, ReplyBytesAndApplicationBytesInOneRead) {
  TWSocket socket;
  SocksLog log;
  log.Attach(socket);
  AimThroughSocks(socket, ScriptedSocks5Port(), "5", "127.0.0.1", EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= 3; }));
  EXPECT_EQ(log.rcvd_count_at_first_data, 3);
  EXPECT_EQ(log.received, "abc");
  EXPECT_EQ(socket.BoundAddrViaSocks(), "127.0.0.1");
  EXPECT_EQ(socket.BoundPortViaSocks(), std::to_string(0x1234));
  socket.SendText("more");
  ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= 7; }));
  EXPECT_EQ(log.received, "abcmore");
}

// The drip server sends each reply in pieces; the socket must still connect once, with no error
// lines, and read the bound port from the reassembled reply.
TEST(SocksWSocket, RepliesArrivingByteByByte) {
  TWSocket socket;
  SocksLog log;
  log.Attach(socket);
  AimThroughSocks(socket, DripSocks5Port(), "5", "127.0.0.1", EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected && log.lines.size() >= 2; }));
  const std::vector<std::string> expected = {"socks connected 0", "connected 0"};
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(socket.BoundPortViaSocks(), std::to_string(0x1234));
  socket.SendText("x");
  ASSERT_TRUE(PumpUntil([&] { return log.received == "x"; }));
}

// A user code over 255 bytes is refused inside Connect before any handle is created. Connect
// throws, and exactly one SOCKS error event with 20014 fires. No connected or closed event
// follows, and the socket stays closed.
TEST(SocksWSocket, RequestsThatDoNotFitAreRefusedBeforeConnecting) {
  TWSocket socket;
  SocksLog log;
  log.Attach(socket);
  socket.SetSocksUsercode(std::string(300, 'u'));
  socket.SetSocksPassword("pw");
  socket.SetSocksAuthentication(socksAuthenticateUsercode);
  AimThroughSocks(socket, MicrosocksAuthPort(), "5", "127.0.0.1", EchoPort());
  try {
    socket.Connect();
    FAIL() << "no exception";
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "connect: socks user code longer than 255 bytes");
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "socks error 20014 socks user code longer than 255 bytes");
  EXPECT_EQ(socket.State(), wsClosed);
  EXPECT_EQ(socket.HSocket(), kInvalidSocket);
}

// The level is checked exactly: a lowercase "a" is upper-cased, but blanks are not trimmed, unlike
// the server address. While a SOCKS server is set, Listen and non-TCP protocols are refused. With
// no SOCKS port, Connect fails while resolving the port.
TEST(SocksWSocket, SettersAndRefusals) {
  TWSocket socket;
  socket.SetSocksLevel("4a");
  EXPECT_EQ(socket.SocksLevel(), "4A");
  for (const char* bad : {" 5", "6", "", "4b", "5 "}) {
    try {
      socket.SetSocksLevel(bad);
      FAIL() << bad;
    } catch (const ESocketException& error) {
      EXPECT_STREQ(error.what(), "Invalid socks level. Must be 4, 4A or 5.");
    }
  }
  socket.SetSocksServer(" 127.0.0.1 ");
  EXPECT_EQ(socket.SocksServer(), "127.0.0.1");
  socket.SetAddr("127.0.0.1");
  socket.SetPort("1");
  try {
    socket.Listen();
    FAIL();
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "Listening is not supported thru socks server");
  }
  socket.SetProto("udp");
  try {
    socket.Connect();
    FAIL();
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "tcp is the only protocol supported thru socks server");
  }
  socket.SetProto("tcp");
  try {
    socket.Connect();  // no SocksPort
    FAIL();
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "connect: WSocketResolvePort: Invalid Port.");
  }
}

}  // namespace
