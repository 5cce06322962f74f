// THttpCli against real servers on 127.0.0.1 (started by the CTest fixtures of
// tests/net/http/peers): nginx, Python's http.server, a scripted raw server, an NTLM-checking
// node server, tinyproxy and squid.
// Before windows.h: the connect time-out's test makes a listener of its own.
#include <winsock2.h>
// needs winsock2.h first
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../peer_ports.h"
#include "app/application_win.h"
#include "base/stream.h"
#include "http_test_client_win.h"
#include "net/http/http_cli_win.h"

namespace {

std::string Nginx() { return "http://127.0.0.1:" + PeerPort("nginx"); }
std::string PyHttp() { return "http://127.0.0.1:" + PeerPort("pyhttp"); }
std::string Raw() { return "http://127.0.0.1:" + PeerPort("raw"); }
std::string Ntlm() { return "http://127.0.0.1:" + PeerPort("ntlm"); }
std::string Tinyproxy() { return "127.0.0.1:" + PeerPort("tinyproxy"); }
std::string Squid() { return "127.0.0.1:" + PeerPort("squid"); }
// Held bound by the TCP peers without listening: connections there are refused.
std::string Nobody() { return "http://127.0.0.1:" + PeerPort("tcp_peer", "refused"); }

std::string BigDocument(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

const char* StateName(THttpState state) {
  static const char* const names[] = {"ready",       "notconnected",  "connected",
                                      "dnslookup",   "dnslookupdone", "waitingheader",
                                      "waitingbody", "bodyreceived",  "waitingproxyconnect",
                                      "closing",     "aborting"};
  return names[state];
}

using Client = HttpTestClient;

TEST(THttpCli, DefaultsAndMisuse) {
  THttpCli http;
  EXPECT_EQ(http.State(), hsReady);
  EXPECT_EQ(http.RequestVer(), "1.0");
  EXPECT_EQ(http.ProxyPort, "80");
  EXPECT_EQ(http.Agent, "Mozilla/4.0 (compatible; HttpCli)");
  EXPECT_EQ(http.ContentLength(), -1);
  http.SetRequestVer("1.1");
  http.SetRequestVer("1.1");
  EXPECT_EQ(http.RequestVer(), "1.1");
  try {
    http.SetRequestVer("2.0");
    ADD_FAILURE();
  } catch (const EHttpException& e) {
    EXPECT_STREQ(e.what(), "Insupported HTTP version");
    EXPECT_EQ(e.ErrorCode(), 5);
  }
  EXPECT_EQ(http.RequestVer(), "1.1");

  http.URL = Nginx() + "/small.txt";
  TMemoryStream empty;
  TMemoryStream used("abc");
  used.SetPosition(3);
  for (TStream* stream : {static_cast<TStream*>(nullptr), static_cast<TStream*>(&empty),
                          static_cast<TStream*>(&used)}) {
    http.SendStream = stream;
    try {
      http.Post();
      ADD_FAILURE();
    } catch (const EHttpException& e) {
      EXPECT_STREQ(e.what(), "HTTP component has nothing to post or put");
      EXPECT_EQ(e.ErrorCode(), 2);
    }
    EXPECT_EQ(http.State(), hsReady);
  }
}

TEST(THttpCli, SynchronousGetFromNginx) {
  Client c;
  c.http.URL = Nginx() + "/small.txt";
  c.http.Get();
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.http.ResponseReason(), "OK");
  EXPECT_EQ(c.http.ResponseVer(), "1.1");
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  EXPECT_EQ(c.http.ContentLength(), static_cast<std::int64_t>(SmallDocument().size()));
  EXPECT_EQ(c.http.ReceivedBytes(), c.http.ContentLength());
  EXPECT_EQ(c.http.ContentType(), "text/plain");
  EXPECT_EQ(c.http.DocName(), "small.txt");
  EXPECT_EQ(c.http.State(), hsReady);
  ASSERT_FALSE(c.http.ResponseHeader().empty());
  EXPECT_EQ(c.http.ResponseHeader().front(), "HTTP/1.1 200 OK");
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.last_error, 0);
}

TEST(THttpCli, DocumentsOfEverySizeArriveWhole) {
  struct Case {
    std::string url;
    std::string bytes;
    const char* ver;
  };
  const Case cases[] = {
      {Nginx() + "/big.bin", BigDocument(1'000'003), "1.0"},
      {Nginx() + "/big.bin", BigDocument(1'000'003), "1.1"},
      {Nginx() + "/exact.bin", BigDocument(8190), "1.1"},
      {PyHttp() + "/big.bin", BigDocument(1'000'003), "1.0"},
  };
  for (const Case& k : cases) {
    Client c;
    c.http.SetRequestVer(k.ver);
    c.http.URL = k.url;
    std::int32_t pieces_total = 0;
    c.http.OnDocData = [&](TObject*, const void*, std::int32_t len) { pieces_total += len; };
    ASSERT_TRUE(c.Run(rqGet)) << k.url;
    EXPECT_EQ(c.http.ResponseStatus(), 200) << k.url;
    EXPECT_TRUE(c.doc.Bytes() == k.bytes) << k.url << " " << k.ver << ": " << c.doc.Bytes().size();
    EXPECT_EQ(pieces_total, static_cast<std::int32_t>(k.bytes.size())) << k.url;
  }
}

// The order of events of a plain GET that the server ends by closing the connection.
TEST(THttpCli, EventOrderOfAPlainGet) {
  Client c;
  std::vector<std::string> events;
  THttpCli& h = c.http;
  const auto note = [&](const char* name) {
    return [&events, name](TObject*) { events.push_back(name); };
  };
  h.OnStateChange = [&](TObject*) {
    events.push_back(std::string("state ") + StateName(h.State()));
  };
  h.OnSessionConnected = note("SessionConnected");
  h.OnSessionClosed = note("SessionClosed");
  h.OnRequestHeaderBegin = note("RequestHeaderBegin");
  h.OnRequestHeaderEnd = note("RequestHeaderEnd");
  h.OnBeforeHeaderSend = [&](TObject*, const std::string&, std::vector<std::string>&) {
    events.push_back("BeforeHeaderSend");
  };
  h.OnCommand = [&](TObject*, std::string& s) {
    events.push_back(s.empty() ? "Command blank" : "Command");
  };
  h.OnHeaderBegin = note("HeaderBegin");
  h.OnHeaderData = note("HeaderData");
  h.OnHeaderEnd = note("HeaderEnd");
  h.OnDocBegin = note("DocBegin");
  h.OnDocData = [&](TObject*, const void*, std::int32_t) {
    if (events.back() != "DocData") events.push_back("DocData");
  };
  h.OnDocEnd = note("DocEnd");
  h.OnRequestDone = [&](TObject*, THttpRequest rq, std::uint16_t error) {
    events.push_back("RequestDone " + std::to_string(rq) + " " + std::to_string(error));
    ++c.done;
  };
  h.URL = PyHttp() + "/small.txt";
  ASSERT_TRUE(c.Run(rqGet));
  PumpFor(200);  // nothing may follow the end

  std::vector<std::string> expected = {
      "state notconnected", "state dnslookup",     "state dnslookupdone", "state connected",
      "SessionConnected",   "state waitingheader", "RequestHeaderBegin",  "BeforeHeaderSend"};
  for (int i = 0; i < 4; ++i) expected.push_back("Command");  // GET, Accept, User-Agent, Host
  expected.insert(expected.end(), {"RequestHeaderEnd", "Command blank", "HeaderBegin"});
  const std::size_t header_lines = c.http.ResponseHeader().size();
  for (std::size_t i = 0; i < header_lines; ++i) expected.push_back("HeaderData");
  expected.insert(expected.end(),
                  {"HeaderEnd", "state waitingbody", "DocBegin", "DocData", "state bodyreceived",
                   "DocEnd", "SessionClosed", "state ready", "RequestDone 1 0"});
  EXPECT_EQ(events, expected);
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
}

TEST(THttpCli, KeptAliveConnectionIsReused) {
  Client c;
  c.http.SetRequestVer("1.1");
  std::vector<THttpState> states;
  c.http.OnStateChange = [&](TObject*) { states.push_back(c.http.State()); };
  c.http.URL = Nginx() + "/small.txt";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.Socket().State(), wsConnected);
  states.clear();
  c.doc.SetSize(0);
  c.http.URL = Nginx() + "/page.html";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.doc.Bytes(), "<html><body>page</body></html>\n");
  const std::vector<THttpState> reused = {hsNotConnected, hsConnected,    hsWaitingHeader,
                                          hsWaitingBody,  hsBodyReceived, hsReady};
  EXPECT_EQ(states, reused);
  // rqClose ends the kept-alive connection.
  ASSERT_TRUE(c.Run(rqClose));
  EXPECT_EQ(c.http.Socket().State(), wsClosed);
  EXPECT_EQ(c.http.ResponseStatus(), 200);
}

// A server that keeps the connection open after its answer but closes it without reading the
// next request: that request goes once more, on a new connection.
TEST(THttpCli, RequestOnAConnectionTheServerClosesGoesOnANewOne) {
  Client c;
  c.http.SetRequestVer("1.1");
  int lookups = 0;
  c.http.OnStateChange = [&](TObject*) { lookups += c.http.State() == hsDnsLookup; };
  c.http.URL = Raw() + "/kept";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.doc.Bytes(), "ok");
  ASSERT_EQ(c.http.Socket().State(), wsConnected);
  c.doc.SetSize(0);
  c.http.URL = Raw() + "/chunked";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), std::string(0x1A, 'a') + std::string(0x10, 'b'));
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(c.done, 2);
}

TEST(THttpCli, BusyWhileARequestRuns) {
  Client c;
  c.http.URL = Raw() + "/trickle";
  c.http.StartRequest(rqGet);
  for (THttpRequest rq : {rqGet, rqHead}) {
    try {
      c.http.StartRequest(rq);
      ADD_FAILURE();
    } catch (const EHttpException& e) {
      EXPECT_STREQ(e.what(), "HTTP component is busy");
      EXPECT_EQ(e.ErrorCode(), 1);
    }
  }
  ASSERT_TRUE(PumpUntil([&] { return c.done == 1; }));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), std::string(10000, 'p'));
}

TEST(THttpCli, SynchronousRequestKeepsTimersRunning) {
  // Waiting through the program's application object, and without one (a bare thread).
  for (bool with_application : {true, false}) {
    std::unique_ptr<TApplication> application;
    if (with_application) application = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    static int ticks = 0;
    ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    Client c;
    c.http.URL = Raw() + "/trickle";  // about a second
    c.http.Get();
    KillTimer(nullptr, timer);
    EXPECT_EQ(c.doc.Bytes(), std::string(10000, 'p')) << with_application;
    EXPECT_GT(ticks, 5) << with_application;
  }
}

// The bytes i % 251 for i below `size`, as the raw server makes them.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Answers of the scripted raw server: status, body, and what the client made of them.
TEST(THttpCli, OddAnswers) {
  struct Case {
    const char* path;
    THttpRequest rq;
    int status;
    std::string body;
    std::int64_t content_length;
  };
  const std::string chunks = std::string(0x1A, 'a') + std::string(0x10, 'b');
  const Case cases[] = {
      {"/continue", rqGet, 200, "hello", 5},
      {"/chunked", rqGet, 200, chunks, -1},
      {"/chunked-caps", rqGet, 200, chunks, -1},
      {"/chunked-big", rqGet, 200, Pattern(0x18000) + Pattern(3) + Pattern(0x20000), -1},
      {"/overlong", rqGet, 200, Pattern(100000), 100000},
      {"/until-close", rqGet, 200, std::string(3000, 'z'), -1},
      {"/head500", rqHead, 200, "", 500},
      {"/204", rqGet, 204, "", -1},
      {"/304", rqGet, 304, "", -1},
      {"/long-header", rqGet, 200, "five!", 5},
      {"/range", rqGet, 206, "0123456789", 10},
  };
  for (const Case& k : cases) {
    Client c;
    c.http.SetRequestVer("1.1");
    c.http.URL = Raw() + k.path;
    ASSERT_TRUE(c.Run(k.rq, 10000)) << k.path;
    EXPECT_EQ(c.http.ResponseStatus(), k.status) << k.path;
    EXPECT_EQ(c.doc.Bytes(), k.body) << k.path;
    EXPECT_EQ(c.http.ContentLength(), k.content_length) << k.path;
    EXPECT_EQ(c.http.ReceivedBytes(), static_cast<std::int64_t>(k.body.size())) << k.path;
  }
}

TEST(THttpCli, OddAnswerDetails) {
  {
    Client c;
    c.http.SetRequestVer("1.1");
    c.http.URL = Raw() + "/continue";
    ASSERT_TRUE(c.Run(rqGet));
    ASSERT_FALSE(c.http.ResponseHeader().empty());
    EXPECT_EQ(c.http.ResponseHeader().front(), "HTTP/1.1 200 OK");  // the 100 is gone
  }
  {
    Client c;
    c.http.URL = Raw() + "/long-header";
    ASSERT_TRUE(c.Run(rqGet));
    ASSERT_EQ(c.http.ResponseHeader().size(), 3u);
    const std::string& cut = c.http.ResponseHeader()[1];
    EXPECT_EQ(cut.substr(0, 9), "X-Long: L");
    EXPECT_LE(cut.size(), HttpReceiveBuffer::kCapacity);
    EXPECT_EQ(c.http.ResponseHeader()[2], "Content-Length: 5");
  }
  {
    Client c;
    c.http.URL = Raw() + "/range";
    c.http.ContentRangeBegin = "10";
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.http.ContentRangeBegin, "10");
    EXPECT_EQ(c.http.ContentRangeEnd, "19");
    EXPECT_EQ(c.http.AcceptRanges(), "bytes");
  }
  {
    Client c;
    std::string cookie;
    c.http.OnCookie = [&](TObject*, const std::string& data, bool& accept) {
      cookie = data;
      EXPECT_TRUE(accept);
    };
    c.http.URL = Raw() + "/cookie";
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(cookie, "session=abc; path=/");
  }
  {  // an HTML answer for a program name gets the extension htm
    Client c;
    c.http.URL = Nginx() + "/dir/";
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.http.DocName(), "document.htm");
  }
}

TEST(THttpCli, RequestHeaderAsSent) {
  Client c;
  c.http.URL = Raw() + "/echo?x=1";
  c.http.NoCache = true;
  c.http.Cookie = "c=1";
  c.http.ModifiedSince = 38718.37850694444;  // 2006-01-01 09:05:03
  c.http.OnBeforeHeaderSend = [](TObject*, const std::string& method,
                                 std::vector<std::string>& headers) {
    EXPECT_EQ(method, "GET");
    headers.push_back("X-Added: 1");
  };
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.doc.Bytes(),
            "GET /echo?x=1 HTTP/1.0\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/4.0 (compatible; HttpCli)\r\n"
            "Host: 127.0.0.1\r\n"
            "Pragma: no-cache\r\n"
            "If-Modified-Since: Sun, 01 Jan 2006 09:05:03 GMT\r\n"
            "Cookie: c=1\r\n"
            "X-Added: 1\r\n\r\n");
  EXPECT_EQ(c.http.DocName(), "echo");
}

TEST(THttpCli, PostBodyReachesTheServer) {
  Client c;
  TMemoryStream body(std::string(20000, 'q') + "end");
  body.SetPosition(3);  // sent from its position on
  c.http.SendStream = &body;
  c.http.URL = Raw() + "/echo";
  std::int64_t sent = 0;
  c.http.OnSendData = [&](TObject*, const void*, std::int32_t len) { sent += len; };
  ASSERT_TRUE(c.Run(rqPost));
  EXPECT_EQ(sent, 20000);
  const std::string& echo = c.doc.Bytes();
  EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(echo.find("Content-Length: 20000\r\n"), std::string::npos);
  ASSERT_GE(echo.size(), 20000u);
  EXPECT_EQ(echo.substr(echo.size() - 20000), std::string(19997, 'q') + "end");
}

TEST(THttpCli, Relocations) {
  struct Case {
    std::string url;
    THttpRequest rq;
    std::string body;
    std::string location;
    int location_changes;
  };
  const std::string index = "<html>index</html>\n";
  const Case cases[] = {
      // kept-alive connection
      {Nginx() + "/redirect", rqGet, SmallDocument(), Nginx() + "/small.txt", 1},
      {Nginx() + "/redirect-absolute", rqGet, "<html><body>page</body></html>\n",
       Nginx() + "/page.html", 1},
      {Nginx() + "/redirect-relative", rqGet, index, Nginx() + "/dir/", 1},
      // HTTP/1.0 server that closes: a new connection
      {PyHttp() + "/dir", rqGet, index, PyHttp() + "/dir/", 1},
      // a HEAD answered by a relocation has no body, on a connection that may stay open
      {Nginx() + "/redirect", rqHead, "", Nginx() + "/small.txt", 1},
      // a bodiless relocation on a connection the server closes without saying so
      {Raw() + "/moved-empty", rqGet, std::string(0x1A, 'a') + std::string(0x10, 'b'),
       Raw() + "/chunked", 1},
  };
  for (const Case& k : cases) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      int changes = 0;
      c.http.OnLocationChange = [&](TObject*) { ++changes; };
      c.http.URL = k.url;
      ASSERT_TRUE(c.Run(k.rq)) << k.url;
      EXPECT_EQ(c.http.ResponseStatus(), 200) << k.url << " " << ver;
      EXPECT_EQ(c.doc.Bytes(), k.body) << k.url << " " << ver;
      EXPECT_EQ(c.http.Location(), k.location) << k.url << " " << ver;
      EXPECT_EQ(changes, k.location_changes) << k.url << " " << ver;
      EXPECT_EQ(c.done, 1);
    }
  }
}

TEST(THttpCli, PostAnsweredByRelocationIsRepeatedAsGet) {
  Client c;
  TMemoryStream body("a=1&b=2");
  c.http.SendStream = &body;
  c.http.SetRequestVer("1.1");
  c.http.URL = Nginx() + "/post-target";
  std::vector<std::string> request_lines;
  c.http.OnCommand = [&](TObject*, std::string& s) {
    if (s.find(" HTTP/") != std::string::npos) request_lines.push_back(s);
  };
  ASSERT_TRUE(c.Run(rqPost));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  const std::vector<std::string> expected = {"POST /post-target HTTP/1.1",
                                             "GET /small.txt HTTP/1.1"};
  EXPECT_EQ(request_lines, expected);
}

TEST(THttpCli, RelocationLoopStopsAtTheLimit) {
  Client c;
  c.http.SetRequestVer("1.1");
  int changes = 0;
  c.http.OnLocationChange = [&](TObject*) { ++changes; };
  c.http.URL = Nginx() + "/loop";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(changes, kMaxRelocations);
  EXPECT_EQ(c.http.ResponseStatus(), 302);
  EXPECT_EQ(c.http.Location(), Nginx() + "/loop");
  EXPECT_NE(c.http.ResponseReason().find("limit of 20"), std::string::npos)
      << c.http.ResponseReason();
  // The 302's own body is what the document holds.
  EXPECT_NE(c.doc.Bytes().find("302"), std::string::npos);
}

TEST(THttpCli, RefusedConnection) {
  Client c;
  c.http.URL = Nobody() + "/x";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 404);
  EXPECT_EQ(c.http.ResponseReason(), "Connection refused (Error #10061)");
  EXPECT_EQ(c.last_error, 10061);
  try {
    c.http.Get();
    ADD_FAILURE();
  } catch (const EHttpException& e) {
    EXPECT_STREQ(e.what(), "Connection refused (Error #10061)");
    EXPECT_EQ(e.ErrorCode(), 404);
  }
}

TEST(THttpCli, TimeOutDefaults) {
  THttpCli http;
  EXPECT_EQ(http.ConnectTimeout(), 30000);
  EXPECT_EQ(http.IdleTimeout(), 60000);
  http.SetConnectTimeout(0);
  http.SetIdleTimeout(-5);
  EXPECT_EQ(http.ConnectTimeout(), 0);
  EXPECT_EQ(http.IdleTimeout(), 0);
}

// A server that goes silent ends the request with the idle time-out, in either form; one that
// keeps sending within the limit does not.
TEST(THttpCli, IdleTimeout) {
  struct Row {
    const char* path;
    std::int64_t received;
  };
  for (const Row& row : {Row{"/silent", 0}, Row{"/stall-after-header", 100}}) {
    SCOPED_TRACE(row.path);
    Client c;
    c.http.SetIdleTimeout(400);
    c.http.URL = Raw() + row.path;
    ASSERT_TRUE(c.Run(rqGet, 15000));
    EXPECT_EQ(c.last_error, httpErrIdleTimeout);
    EXPECT_EQ(c.http.ResponseStatus(), 404);
    EXPECT_EQ(c.http.ResponseReason(), kHttpIdleTimeoutReason);
    EXPECT_EQ(c.http.ReceivedBytes(), row.received);
    EXPECT_EQ(c.http.State(), hsReady);
    try {
      c.http.Get();
      ADD_FAILURE();
    } catch (const EHttpException& e) {
      EXPECT_STREQ(e.what(), kHttpIdleTimeoutReason);
      EXPECT_EQ(e.ErrorCode(), 404);
    }
    // Usable again.
    c.http.URL = Nginx() + "/small.txt";
    c.doc.SetSize(0);
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  }
  // Pieces a tenth of a second apart never leave the connection silent for 400 ms.
  Client c;
  c.http.SetIdleTimeout(400);
  c.http.URL = Raw() + "/trickle";
  c.http.Get();
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Size(), 10000);
  // No limit: the silent server holds the request until it is aborted.
  Client unlimited;
  unlimited.http.SetIdleTimeout(0);
  unlimited.http.URL = Raw() + "/silent";
  unlimited.http.StartRequest(rqGet);
  EXPECT_FALSE(PumpUntil([&] { return unlimited.done > 0; }, 1000));
  unlimited.http.Abort();
  ASSERT_TRUE(PumpUntil([&] { return unlimited.done > 0; }));
  EXPECT_EQ(unlimited.last_error, 3);
}

// A listener whose queue of connections is full: the connection is never made and the
// connect time-out ends the request.
TEST(THttpCli, ConnectTimeout) {
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  int length = sizeof(address);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Connections that are never accepted fill the queue.
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 8; ++i) {
    SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonblocking = 1;
    ioctlsocket(filler, FIONBIO, &nonblocking);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers.push_back(filler);
  }
  PumpFor(200);
  Client c;
  c.http.SetConnectTimeout(500);
  c.http.URL = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  ASSERT_TRUE(c.Run(rqGet, 15000));
  EXPECT_EQ(c.last_error, httpErrConnectTimeout);
  EXPECT_EQ(c.http.ResponseReason(), kHttpConnectTimeoutReason);
  EXPECT_EQ(c.http.State(), hsReady);
  try {
    c.http.Get();
    ADD_FAILURE();
  } catch (const EHttpException& e) {
    EXPECT_STREQ(e.what(), kHttpConnectTimeoutReason);
  }
  for (SOCKET filler : fillers) closesocket(filler);
  closesocket(listener);
  WSACleanup();
}

TEST(THttpCli, BasicAuthentication) {
  struct Case {
    std::string url;
    std::string user, password;
    THttpCliOptions options;
    int status;
    int requests;  // request lines sent
  };
  const Case cases[] = {
      {Raw() + "/basic", "alice", "s3cret", 0, 200, 2},
      {Raw() + "/basic", "alice", "wrong", 0, 401, 2},
      {Raw() + "/basic", "alice", "s3cret", httpoNoBasicAuth, 401, 1},
      {Raw() + "/basic", "", "", 0, 401, 1},
      {Nginx() + "/private/secret.txt", "alice", "s3cret", 0, 200, 2},
      {"http://alice:s3cret@127.0.0.1:" + PeerPort("nginx") + "/private/secret.txt", "", "", 0, 200,
       2},
  };
  for (const Case& k : cases) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      c.http.URL = k.url;
      c.http.Username = k.user;
      c.http.Password = k.password;
      c.http.Options = k.options;
      int requests = 0;
      c.http.OnRequestHeaderBegin = [&](TObject*) { ++requests; };
      ASSERT_TRUE(c.Run(rqGet)) << k.url;
      EXPECT_EQ(c.http.ResponseStatus(), k.status) << k.url << " " << k.user << k.password;
      EXPECT_EQ(requests, k.requests) << k.url << " " << k.user << k.password;
      EXPECT_EQ(c.done, 1);
      if (k.status == 200) {
        EXPECT_TRUE(c.doc.Bytes() == "welcome" || c.doc.Bytes() == "secret document\n")
            << c.doc.Bytes();
      }
    }
  }
}

TEST(THttpCli, NtlmCheckedByTheServer) {
  struct Case {
    const char* password;
    int status;
  };
  for (const Case& k : {Case{"s3cret", 200}, Case{"wrong", 401}}) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      c.http.URL = Ntlm() + "/doc";
      c.http.Username = "alice";
      c.http.Password = k.password;
      ASSERT_TRUE(c.Run(rqGet));
      EXPECT_EQ(c.http.ResponseStatus(), k.status) << k.password << " " << ver;
      if (k.status == 200) {
        EXPECT_EQ(c.doc.Bytes(), "NTLM accepted for alice");
      }
    }
  }
}

// A POST to a server that demands NTLM: the negotiate message goes with "Content-Length: 0"
// and no body, the authenticate message with the whole body again.
TEST(THttpCli, NtlmPostSendsItsBodyWithTheAuthenticateMessage) {
  for (const char* ver : {"1.0", "1.1"}) {
    Client c;
    c.http.SetRequestVer(ver);
    c.http.URL = Ntlm() + "/form";
    c.http.Username = "alice";
    c.http.Password = "s3cret";
    TMemoryStream body("a=1&b=2");
    c.http.SendStream = &body;
    std::vector<std::string> lengths;
    c.http.OnCommand = [&](TObject*, std::string& s) {
      if (s.rfind("Content-Length: ", 0) == 0) lengths.push_back(s.substr(16));
    };
    std::string sent;
    c.http.OnSendData = [&](TObject*, const void* data, std::int32_t len) {
      sent.append(static_cast<const char*>(data), static_cast<std::size_t>(len));
    };
    ASSERT_TRUE(c.Run(rqPost)) << ver;
    EXPECT_EQ(c.http.ResponseStatus(), 200) << ver;
    EXPECT_EQ(c.doc.Bytes(), "NTLM accepted for alice, POST a=1&b=2") << ver;
    const std::vector<std::string> expected = {"7", "0", "7"};
    EXPECT_EQ(lengths, expected) << ver;
    EXPECT_EQ(sent, "a=1&b=2a=1&b=2") << ver;
  }
}

TEST(THttpCli, ThroughProxies) {
  struct Case {
    std::string proxy;
    std::string user, password;
    THttpCliOptions options;
    int status;
  };
  const Case cases[] = {
      {Tinyproxy(), "proxy", "pw", 0, 200},
      {Tinyproxy(), "proxy", "bad", 0, 401},  // tinyproxy refuses with 401, not 407
      {Tinyproxy(), "", "", 0, 407},
      {Squid(), "proxy", "pw", 0, 200},                // NTLM preferred
      {Squid(), "proxy", "pw", httpoNoNTLMAuth, 200},  // Basic
      {Squid(), "proxy", "bad", httpoNoNTLMAuth, 407},
      {"http://" + Squid(), "proxy", "pw", 0, 200},
  };
  for (const Case& k : cases) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      c.http.Proxy = k.proxy;
      c.http.ProxyUsername = k.user;
      c.http.ProxyPassword = k.password;
      c.http.Options = k.options;
      c.http.URL = Nginx() + "/small.txt";
      ASSERT_TRUE(c.Run(rqGet, 30000)) << k.proxy;
      EXPECT_EQ(c.http.ResponseStatus(), k.status)
          << k.proxy << " " << k.user << ":" << k.password << " " << int(k.options) << " " << ver;
      if (k.status == 200) {
        EXPECT_EQ(c.doc.Bytes(), SmallDocument());
      }
    }
  }
}

TEST(THttpCli, AbortDuringLookupAndTransfer) {
  for (const std::string& url :
       {"http://localhost:" + PeerPort("raw") + "/slow", Raw() + "/slow"}) {
    Client c;
    c.http.URL = url;
    c.http.StartRequest(rqGet);
    if (url.find("localhost") == std::string::npos) {
      ASSERT_TRUE(PumpUntil([&] { return c.http.ReceivedBytes() > 0; }));
    } else {
      ASSERT_EQ(c.http.State(), hsDnsLookup);
    }
    c.http.Abort();
    ASSERT_TRUE(PumpUntil([&] { return c.done > 0; }));
    PumpFor(200);
    EXPECT_EQ(c.done, 1) << url;
    EXPECT_EQ(c.last_error, 3) << url;
    EXPECT_EQ(c.http.ResponseStatus(), 404);
    EXPECT_EQ(c.http.ResponseReason(), "Connection aborted on request");
    EXPECT_EQ(c.http.State(), hsReady);
    // The client is usable again.
    c.http.URL = Nginx() + "/small.txt";
    c.doc.SetSize(0);
    ASSERT_TRUE(c.Run(rqGet));
    EXPECT_EQ(c.doc.Bytes(), SmallDocument());
  }
}

// gzip with chunked transfer from nginx: the chunks are taken off, the gzip stays.
TEST(THttpCli, GzipChunkedFromNginx) {
  Client c;
  c.http.SetRequestVer("1.1");
  c.http.OnBeforeHeaderSend = [](TObject*, const std::string&, std::vector<std::string>& h) {
    h.push_back("Accept-Encoding: gzip");
  };
  c.http.URL = Nginx() + "/gz/small.txt";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.TransferEncoding(), "chunked");
  const std::string& gz = c.doc.Bytes();
  ASSERT_GT(gz.size(), 18u);
  EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");
  // The gzip trailer: CRC-32 and size of the original document.
  const std::string small = SmallDocument();
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : small) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  crc = ~crc;
  const auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(gz[at + k]);
    return v;
  };
  EXPECT_EQ(le32(gz.size() - 8), crc);
  EXPECT_EQ(le32(gz.size() - 4), small.size());
}

TEST(THttpCli, PutToNginx) {
  Client c;
  TMemoryStream body("put body\n");
  c.http.SendStream = &body;
  c.http.URL = Nginx() + "/put/new.txt";
  ASSERT_TRUE(c.Run(rqPut));
  EXPECT_TRUE(c.http.ResponseStatus() == 201 || c.http.ResponseStatus() == 204)
      << c.http.ResponseStatus();
  c.doc.SetSize(0);
  c.http.URL = Nginx() + "/put/new.txt";
  c.http.Get();
  EXPECT_EQ(c.doc.Bytes(), "put body\n");
}

}  // namespace

namespace {

// https through an HTTP proxy: the client asks for a tunnel, and hands the proxy's answer lines
// to OnDataPush as well. tinyproxy refuses the tunnel without credentials: its 407 is the
// request's answer, and nothing goes on in the clear. (Tunnels that open: http_cli_tls_win_test.)
TEST(THttpCli, ConnectThroughProxyForHttps) {
  Client c;
  c.http.Proxy = Tinyproxy();
  c.http.URL = "https://127.0.0.1:" + PeerPort("nginx") + "/small.txt";
  std::vector<std::string> sent, pushed;
  c.http.OnCommand = [&](TObject*, std::string& s) { sent.push_back(s); };
  c.http.OnDataPush = [&](TObject*, std::uint16_t) { pushed.push_back(c.http.DataPushLine()); };
  std::vector<THttpState> states;
  c.http.OnStateChange = [&](TObject*) { states.push_back(c.http.State()); };
  ASSERT_TRUE(c.Run(rqGet));
  const std::string target = "127.0.0.1:" + PeerPort("nginx");
  const std::vector<std::string> expected = {"CONNECT " + target + " HTTP/1.0", "Host: " + target,
                                             "User-Agent: Mozilla/4.0 (compatible; HttpCli)", ""};
  EXPECT_EQ(sent, expected);
  ASSERT_FALSE(pushed.empty());
  EXPECT_EQ(pushed.front().substr(0, 13), "HTTP/1.0 407 ");
  EXPECT_NE(std::find(states.begin(), states.end(), hsWaitingProxyConnect), states.end());
  EXPECT_EQ(c.http.State(), hsReady);
  EXPECT_EQ(c.http.ResponseStatus(), 407);
  EXPECT_EQ(c.http.TransferEncoding(), "");
  EXPECT_EQ(c.doc.Bytes().find("small"), std::string::npos);  // tinyproxy's page, not nginx's
}

}  // namespace

namespace {

// A document stream that takes only so many bytes, as a full disk would.
class FullStream : public TMemoryStream {
 public:
  explicit FullStream(std::int64_t room) : room_(room) {}
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, room_ - Size()));
    return TMemoryStream::Write(buffer, std::max(n, 0));
  }

 private:
  std::int64_t room_;
};

// A document that cannot be stored, or a handler that fails, ends the request as a failure
// instead of letting it look complete.
TEST(THttpCli, FailedWriteOrHandlerEndsTheRequest) {
  for (bool handler_fails : {false, true}) {
    Client c;
    FullStream full(100000);
    if (handler_fails) {
      c.http.OnDocData = [](TObject*, const void*, std::int32_t) {
        throw QuorvelError("handler gave up");
      };
    } else {
      c.http.DocStream = &full;
    }
    c.http.URL = Nginx() + "/big.bin";
    ASSERT_TRUE(c.Run(rqGet));
    PumpFor(200);
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(c.http.ResponseStatus(), 404);
    EXPECT_EQ(c.http.ResponseReason(),
              handler_fails ? "handler gave up" : "The document could not be written");
    EXPECT_EQ(c.http.State(), hsReady);
    try {
      c.http.Get();
      ADD_FAILURE();
    } catch (const EHttpException& e) {
      EXPECT_EQ(e.ErrorCode(), 404);
    }
  }
}

}  // namespace

namespace {

// With MultiThreaded on, the client may live in a worker thread that has no message loop of
// its own: the synchronous wait dispatches the thread's messages itself. The main thread
// dispatches nothing meanwhile.
TEST(THttpCli, SynchronousRequestsInAWorkerThread) {
  struct Work {
    std::string trickle, big;
    int status = 0;
    std::string error;
    double cpu_seconds = 0, wall_seconds = 0;
  } work;
  const auto run = [](LPVOID parameter) -> DWORD {
    auto& w = *static_cast<Work*>(parameter);
    try {
      THttpCli http;
      http.SetMultiThreaded(true);
      TMemoryStream doc;
      http.DocStream = &doc;
      http.URL = Raw() + "/trickle";  // about a second of waiting
      const DWORD start = GetTickCount();
      http.Get();
      w.wall_seconds = (GetTickCount() - start) / 1000.0;
      FILETIME created, ended, kernel, user;
      GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
      const auto seconds = [](const FILETIME& t) {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
      };
      w.cpu_seconds = seconds(kernel) + seconds(user);
      w.trickle = doc.Bytes();
      doc.SetSize(0);
      http.URL = Nginx() + "/big.bin";
      http.Get();
      w.big = doc.Bytes();
      w.status = http.ResponseStatus();
    } catch (const std::exception& e) {
      w.error = e.what();
    }
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, run, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD waited = WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  ASSERT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(work.error, "");
  EXPECT_EQ(work.trickle, std::string(10000, 'p'));
  EXPECT_TRUE(work.big == BigDocument(1'000'003)) << work.big.size();
  EXPECT_EQ(work.status, 200);
  // The wait sleeps until a message comes: a wait that spins on its time slice took 0.60 s of
  // the thread's processor time for this second of waiting, this one 0.04 s.
  EXPECT_LT(work.cpu_seconds, work.wall_seconds / 4)
      << work.cpu_seconds << " s CPU over " << work.wall_seconds << " s";
}

}  // namespace

namespace {

// Answers that are broken or cut short end as failures with a text and a code of their own,
// and the synchronous calls raise; none of them passes for a document.
TEST(THttpCli, BrokenAnswersAreFailures) {
  struct Case {
    const char* path;
    const char* reason;  // in ResponseReason
    int error;           // OnRequestDone's code; 0 for httpErrIncomplete or a socket error
  };
  const Case cases[] = {
      {"/chunk-bad-zz", "Malformed chunked body after 5 bytes", httpErrBadAnswer},
      {"/chunk-bad-neg", "Malformed chunked body after 5 bytes", httpErrBadAnswer},
      {"/chunk-bad-empty", "Malformed chunked body after 5 bytes", httpErrBadAnswer},
      {"/chunk-bad-huge", "Malformed chunked body after 5 bytes", httpErrBadAnswer},
      {"/chunk-cut", "Connection closed before the last chunk of the document (5 bytes)",
       httpErrIncomplete},
      {"/short", "Connection closed after 40 of 100 bytes of the document", httpErrIncomplete},
      // Wine reports the reset as a plain close; Windows as WSAECONNRESET.
      {"/reset-mid-body", " after 5000 of 100000 bytes of the document", 0},
      {"/http2", "Invalid status line: HTTP/2 200", httpErrBadAnswer},
      {"/icy", "Invalid status line: ICY 200 OK", httpErrBadAnswer},
      {"/http09", "Invalid status line: just a body", httpErrBadAnswer},
      {"/html", "Invalid status line: <HTML><BODY>", httpErrBadAnswer},
      {"/bad-status", "Invalid status line: HTTP/1.1 2x0 Odd", httpErrBadAnswer},
      {"/endless-header", "Answer header too long", httpErrBadAnswer},
      {"/wide-header", "Answer header too long", httpErrBadAnswer},
      {"/ctl-header", "Control character in the answer header", httpErrBadAnswer},
      {"/cr-location", "Control character in the answer header", httpErrBadAnswer},
  };
  for (const Case& k : cases) {
    for (const char* ver : {"1.0", "1.1"}) {
      Client c;
      c.http.SetRequestVer(ver);
      c.http.URL = Raw() + k.path;
      int changes = 0;
      c.http.OnLocationChange = [&](TObject*) { ++changes; };
      ASSERT_TRUE(c.Run(rqGet)) << k.path;
      PumpFor(50);
      EXPECT_EQ(c.done, 1) << k.path;
      EXPECT_EQ(c.http.ResponseStatus(), 404) << k.path << " " << ver;
      EXPECT_NE(c.http.ResponseReason().find(k.reason), std::string::npos)
          << k.path << " " << ver << ": " << c.http.ResponseReason();
      if (k.error) {
        EXPECT_EQ(c.last_error, k.error) << k.path << " " << ver;
      } else {
        EXPECT_TRUE(c.last_error == httpErrIncomplete || c.last_error >= 10000) << c.last_error;
      }
      EXPECT_EQ(changes, 0) << k.path;
      EXPECT_EQ(c.http.State(), hsReady);
      try {
        c.http.Get();
        ADD_FAILURE() << k.path << " " << ver;
      } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 404) << k.path;
        EXPECT_NE(std::string(e.what()).find(k.reason), std::string::npos) << e.what();
      }
    }
  }
}

// With both Transfer-Encoding: chunked and Content-Length, the chunks end the body; the
// connection then carries the next answer untouched.
TEST(THttpCli, ChunkedBodyIgnoresContentLengthOnAKeptConnection) {
  Client c;
  c.http.SetRequestVer("1.1");
  int lookups = 0;
  c.http.OnStateChange = [&](TObject*) { lookups += c.http.State() == hsDnsLookup; };
  c.http.URL = Raw() + "/chunked-with-length";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), std::string(0x1A, 'a') + std::string(0x10, 'b'));
  EXPECT_EQ(c.http.ReceivedBytes(), 42);
  c.doc.SetSize(0);
  c.http.URL = Raw() + "/after-chunks";
  ASSERT_TRUE(c.Run(rqGet));
  EXPECT_EQ(c.http.ResponseStatus(), 200);
  EXPECT_EQ(c.doc.Bytes(), "after");
  EXPECT_EQ(lookups, 1);  // the same connection
}

// Only 301, 302, 303, 307 and 308 are followed.
TEST(THttpCli, LocationOfOtherStatusesIsNotFollowed) {
  struct Case {
    const char* path;
    int status;
  };
  for (const Case& k : {Case{"/304-location", 304}, Case{"/300-location", 300}}) {
    Client c;
    int changes = 0;
    c.http.OnLocationChange = [&](TObject*) { ++changes; };
    c.http.URL = Raw() + k.path;
    c.http.Get();
    EXPECT_EQ(c.http.ResponseStatus(), k.status) << k.path;
    EXPECT_EQ(changes, 0) << k.path;
    EXPECT_EQ(c.http.Location(), Raw() + k.path) << k.path;
  }
}

// Credentials belong to the origin they were given for.
TEST(THttpCli, CredentialsStayWithTheirOrigin) {
  {  // after Basic, a relocation to another host name starts without Authorization
    Client c;
    c.http.Username = "alice";
    c.http.Password = "s3cret";
    c.http.URL = Raw() + "/auth-move";
    c.http.Get();
    EXPECT_EQ(c.http.ResponseStatus(), 200);
    EXPECT_EQ(c.http.Location(), "http://localhost:" + PeerPort("raw") + "/echo");
    EXPECT_EQ(c.doc.Bytes().rfind("GET /echo HTTP/1.0\r\n", 0), 0u) << c.doc.Bytes();
    EXPECT_EQ(c.doc.Bytes().find("Authorization"), std::string::npos) << c.doc.Bytes();
  }
  {  // and a challenge there is not answered with them
    Client c;
    c.http.Username = "alice";
    c.http.Password = "s3cret";
    c.http.OnBeforeHeaderSend = [](TObject*, const std::string&, std::vector<std::string>& h) {
      h.push_back("X-Move-To: http://localhost:" + PeerPort("raw") + "/basic");
    };
    std::vector<std::string> sent;
    c.http.OnCommand = [&](TObject*, std::string& line) { sent.push_back(line); };
    c.http.URL = Raw() + "/auth-move";
    c.http.Get();
    EXPECT_EQ(c.http.ResponseStatus(), 401);
    int authorizations = 0;
    for (const std::string& line : sent) authorizations += line.rfind("Authorization:", 0) == 0;
    EXPECT_EQ(authorizations, 1);  // to 127.0.0.1 only
  }
  {  // a server that asks for proxy credentials when no proxy is set gets none
    Client c;
    c.http.ProxyUsername = "proxy";
    c.http.ProxyPassword = "pw";
    int requests = 0;
    c.http.OnRequestHeaderBegin = [&](TObject*) { ++requests; };
    c.http.URL = Raw() + "/proxy-challenge";
    c.http.Get();  // a 407 is an answer, not an exception
    EXPECT_EQ(c.http.ResponseStatus(), 407);
    EXPECT_EQ(requests, 1);
  }
  {  // credentials in a URL hold for that request only
    Client c;
    c.http.URL = "http://alice:s3cret@127.0.0.1:" + PeerPort("raw") + "/basic";
    c.http.Get();
    EXPECT_EQ(c.http.ResponseStatus(), 200);
    EXPECT_EQ(c.http.Username, "");
    EXPECT_EQ(c.http.Password, "");
    c.http.URL = Raw() + "/basic";
    c.http.Get();
    EXPECT_EQ(c.http.ResponseStatus(), 401);
  }
}

// A received Content-Range is shown in ContentRangeBegin and ContentRangeEnd, never sent back
// as the next request's Range; a range the caller sets is.
TEST(THttpCli, ReceivedContentRangeIsNotSentBack) {
  Client c;
  c.http.URL = Raw() + "/range";
  c.http.Get();
  EXPECT_EQ(c.http.ContentRangeBegin, "10");
  EXPECT_EQ(c.http.ContentRangeEnd, "19");
  c.doc.SetSize(0);
  c.http.URL = Raw() + "/echo";
  c.http.Get();
  EXPECT_EQ(c.doc.Bytes().find("Range:"), std::string::npos) << c.doc.Bytes();
  c.doc.SetSize(0);
  c.http.ContentRangeBegin = "5";
  c.http.Get();
  EXPECT_NE(c.doc.Bytes().find("\r\nRange: bytes=5-\r\n"), std::string::npos) << c.doc.Bytes();
}

}  // namespace
