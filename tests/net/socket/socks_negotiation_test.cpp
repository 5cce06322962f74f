/*
 * Tests the SOCKS negotiation state machine without sockets. Start takes a SocksConfig; Greeting
 * and Socks4ConnectRequest build the first bytes to send. Feed takes reply bytes in any chunking
 * and returns a SocksStep: what to send next, whether the connection went through, any error code
 * with its text, and bytes past the reply. A started negotiation can be copied and each copy fed
 * on its own, so one starting point is tried with many splits of the same reply. RequestTooLong
 * checks a config before anything is sent.
 */
#include "net/socket/socks_negotiation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a byte string from integer values, so zero bytes and length bytes can sit in the middle
// of the expected data.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// A fixed config: user "u", password "pw", target localhost, port 0x1F90. Its bytes appear
// verbatim in the expected requests below.
SocksConfig Config(const char* level, TSocksAuthentication auth = socksNoAuthentication) {
  SocksConfig config;
  config.level = level;
  config.usercode = "u";
  config.password = "pw";
  config.authentication = auth;
  config.host = "localhost";
  config.port = 0x1F90;  // 8080
  return config;
}

// A step counts as an end when it carries an error, completes the connection or has bytes to send.
// A step with none of these means the negotiation wants more input.
bool Ended(const SocksStep& step) {
  return step.error != 0 || step.connected || !step.send.empty();
}

// Feeds `reply` whole, then cut in two at every point, then byte by byte; returns how each
// feeding ended. A reply may end the negotiation before its last byte (an error code is known
// from the second byte on), so feeding stops at the first step that does something.
std::vector<SocksStep> FeedSplits(const SocksNegotiation& start, const std::string& reply) {
  // The cut runs from 0 to the full size, so both an empty first chunk and the whole reply in one
  // call are tried. A two-byte reply thus gives three split results plus one byte-by-byte result.
  std::vector<SocksStep> ends;
  for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
    SocksNegotiation n = start;
    SocksStep step = n.Feed(reply.substr(0, cut));
    // The rest is fed only if the first chunk did not already end the negotiation; at the full cut
    // there is no rest.
    if (!Ended(step) && cut < reply.size()) step = n.Feed(reply.substr(cut));
    ends.push_back(step);
  }
  SocksNegotiation n = start;
  // An empty reply leaves this default step as the byte-by-byte result.
  SocksStep step;
  for (char c : reply) {
    step = n.Feed(std::string(1, c));
    if (Ended(step)) break;
  }
  ends.push_back(step);
  return ends;
}

TEST(SocksNegotiation, GreetingOffersExactlyOneMethod) {
  SocksNegotiation n;
  n.Start(Config("5"));
  // Version 5, a count of one method, then method 0 for no authentication or method 2 for user
  // code and password.
  EXPECT_EQ(n.Greeting(), Bytes({5, 1, 0}));
  n.Start(Config("5", socksAuthenticateUsercode));
  EXPECT_EQ(n.Greeting(), Bytes({5, 1, 2}));
}

TEST(SocksNegotiation, Version4Requests) {
  SocksNegotiation n;
  SocksConfig config = Config("4A");
  config.host = "host.test";  // 9 characters
  n.Start(config);
  const std::string request = n.Socks4ConnectRequest(0);
  EXPECT_EQ(request, Bytes({4, 1, 0x1F, 0x90, 0, 0, 0, 1, 'u', 0}) + "host.test" + Bytes({0}));
  EXPECT_EQ(request.size(), 20u);

  config = Config("4");
  config.usercode.clear();
  n.Start(config);
  const unsigned char address[4] = {127, 0, 0, 1};
  uint32_t network;
  std::memcpy(&network, address, 4);
  // With an empty user code, only the terminating zero follows the address. The given
  // network-order address is copied byte for byte.
  EXPECT_EQ(n.Socks4ConnectRequest(network), Bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1, 0}));
  EXPECT_EQ(n.State(), SocksState::AwaitConnect);
}

TEST(SocksNegotiation, Version4Replies) {
  struct Case {
    int version;
    int code;
    int error;
    const char* text;
  };
  // Only code 90 succeeds. The first reply byte must be 0, so a 4 there is a version error even
  // with code 90. Unknown codes such as 94 get a numbered text.
  const Case cases[] = {
      {0, 90, 0, ""},
      {0, 91, 20016, "request rejected or failed"},
      {0, 92, 20008, "connection refused"},
      {0, 93, 20015, "authentification failed"},
      {0, 94, 20012, "unassigned error #94"},
      {4, 90, 20002, "socks version error"},
  };
  for (const Case& c : cases) {
    SocksNegotiation start;
    start.Start(Config("4"));
    start.Socks4ConnectRequest(0);
    // Each case must end the same way under every split of the eight-byte reply.
    for (const SocksStep& step : FeedSplits(start, Bytes({c.version, c.code, 0, 0, 0, 0, 0, 0}))) {
      EXPECT_EQ(step.error, c.error) << c.code;
      EXPECT_EQ(step.error_text, c.text) << c.code;
      EXPECT_EQ(step.connected, c.error == 0) << c.code;
    }
  }
}

TEST(SocksNegotiation, DataBeforeTheVersion4RequestIsALogicError) {
  SocksNegotiation n;
  n.Start(Config("4A"));
  // Nothing was requested yet, so any reply byte is an error, and the machine drops to
  // PassThrough.
  const SocksStep step = n.Feed("x");
  EXPECT_EQ(step.error, 20001);
  EXPECT_EQ(step.error_text, "TWSocket logic error");
  EXPECT_EQ(n.State(), SocksState::PassThrough);
}

TEST(SocksNegotiation, Version5MethodReplies) {
  struct Case {
    TSocksAuthentication auth;
    std::string reply;
    int error;
    bool has_auth_state;
    TSocksAuthState auth_state;
    std::string send;
    SocksState next;
  };
  // The connect request that follows a method choice: version 5, command 1, reserved 0, address
  // type 3 for a name, length 9, the name, then the port.
  const std::string connect = Bytes({5, 1, 0, 3, 9}) + "localhost" + Bytes({0x1F, 0x90});
  // If the server picks method 0 while user code was offered, the step reports socksAuthNotNeeded
  // and goes straight to connect. Method 2 sends the sub-negotiation (version 1, then the
  // length-prefixed user and password) and waits in AwaitAuth. Method 255 refuses every method.
  const Case cases[] = {
      {socksNoAuthentication, Bytes({5, 0}), 0, false, socksAuthBegin, connect,
       SocksState::AwaitConnect},
      {socksAuthenticateUsercode, Bytes({5, 0}), 0, true, socksAuthNotNeeded, connect,
       SocksState::AwaitConnect},
      {socksAuthenticateUsercode, Bytes({5, 2}), 0, true, socksAuthBegin,
       Bytes({1, 1, 'u', 2, 'p', 'w'}), SocksState::AwaitAuth},
      {socksNoAuthentication, Bytes({5, 255}), 20003, false, socksAuthBegin, "",
       SocksState::PassThrough},
      {socksNoAuthentication, Bytes({4, 0}), 20002, false, socksAuthBegin, "",
       SocksState::PassThrough},
  };
  for (const Case& c : cases) {
    SocksNegotiation start;
    start.Start(Config("5", c.auth));
    for (const SocksStep& step : FeedSplits(start, c.reply)) {
      EXPECT_EQ(step.error, c.error);
      EXPECT_EQ(step.has_auth_state, c.has_auth_state);
      if (c.has_auth_state) EXPECT_EQ(step.auth_state, c.auth_state);
      EXPECT_EQ(step.send, c.send);
    }
    // The state is checked after one whole feed, separately from the splits.
    SocksNegotiation n = start;
    n.Feed(c.reply);
    EXPECT_EQ(n.State(), c.next);
  }
}

TEST(SocksNegotiation, Version5AuthenticationAnswers) {
  struct Case {
    std::string reply;
    int error;
    const char* text;
  };
  // The answer's first byte must be 1 and a status of 0 succeeds. A third byte is refused as
  // surplus data. On success the step sends the version 5 connect request.
  const Case cases[] = {
      {Bytes({1, 0}), 0, ""},
      {Bytes({1, 1}), 20015, "socks authentication failed"},
      {Bytes({5, 0}), 20002, "socks version error"},
      {Bytes({1, 0, 0}), 20001, "too much data availaible"},
  };
  for (const Case& c : cases) {
    SocksNegotiation n;
    n.Start(Config("5", socksAuthenticateUsercode));
    n.Feed(Bytes({5, 2}));
    const SocksStep step = n.Feed(c.reply);
    EXPECT_EQ(step.error, c.error) << c.text;
    EXPECT_EQ(step.error_text, c.text);
    if (c.error == 0) {
      EXPECT_TRUE(step.has_auth_state);
      EXPECT_EQ(step.auth_state, socksAuthOk);
      EXPECT_EQ(step.send[0], 5);
    }
  }
  // One byte at a time: nothing happens until the second byte.
  SocksNegotiation n;
  n.Start(Config("5", socksAuthenticateUsercode));
  n.Feed(Bytes({5, 2}));
  const SocksStep first = n.Feed(Bytes({1}));
  EXPECT_TRUE(first.send.empty());
  EXPECT_FALSE(first.has_auth_state);
  EXPECT_EQ(n.State(), SocksState::AwaitAuth);
  EXPECT_EQ(n.Feed(Bytes({0})).auth_state, socksAuthOk);
}

TEST(SocksNegotiation, Version5ConnectReplies) {
  struct Case {
    std::string reply;
    int error;
    const char* text;
    const char* bound_addr;
    const char* bound_port;
    std::string leftover;
  };
  // Address type 1 carries four bytes and type 3 a length-prefixed name. The port is high byte
  // first, so {1, 0} reads as 256. Bytes after the port come back as leftover. A non-zero reply
  // code maps to an error, and address type 4 is refused as unsupported.
  const Case cases[] = {
      {Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}), 0, "", "127.0.0.1", "8080", ""},
      {Bytes({5, 0, 0, 1, 10, 1, 2, 3, 0, 80, 'a', 'b', 'c'}), 0, "", "10.1.2.3", "80", "abc"},
      {Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 1, 0}), 0, "", "host", "256", ""},
      {Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}), 20004, "general SOCKS server failure", "", "", ""},
      {Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}), 20008, "connection refused", "", "", ""},
      {Bytes({5, 8, 0, 1, 0, 0, 0, 0, 0, 0}), 20011, "address type not supported", "", "", ""},
      {Bytes({5, 9, 0, 1, 0, 0, 0, 0, 0, 0}), 20012, "unassigned error #9", "", "", ""},
      {Bytes({5, 0, 0, 4, 0}), 20011, "address type not supported", "", "", ""},
      {Bytes({6, 0, 0, 1, 0, 0, 0, 0, 0, 0}), 20002, "socks version error", "", "", ""},
  };
  for (const Case& c : cases) {
    SocksNegotiation start;
    start.Start(Config("5"));
    start.Feed(Bytes({5, 0}));
    SocksNegotiation whole = start;
    const SocksStep step = whole.Feed(c.reply);
    EXPECT_EQ(step.error, c.error) << c.text;
    EXPECT_EQ(step.error_text, c.text);
    EXPECT_EQ(step.connected, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(whole.BoundAddr(), c.bound_addr);
      EXPECT_EQ(whole.BoundPort(), c.bound_port);
      EXPECT_EQ(step.leftover, c.leftover);
    }
    if (c.leftover.empty()) {
      for (const SocksStep& split : FeedSplits(start, c.reply)) {
        EXPECT_EQ(split.error, c.error) << c.text;
        EXPECT_EQ(split.connected, c.error == 0);
      }
    }
  }
}

// A 200-byte name still parses by its length byte: the port {0, 7} after it is read, and "tail"
// comes back as leftover.
TEST(SocksNegotiation, ALongDomainReplyStillCompletes) {
  SocksNegotiation n;
  n.Start(Config("5"));
  n.Feed(Bytes({5, 0}));
  const std::string name(200, 'n');
  const SocksStep step = n.Feed(Bytes({5, 0, 0, 3, 200}) + name + Bytes({0, 7}) + "tail");
  EXPECT_TRUE(step.connected);
  EXPECT_EQ(n.BoundAddr(), name);
  EXPECT_EQ(n.BoundPort(), "7");
  EXPECT_EQ(step.leftover, "tail");
}

TEST(SocksNegotiation, RequestsThatCannotBeBuiltAreRefused) {
  struct Case {
    const char* level;
    std::size_t user;
    std::size_t password;
    std::size_t host;
    TSocksAuthentication auth;
    bool refused;
  };
  // Each version 5 field has a single length byte, so it holds at most 255 bytes. User and
  // password count only with user-code authentication. Version 4 requests are capped at 128 bytes:
  // 8 header bytes, the user and its zero, and for 4A the host and its zero. Plain version 4
  // ignores the host because it sends an address.
  const Case cases[] = {
      {"5", 255, 255, 255, socksAuthenticateUsercode, false},
      {"5", 256, 1, 1, socksAuthenticateUsercode, true},
      {"5", 1, 256, 1, socksAuthenticateUsercode, true},
      {"5", 1, 1, 256, socksNoAuthentication, true},
      {"5", 300, 300, 1, socksNoAuthentication, false},  // never sent without authentication
      {"4", 119, 0, 500, socksNoAuthentication, false},  // 8 + 119 + 1 = 128
      {"4", 120, 0, 1, socksNoAuthentication, true},
      {"4A", 60, 0, 58, socksNoAuthentication, false},  // 8 + 61 + 59 = 128
      {"4A", 60, 0, 59, socksNoAuthentication, true},
  };
  for (const Case& c : cases) {
    SocksConfig config = Config(c.level, c.auth);
    config.usercode.assign(c.user, 'u');
    config.password.assign(c.password, 'p');
    config.host.assign(c.host, 'h');
    EXPECT_EQ(!SocksNegotiation::RequestTooLong(config).empty(), c.refused)
        << c.level << " " << c.user << " " << c.password << " " << c.host;
  }
}

}  // namespace
