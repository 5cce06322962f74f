// THttpCli over https against nginx with certificates made by openssl for the test
// (tests/net/http/peers/peers.py nginx_tls): the system's Schannel does TLS and its SSL policy
// checks the chain and the name. The test's CA is trusted through a bundle bind-mounted over
// the system's in a mount namespace of the test's own (peers/trust_test_ca.sh); run without
// it (QUORVEL_TLS_UNTRUSTED=1) the same server must be refused.
//
// Wine imports the host's roots once per wineserver session, into a volatile registry key that
// the first process to open the root store creates: the key is dropped before and after the
// tests, so that this process reads the bundle it sees and no later one keeps the test's CA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../peer_ports.h"
#include "http_test_client_win.h"
#include "net/socket/tls_failure.h"

namespace {

std::string Url(const std::string& server, const std::string& path) {
  return "https://localhost:" + PeerPort("nginx_tls", server) + path;
}

using Client = HttpTestClient;

class FreshRootStore : public ::testing::Environment {
 public:
  void SetUp() override { Drop(); }
  void TearDown() override { Drop(); }

 private:
  static void Drop() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                   "Software\\Microsoft\\SystemCertificates\\Root\\Certificates");
  }
};
const auto* const kFreshRootStore = ::testing::AddGlobalTestEnvironment(new FreshRootStore);

bool Untrusted() { return std::getenv("QUORVEL_TLS_UNTRUSTED") != nullptr; }

TEST(THttpCliTls, DocumentsFromATrustedServer) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  for (const char* ver : {"1.0", "1.1"}) {
    Client c;
    c.http.SetRequestVer(ver);
    c.http.URL = Url("trusted", "/small.txt");
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.http.ResponseStatus(), 200) << c.http.ResponseReason();
    EXPECT_EQ(c.doc.Bytes(), SmallDocument());
    EXPECT_EQ(c.last_error, 0);
    // A document of many records, whole.
    c.doc.SetSize(0);
    c.http.URL = Url("trusted", "/big.bin");
    ASSERT_TRUE(c.Run(rqGet));
    std::string big(1'000'003, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 256);
    EXPECT_TRUE(c.doc.Bytes() == big) << c.doc.Bytes().size();
    // The synchronous form, and a HEAD.
    c.doc.SetSize(0);
    c.http.URL = Url("trusted", "/page.html");
    c.http.Get();
    EXPECT_EQ(c.doc.Bytes(), "<html><body>page</body></html>\n");
    c.http.Head();
    EXPECT_EQ(c.http.ResponseStatus(), 200);
  }
}

TEST(THttpCliTls, KeptAliveConnectionCarriesTheNextRequest) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  Client c;
  c.http.SetRequestVer("1.1");
  int lookups = 0;
  c.http.OnStateChange = [&](TObject*) { lookups += c.http.State() == hsDnsLookup; };
  for (int i = 0; i < 3; ++i) {
    c.doc.SetSize(0);
    c.http.URL = Url("trusted", "/small.txt");
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.doc.Bytes(), SmallDocument()) << i;
  }
  EXPECT_EQ(lookups, 1);
  // A relocation on the same server stays on the encrypted connection.
  c.doc.SetSize(0);
  c.http.URL = Url("trusted", "/to-https");
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
}

TEST(THttpCliTls, RelocationToPlainHttpIsRefused) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  Client c;
  int changes = 0;
  c.http.OnLocationChange = [&](TObject*) { ++changes; };
  c.http.URL = Url("trusted", "/to-http");
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 404);
  EXPECT_EQ(c.last_error, httpErrRelocation);
  EXPECT_EQ(c.http.ResponseReason(), "Relocation from https to http://localhost:" +
                                         PeerPort("nginx_tls", "plain") + "/small.txt refused");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(c.doc.Bytes().empty());
}

// Servers the system must refuse: each ends the request with a text that says why and a code
// of its own, and nothing is fetched in the clear instead.
TEST(THttpCliTls, RefusedServers) {
  struct Case {
    const char* server;
    std::uint16_t error;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"expired", tlsExpired, "has expired or is not yet valid"},
      {"wrong", tlsWrongName, "does not name localhost"},
      {"self", tlsUntrusted, "is not trusted"},
      {"tls10", tlsHandshakeFailed, "TLS: the handshake with localhost failed"},
  };
  if (Untrusted()) cases.push_back({"trusted", tlsUntrusted, "is not trusted"});
  for (const Case& k : cases) {
    Client c;
    c.http.URL = Url(k.server, "/small.txt");
    ASSERT_TRUE(c.Run(rqGet)) << k.server;
    PumpFor(50);
    EXPECT_EQ(c.done, 1) << k.server;
    EXPECT_EQ(c.http.ResponseStatus(), 404) << k.server;
    EXPECT_EQ(c.last_error, k.error) << k.server << ": " << c.http.ResponseReason();
    EXPECT_NE(c.http.ResponseReason().find(k.reason), std::string::npos)
        << k.server << ": " << c.http.ResponseReason();
    EXPECT_TRUE(c.doc.Bytes().empty()) << k.server;
    EXPECT_EQ(c.http.State(), hsReady);
    try {
      c.http.Get();
      ADD_FAILURE() << k.server;
    } catch (const EHttpException& e) {
      EXPECT_EQ(e.ErrorCode(), 404);
      EXPECT_NE(std::string(e.what()).find(k.reason), std::string::npos) << e.what();
    }
  }
}

// A server that ends the connection inside the handshake, by a close or a reset: a failure
// with its text, never an answer.
TEST(THttpCliTls, AServerThatLeavesDuringTheHandshake) {
  for (const char* peer : {"close-after", "reset"}) {
    Client c;
    c.http.URL = "https://127.0.0.1:" + PeerPort("tcp_peer", peer) + "/small.txt";
    ASSERT_TRUE(c.Run(rqGet)) << peer;
    EXPECT_EQ(c.done, 1) << peer;
    EXPECT_NE(c.last_error, 0) << peer;
    EXPECT_EQ(c.http.ResponseStatus(), 404) << peer << ": " << c.http.ResponseReason();
    EXPECT_NE(c.http.ResponseReason(), "") << peer;
    EXPECT_TRUE(c.doc.Bytes().empty()) << peer;
    EXPECT_THROW(c.http.Get(), EHttpException) << peer;
  }
}

// An address in the URL is checked against the certificate's IP names, not its DNS names.
TEST(THttpCliTls, AnAddressForAName) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  struct Case {
    const char* server;
    int status;
    std::uint16_t error;
  };
  // "trusted" names localhost and 127.0.0.1; "wrong" names wrong.example only.
  for (const Case& k : {Case{"trusted", 200, 0}, Case{"wrong", 404, tlsWrongName}}) {
    Client c;
    c.http.URL = "https://127.0.0.1:" + PeerPort("nginx_tls", k.server) + "/small.txt";
    ASSERT_TRUE(c.Run(rqGet)) << k.server;
    EXPECT_EQ(c.http.ResponseStatus(), k.status) << k.server << ": " << c.http.ResponseReason();
    EXPECT_EQ(c.last_error, k.error) << k.server;
    EXPECT_EQ(c.doc.Bytes(), k.status == 200 ? SmallDocument() : "") << k.server;
    if (k.error) {
      EXPECT_NE(c.http.ResponseReason().find("does not name 127.0.0.1"), std::string::npos)
          << c.http.ResponseReason();
    }
  }
}

// https through squid's CONNECT: the tunnel asks for the proxy's credentials (Basic or NTLM),
// which go to the proxy only; TLS runs inside the tunnel to the server.
TEST(THttpCliTls, ThroughAProxysTunnel) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  struct Case {
    const char* user;
    const char* password;
    THttpCliOptions options;
    int status;
  };
  const Case cases[] = {
      {"proxy", "pw", httpoNoNTLMAuth, 200},  {"proxy", "pw", 0, 200}, {"", "", 0, 407},
      {"proxy", "bad", httpoNoNTLMAuth, 407}, {"", "", 0, 200},  // squid's port that asks for none
  };
  for (const Case& k : cases) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      const bool open = k.status == 200 && !*k.user;
      c.http.Proxy = "127.0.0.1:" + PeerPort("squid", open ? "open" : "port");
      c.http.ProxyUsername = k.user;
      c.http.ProxyPassword = k.password;
      c.http.Options = k.options;
      std::vector<std::string> sent;
      c.http.OnCommand = [&](TObject*, std::string& line) { sent.push_back(line); };
      c.http.URL = Url("trusted", "/small.txt");
      ASSERT_TRUE(c.Run(rqGet)) << k.user << " " << ver;
      EXPECT_EQ(c.http.ResponseStatus(), k.status)
          << k.user << ":" << k.password << " " << int(k.options) << " " << ver << ": "
          << c.http.ResponseReason();
      if (k.status == 200) {
        EXPECT_EQ(c.doc.Bytes(), SmallDocument());
        // The request inside the tunnel carries nothing for the proxy.
        const auto get = std::find_if(sent.begin(), sent.end(), [](const std::string& line) {
          return line.rfind("GET ", 0) == 0;
        });
        ASSERT_NE(get, sent.end());
        EXPECT_EQ(*get, std::string("GET /small.txt HTTP/") + ver);
        for (auto it = get; it != sent.end(); ++it) {
          EXPECT_EQ(it->rfind("Proxy-Authorization", 0), std::string::npos) << *it;
        }
      }
    }
  }
}

// https through SOCKS 5 (microsocks): the SOCKS server connects, TLS runs end to end.
TEST(THttpCliTls, ThroughSocks) {
  if (Untrusted()) GTEST_SKIP() << "run with the test CA trusted";
  Client c;
  c.http.SetRequestVer("1.1");
  c.http.SetSocksServer("127.0.0.1");
  c.http.SetSocksPort(PeerPort("microsocks"));
  c.http.SetSocksLevel("5");
  for (const char* path : {"/small.txt", "/to-https"}) {
    c.doc.SetSize(0);
    c.http.URL = Url("trusted", path);
    ASSERT_TRUE(c.Run(rqGet)) << path;
    EXPECT_EQ(c.http.ResponseStatus(), 200) << path << ": " << c.http.ResponseReason();
    EXPECT_EQ(c.doc.Bytes(), SmallDocument()) << path;
  }
  // A refused certificate through SOCKS is refused all the same.
  c.http.URL = Url("self", "/small.txt");
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.last_error, tlsUntrusted) << c.http.ResponseReason();
}

}  // namespace
