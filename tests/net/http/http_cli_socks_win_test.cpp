// THttpCli through SOCKS servers on 127.0.0.1 (microsocks and the Perl IO::Socket::Socks server
// of tests/net/peers, started by the CTest fixtures of tests/net/http/peers), to nginx, Python's
// http.server and tinyproxy. The program runs with a name service of its own in which
// "socks-only.test" is unknown: only the Perl SOCKS server knows that name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../peer_ports.h"
#include "http_test_client_win.h"
#include "net/http/http_cli_win.h"
#include "net/socket/socket_exception.h"

namespace {

std::string Nginx() { return "http://127.0.0.1:" + PeerPort("nginx"); }
std::string PyHttp() { return "http://127.0.0.1:" + PeerPort("pyhttp"); }
std::string Tinyproxy() { return "127.0.0.1:" + PeerPort("tinyproxy"); }
std::string Microsocks() { return PeerPort("microsocks"); }
std::string MicrosocksAuth() { return PeerPort("microsocks_auth"); }
std::string PerlSocks() { return PeerPort("perlsocks"); }
std::string PerlSocksAuth() { return PeerPort("perlsocks_auth"); }
// Held bound by the TCP peers without listening: connections there are refused.
std::string NoServer() { return PeerPort("tcp_peer", "refused"); }
// A name that only the Perl SOCKS server knows, with the port of a server behind it.
std::string SocksOnly(const std::string& peer) {
  return "http://socks-only.test:" + PeerPort(peer);
}
const std::string kSocksUser = "alice", kSocksPassword = "wonder";

// A client with a memory document stream that notes its SOCKS and connection events.
struct Client : HttpTestClient {
  std::vector<std::string> events;
  int socks_connections = 0;

  Client() {
    http.OnRequestDone = [this, counted = http.OnRequestDone](TObject* sender, THttpRequest rq,
                                                              std::uint16_t error) {
      counted(sender, rq, error);
      events.push_back("done " + std::to_string(error));
    };
    http.OnSocksConnected = [this](TObject* sender, std::uint16_t error) {
      EXPECT_EQ(sender, &http);
      ++socks_connections;
      events.push_back("socks connected " + std::to_string(error));
    };
    http.OnSocksError = [this](TObject* sender, std::int32_t error, const std::string& msg) {
      EXPECT_EQ(sender, &http);
      events.push_back("socks error " + std::to_string(error) + " " + msg);
    };
    http.OnSessionConnected = [this](TObject*) { events.push_back("session connected"); };
  }
  void Socks(const std::string& port, const std::string& level, bool authenticate = false,
             const std::string& password = kSocksPassword) {
    http.SetSocksServer("127.0.0.1");
    http.SetSocksPort(port);
    http.SetSocksLevel(level);
    if (authenticate) {
      http.SetSocksUsercode(kSocksUser);
      http.SetSocksPassword(password);
      http.SetSocksAuthentication(socksAuthenticateUsercode);
    }
  }
};

TEST(THttpCliSocks, SettingsAndTheirDefaults) {
  THttpCli http;
  EXPECT_EQ(http.SocksServer(), "");
  EXPECT_EQ(http.SocksPort(), "");
  EXPECT_EQ(http.SocksLevel(), "5");
  EXPECT_EQ(http.SocksAuthentication(), socksNoAuthentication);
  http.SetSocksLevel("4a");
  EXPECT_EQ(http.SocksLevel(), "4A");
  for (const char* bad : {" 5", "6", "4b", ""}) {
    try {
      http.SetSocksLevel(bad);
      ADD_FAILURE() << bad;
    } catch (const ESocketException& e) {
      EXPECT_STREQ(e.what(), "Invalid socks level. Must be 4, 4A or 5.");
    }
    EXPECT_EQ(http.SocksLevel(), "4A");
  }
  http.SetSocksServer(" 127.0.0.1 ");
  EXPECT_EQ(http.SocksServer(), "127.0.0.1");
}

// A GET through each server and version, twice: an HTTP/1.0 connection is closed after each
// answer, so the second request needs a new connection, which must go through SOCKS again
// (the socket itself forgets the SOCKS server at every close).
TEST(THttpCliSocks, GetThroughEachServerAndVersion) {
  struct Case {
    const char* name;
    std::string port;
    const char* level;
    bool authenticate;
    std::string url;
  };
  const Case cases[] = {
      {"microsocks 5", Microsocks(), "5", false, Nginx() + "/small.txt"},
      {"microsocks 5 with user", MicrosocksAuth(), "5", true, Nginx() + "/small.txt"},
      {"perl 4", PerlSocks(), "4", false, PyHttp() + "/small.txt"},
      {"perl 4A by name", PerlSocks(), "4A", false, SocksOnly("nginx") + "/small.txt"},
      {"perl 5 by name", PerlSocks(), "5", false, SocksOnly("pyhttp") + "/small.txt"},
      {"perl 5 with user", PerlSocksAuth(), "5", true, Nginx() + "/small.txt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Client c;
    c.Socks(k.port, k.level, k.authenticate);
    c.http.URL = k.url;
    for (int round = 1; round <= 2; ++round) {
      c.doc.SetSize(0);
      ASSERT_TRUE(c.Run(rqGet));
      EXPECT_EQ(c.http.ResponseStatus(), 200) << c.http.ResponseReason();
      EXPECT_EQ(c.doc.Bytes(), SmallDocument());
      EXPECT_EQ(c.last_error, 0);
      EXPECT_EQ(c.socks_connections, round);
    }
    const std::vector<std::string> expected = {"socks connected 0", "session connected", "done 0"};
    EXPECT_EQ(std::vector<std::string>(c.events.begin(), c.events.begin() + 3), expected);
    // The client's settings stay for the next request, unlike the socket's.
    EXPECT_EQ(c.http.SocksServer(), "127.0.0.1");
    EXPECT_EQ(c.http.SocksLevel(), k.level);
  }
}

// A relocation answered on a connection the server closes: the new connection goes through
// SOCKS too, with the name handed over again.
TEST(THttpCliSocks, RelocationAfterCloseGoesThroughSocks) {
  for (const char* level : {"4A", "5"}) {
    Client c;
    c.Socks(PerlSocks(), level);
    int changes = 0;
    c.http.OnLocationChange = [&](TObject*) { ++changes; };
    c.http.URL = SocksOnly("pyhttp") + "/dir";
    ASSERT_TRUE(c.Run(rqGet)) << level;
    EXPECT_EQ(c.http.ResponseStatus(), 200) << level << " " << c.http.ResponseReason();
    EXPECT_EQ(c.doc.Bytes(), "<html>index</html>\n") << level;
    EXPECT_EQ(c.http.Location(), SocksOnly("pyhttp") + "/dir/") << level;
    EXPECT_EQ(changes, 1) << level;
    EXPECT_EQ(c.socks_connections, 2) << level;
  }
}

// A kept-alive connection is reused only while the SOCKS settings are the same.
TEST(THttpCliSocks, KeptAliveConnectionIsNotReusedAcrossSocksSettings) {
  Client c;
  c.http.SetRequestVer("1.1");
  c.http.URL = Nginx() + "/small.txt";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.socks_connections, 0);
  c.Socks(Microsocks(), "5");
  c.doc.SetSize(0);
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  EXPECT_EQ(c.socks_connections, 1);
  c.doc.SetSize(0);
  ASSERT_TRUE(c.Run(rqGet));  // now kept alive through SOCKS
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  EXPECT_EQ(c.socks_connections, 1);
  c.http.SetSocksServer("");
  c.doc.SetSize(0);
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  EXPECT_EQ(c.socks_connections, 1);
  EXPECT_EQ(c.http.Socket().SocksServer(), "");
}

// An HTTP proxy reached through a SOCKS server, with the proxy's Basic answer: for HTTP/1.0 the
// proxy closes after its 407, and the repetition with credentials needs a second connection
// through SOCKS.
TEST(THttpCliSocks, HttpProxyBehindSocks) {
  for (const char* ver : {"1.0", "1.1"}) {
    Client c;
    c.http.SetRequestVer(ver);
    c.Socks(MicrosocksAuth(), "5", true);
    c.http.Proxy = Tinyproxy();
    c.http.ProxyUsername = "proxy";
    c.http.ProxyPassword = "pw";
    c.http.URL = Nginx() + "/small.txt";
    ASSERT_TRUE(c.Run(rqGet, 30000)) << ver;
    EXPECT_EQ(c.http.ResponseStatus(), 200) << ver << " " << c.http.ResponseReason();
    EXPECT_EQ(c.doc.Bytes(), SmallDocument()) << ver;
    if (std::string(ver) == "1.0") {
      EXPECT_EQ(c.socks_connections, 2);
    } else {
      EXPECT_GE(c.socks_connections, 1);
    }
  }
}

// Abort while the connection through SOCKS is being made (no lookup of the client's own runs
// then): the request ends once, as aborted, and the client works again.
TEST(THttpCliSocks, AbortWhileConnectingThroughSocks) {
  Client c;
  c.Socks(PerlSocks(), "5");
  c.http.URL = SocksOnly("nginx") + "/small.txt";
  c.http.StartRequest(rqGet);
  EXPECT_EQ(c.http.State(), hsNotConnected);
  c.http.Abort();
  ASSERT_TRUE(PumpUntil([&] { return c.done > 0; }));
  PumpFor(300);
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.last_error, 3);
  EXPECT_EQ(c.http.ResponseStatus(), 404);
  EXPECT_EQ(c.http.ResponseReason(), "Connection aborted on request");
  EXPECT_EQ(c.http.State(), hsReady);
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
}

// Every failure on the way to the server ends the request with status 404, a text that names
// the cause, and the code as the request's error; the synchronous form raises it.
TEST(THttpCliSocks, FailuresEndTheRequest) {
  struct Case {
    const char* name;
    std::string socks_port;  // "" for no SOCKS
    const char* level;
    bool authenticate;
    std::string password;
    std::string url;
    int error;           // the request's error code; -1: any non-zero
    std::string reason;  // exact, or a prefix ending in "..."
    int socks_error;     // the code of OnSocksError, 0 for none
  };
  const std::string nobody = "http://127.0.0.1:" + NoServer() + "/x";
  const Case cases[] = {
      {"wrong password", MicrosocksAuth(), "5", true, "bad", Nginx() + "/small.txt", 20015,
       "socks authentication failed (Error #20015)", 20015},
      {"wrong password, perl", PerlSocksAuth(), "5", true, "bad", Nginx() + "/small.txt", 20015,
       "socks authentication failed (Error #20015)", 20015},
      {"authentication the server does not offer", Microsocks(), "5", true, kSocksPassword,
       Nginx() + "/small.txt", 20003, "authentification method not acceptable (Error #20003)",
       20003},
      {"version 5 target refused", PerlSocks(), "5", false, "", nobody, 20008,
       "connection refused (Error #20008)", 20008},
      {"version 4 target refused", PerlSocks(), "4", false, "", nobody, 20008,
       "connection refused (Error #20008)", 20008},
      {"version 4 resolves locally", PerlSocks(), "4", false, "", SocksOnly("nginx") + "/small.txt",
       -1, "can't resolve hostname to IP address", 0},
      {"no SOCKS, name unknown here", "", "5", false, "", SocksOnly("nginx") + "/", -1,
       "can't resolve hostname to IP address", 0},
      {"SOCKS server not listening", NoServer(), "5", false, "", Nginx() + "/small.txt", 10061,
       "Connection refused (Error #10061)", 0},
      {"user name too long", MicrosocksAuth(), "5", true, kSocksPassword, Nginx() + "/small.txt",
       20014, "can't connect: socks user code longer than 255 bytes (Error #20014)", 20014},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Client c;
    if (!k.socks_port.empty()) c.Socks(k.socks_port, k.level, k.authenticate, k.password);
    if (k.error == 20014) c.http.SetSocksUsercode(std::string(300, 'u'));
    c.http.URL = k.url;
    ASSERT_TRUE(c.Run(rqGet));
    PumpFor(100);  // nothing more may come
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(c.http.State(), hsReady);
    EXPECT_EQ(c.http.ResponseStatus(), 404);
    EXPECT_EQ(c.http.ResponseReason(), k.reason);
    if (k.error < 0) {
      EXPECT_NE(c.last_error, 0);
    } else {
      EXPECT_EQ(c.last_error, k.error);
    }
    const std::string socks_error = "socks error " + std::to_string(k.socks_error) + " ";
    const bool reported = std::any_of(c.events.begin(), c.events.end(),
                                      [&](const auto& e) { return e.rfind(socks_error, 0) == 0; });
    EXPECT_EQ(reported, k.socks_error != 0);
    EXPECT_TRUE(c.doc.Bytes().empty());
    try {
      c.http.Get();
      ADD_FAILURE();
    } catch (const EHttpException& e) {
      EXPECT_EQ(e.what(), k.reason);
      EXPECT_EQ(e.ErrorCode(), 404);
    }
  }
}

}  // namespace
