// Line mode and the waiting helpers of TWSocket, over real loopback connections: our own
// listening socket on the other side (so each test decides what arrives when), and a scripted
// SOCKS server of tests/net/peers/tcp_peer.py.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../peer_ports.h"
#include "app/application_win.h"
#include "net/socket/wsocket_win.h"
#include "socket_test_support_win.h"

namespace {

std::string SocksTailPort() { return PeerPort("tcp_peer", "socks5-tail"); }
std::string SilentPort() { return PeerPort("tcp_peer", "silent"); }

// A client connected to a served socket that our own listening socket accepted.
struct Pair {
  TWSocket server;
  TWSocket served;
  TWSocket client;
  std::string served_got;
  int client_closed = 0;

  Pair() {
    server.OnSessionAvailable = [this](TObject*, uint16_t) { served.Dup(server.Accept()); };
    served.OnDataAvailable = [this](TObject*, uint16_t) {
      char buffer[4096];
      const int count = served.Receive(buffer, sizeof(buffer));
      if (count > 0) served_got.append(buffer, static_cast<std::size_t>(count));
    };
    client.OnSessionClosed = [this](TObject*, uint16_t) { ++client_closed; };
  }

  // The client's settings must be made before this, as a handler would find them.
  void Connect() {
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    client.SetAddr("127.0.0.1");
    client.SetPort(server.GetBoundPort());
    client.Connect();
    ASSERT_TRUE(
        PumpUntil([&] { return client.State() == wsConnected && served.State() == wsConnected; }));
  }

  // Sends from the served side and waits until the network has carried it: the client echoes
  // (LineEcho) in the tests that need to know, others look at what the client delivered.
  void Feed(const std::string& bytes) { served.SendText(bytes); }
};

// Collects each delivery of the client, read whole with ReceiveText, with the RcvdCount seen
// at its start.
struct Lines {
  std::vector<std::string> got;
  std::vector<int32_t> counts;
  std::vector<std::string> order;  // deliveries and the close, in the order they came

  void Attach(Pair& pair) {
    TWSocket& client = pair.client;
    client.OnDataAvailable = [this, &client](TObject*, uint16_t) {
      counts.push_back(client.RcvdCount());
      got.push_back(client.ReceiveText());
      order.push_back("data " + got.back());
    };
    client.OnSessionClosed = [this, &pair](TObject*, uint16_t) {
      ++pair.client_closed;
      order.push_back("closed");
    };
  }
};

TEST(LineWSocket, LineSplitAcrossReceivesAndTheLastLineAtClose) {
  Pair pair;
  Lines lines;
  lines.Attach(pair);
  pair.client.SetLineMode(true);
  pair.client.SetLineEcho(true);  // the echo tells when the client has the bytes
  pair.Connect();
  pair.Feed("ab\r");
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got == "ab\r"; }));
  EXPECT_TRUE(lines.got.empty());
  pair.Feed("\nc");
  ASSERT_TRUE(PumpUntil([&] { return !lines.got.empty(); }));
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got == "ab\r\nc"; }));
  EXPECT_EQ(lines.got, std::vector<std::string>{"ab\r\n"});
  EXPECT_EQ(lines.counts, std::vector<int32_t>{4});
  EXPECT_EQ(pair.client.RcvdCount(), 0);  // "c" is held, but no line is pending

  pair.served.Close();
  ASSERT_TRUE(PumpUntil([&] { return pair.client_closed > 0; }));
  const std::vector<std::string> expected = {"data ab\r\n", "data c", "closed"};
  EXPECT_EQ(lines.order, expected);
  EXPECT_EQ(pair.client_closed, 1);
}

TEST(LineWSocket, TerminatorsOfAnyLength) {
  struct Case {
    std::string line_end;
    std::string stream;
    std::vector<std::string> lines;  // the last one comes with the close
  };
  const std::vector<Case> cases = {
      {"\r\n", "GET / HTTP/1.0\r\nHost: x\r\n\r\n", {"GET / HTTP/1.0\r\n", "Host: x\r\n", "\r\n"}},
      {"\n", "one\ntwo\n\nthree", {"one\n", "two\n", "\n", "three"}},
      {"<END>", "a<END>b<EN<END>>", {"a<END>", "b<EN<END>", ">"}},
  };
  for (const Case& c : cases) {
    Pair pair;
    Lines lines;
    lines.Attach(pair);
    pair.client.SetLineMode(true);
    pair.client.SetLineEnd(c.line_end);
    pair.Connect();
    pair.Feed(c.stream);
    pair.served.Close();
    ASSERT_TRUE(PumpUntil([&] { return pair.client_closed > 0; }));
    EXPECT_EQ(lines.got, c.lines) << c.line_end;
  }
}

TEST(LineWSocket, EmptyLineEndOrLineModeOffDeliversPlainData) {
  for (const bool line_mode : {false, true}) {
    Pair pair;
    std::string got;
    pair.client.OnDataAvailable = [&](TObject*, uint16_t) { got += pair.client.ReceiveText(); };
    pair.client.SetLineMode(line_mode);
    pair.client.SetLineEnd("");  // turns line delivery off
    pair.Connect();
    pair.Feed("no\r\nlines\r\nhere");
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 15; }));
    EXPECT_EQ(got, "no\r\nlines\r\nhere");
  }
}

TEST(LineWSocket, LineLimitExceeded) {
  struct Case {
    bool clear;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{true, {"xy\r\n"}}, {false, {"0123456789Axy\r\n"}}};
  for (const Case& c : cases) {
    Pair pair;
    Lines lines;
    lines.Attach(pair);
    std::vector<int32_t> exceeded;
    pair.client.OnLineLimitExceeded = [&](TObject*, int32_t count, bool& clear) {
      exceeded.push_back(count);
      EXPECT_TRUE(clear);
      clear = c.clear;
    };
    pair.client.SetLineMode(true);
    pair.client.SetLineLimit(10);
    pair.client.SetLineEcho(true);
    pair.Connect();
    pair.Feed("0123456789");  // the limit itself is allowed
    ASSERT_TRUE(PumpUntil([&] { return pair.served_got.size() == 10; }));
    EXPECT_TRUE(exceeded.empty());
    pair.Feed("A");
    ASSERT_TRUE(PumpUntil([&] { return !exceeded.empty(); }));
    EXPECT_EQ(exceeded, std::vector<int32_t>{11});
    pair.Feed("xy\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !lines.got.empty(); }));
    EXPECT_EQ(lines.got, c.lines) << c.clear;
  }
}

TEST(LineWSocket, EchoAndEditing) {
  struct Case {
    bool edit;
    std::string sent;
    std::string line;
    std::string echo;
  };
  const Case cases[] = {
      {true, "ab\bc\td\r\n", "ac      d\r\n", "ab\b \bc      d\r\n"},
      {true, "\b\bx\r\n", "x\r\n", "x\r\n"},
      {false, "ab\bc\td\r\n", "ab\bc\td\r\n", "ab\bc\td\r\n"},
  };
  for (const Case& c : cases) {
    Pair pair;
    Lines lines;
    lines.Attach(pair);
    pair.client.SetLineMode(true);
    pair.client.SetLineEcho(true);
    pair.client.SetLineEdit(c.edit);
    pair.Connect();
    // One byte at a time, as a person types: editing reaches back into earlier receives.
    for (char byte : c.sent) {
      const std::size_t before = pair.served_got.size();
      pair.Feed(std::string(1, byte));
      PumpUntil([&] { return pair.served_got.size() > before; }, 300);  // none for some
    }
    ASSERT_TRUE(PumpUntil([&] { return !lines.got.empty() && pair.served_got == c.echo; }))
        << pair.served_got;
    EXPECT_EQ(lines.got, std::vector<std::string>{c.line});
  }
}

TEST(LineWSocket, SendLineSendsTextAndTerminatorAndSaysHowMany) {
  Pair pair;
  pair.client.SetLineEnd("\n");
  EXPECT_THROW(pair.client.SendLine("stale"), ESocketException);  // not connected
  pair.Connect();
  EXPECT_EQ(pair.client.SendLine("abc"), 4);
  EXPECT_EQ(pair.client.SendLine(""), 0);
  pair.client.SetLineEnd("\r\n");
  EXPECT_EQ(pair.client.SendLine("de"), 4);
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got.size() >= 8; }));
  PumpFor(100);
  // Nothing of the refused line was kept for the connection that came later.
  EXPECT_EQ(pair.served_got, "abc\nde\r\n");
}

TEST(LineWSocket, SwitchingLineModeInsideAHandlerKeepsTheOrder) {
  Pair pair;
  std::vector<std::string> got;
  int calls = 0;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    ++calls;
    char buffer[64];
    if (got.empty()) {
      // Part of the first line, then off: the rest of it comes first, as plain data.
      const int n = pair.client.Receive(buffer, 2);
      got.emplace_back(buffer, static_cast<std::size_t>(n));
      pair.client.SetLineMode(false);
      return;
    }
    if (!pair.client.LineMode() && got.size() == 1) {
      const int n = pair.client.Receive(buffer, 10);
      got.emplace_back(buffer, static_cast<std::size_t>(n));
      pair.client.SetLineMode(true);  // the rest is offered again as lines (message 1044)
      return;
    }
    got.push_back(pair.client.ReceiveText());
  };
  pair.client.SetLineMode(true);
  pair.client.SetLineEcho(true);
  pair.Connect();
  pair.Feed("hello\r\nworld\r\nagain\r\nrest");
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= 4; }));
  PumpFor(100);
  const std::vector<std::string> expected = {"he", "llo\r\nworld", "\r\n", "again\r\n"};
  EXPECT_EQ(got, expected);
  pair.served.Close();
  ASSERT_TRUE(PumpUntil([&] { return pair.client_closed > 0; }));
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4], "rest");
}

TEST(LineWSocket, HandlersThatReadNothingDoNotHangTheSocket) {
  Pair pair;
  int calls = 0;
  bool reading = false;
  std::vector<std::string> got;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    ++calls;
    if (reading) got.push_back(pair.client.ReceiveText());
  };
  pair.client.SetLineMode(true);
  pair.client.SetLineEcho(true);
  pair.Connect();
  pair.Feed("one\r\ntwo\r\n");
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got.size() == 10; }));
  PumpFor(100);
  EXPECT_EQ(calls, 1);  // offered once, left pending
  // Switched off with bytes held: the re-delivery stops when a pass reads nothing.
  pair.client.SetLineMode(false);
  PumpFor(100);
  EXPECT_EQ(calls, 2);
  // Reading again: the next arrival brings what was left, in order.
  reading = true;
  pair.Feed("x");
  ASSERT_TRUE(PumpUntil([&] { return !got.empty() && got.back().find('x') != std::string::npos; }));
  std::string all;
  for (const auto& piece : got) all += piece;
  EXPECT_EQ(all, "one\r\ntwo\r\nx");
}

TEST(LineWSocket, NoHandlerDropsLinesWithoutSpinning) {
  Pair pair;
  pair.client.SetLineMode(true);
  pair.client.SetLineEcho(true);
  pair.Connect();
  pair.Feed("a\r\nb\r\nc");
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got.size() == 7; }));
  // A handler set now sees only what came after the dropped lines.
  std::vector<std::string> got;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    got.push_back(pair.client.ReceiveText());
  };
  pair.Feed("d\r\n");
  ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::string>{"cd\r\n"});
}

TEST(LineWSocket, ExceptionInARedeliveryGoesToTheBackgroundHandler) {
  Pair pair;
  std::string seen;
  pair.client.OnBgException = [&](TObject*, const std::exception& e, bool& can_close) {
    seen = e.what();
    can_close = false;
  };
  bool throwing = false;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    if (throwing) throw std::runtime_error("handler failed");
  };
  pair.client.SetLineMode(true);
  pair.client.SetLineEcho(true);
  pair.Connect();
  pair.Feed("a\r\nb\r\n");
  ASSERT_TRUE(PumpUntil([&] { return pair.served_got.size() == 6; }));
  // The line was left unread; switching off offers the bytes again from message 1044.
  throwing = true;
  pair.client.SetLineMode(false);
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "handler failed");
  EXPECT_EQ(pair.client.State(), wsConnected);  // the handler said not to close
}

TEST(LineWSocket, LinesThroughSocksIncludingBytesThatCameWithTheReply) {
  // The scripted SOCKS 5 server sends "abc" right after its reply, then echoes.
  TWSocket client;
  std::vector<std::string> got;
  client.OnDataAvailable = [&](TObject*, uint16_t) { got.push_back(client.ReceiveText()); };
  client.SetLineMode(true);
  client.SetSocksServer("127.0.0.1");
  client.SetSocksPort(SocksTailPort());
  client.SetSocksLevel("5");
  client.SetAddr("127.0.0.1");
  client.SetPort("80");
  client.OnSessionConnected = [&](TObject*, uint16_t error) {
    ASSERT_EQ(error, 0);
    client.SendLine("def");
  };
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::string>{"abcdef\r\n"});
  client.Close();
}

TEST(SyncWSocket, RunAndWaitAndWaitForFlag) {
  Pair pair;
  bool connected = false;
  pair.client.OnSessionConnected = [&](TObject*, uint16_t) { connected = true; };
  pair.server.SetAddr("127.0.0.1");
  pair.server.SetPort("0");
  pair.server.Listen();
  pair.client.SetAddr("127.0.0.1");
  pair.client.SetPort(pair.server.GetBoundPort());
  EXPECT_EQ(pair.client.RunAndWait([&] { pair.client.Connect(); }, connected), 0);
  EXPECT_TRUE(connected);
  EXPECT_EQ(pair.client.State(), wsConnected);

  bool never = false;
  pair.client.SetWaitTimeout(200);
  const DWORD start = GetTickCount();
  EXPECT_EQ(pair.client.WaitForFlag(never), kWaitGivenUp);
  EXPECT_GE(GetTickCount() - start, 190u);
  // A flag that is already set returns at once, whatever the limit.
  bool set = true;
  EXPECT_EQ(pair.client.WaitForFlag(set), 0);
}

TEST(SyncWSocket, WaitEndsWhenTheProgramIsAskedToQuit) {
  for (const bool with_application : {true, false}) {
    std::unique_ptr<TApplication> application;
    if (with_application) application = std::make_unique<TApplication>(GetModuleHandleA(nullptr));
    TWSocket socket;
    socket.SetMultiThreaded(!with_application);  // the socket's own pump notes the quit
    bool flag = false;
    PostQuitMessage(0);
    EXPECT_EQ(socket.WaitForFlag(flag), kWaitGivenUp) << with_application;
    if (with_application) {
      EXPECT_TRUE(application->Terminated());
    }
    EXPECT_EQ(socket.Terminated(), !with_application);
  }
}

TEST(SyncWSocket, RunAndWaitGivesUpOnASilentPeer) {
  TWSocket socket;
  bool answered = false;
  socket.OnDataAvailable = [&](TObject*, uint16_t) { answered = true; };
  socket.SetAddr("127.0.0.1");
  socket.SetPort(SilentPort());
  socket.SetWaitTimeout(300);
  bool connected = false;
  socket.OnSessionConnected = [&](TObject*, uint16_t) { connected = true; };
  socket.Connect();
  ASSERT_EQ(socket.WaitForFlag(connected), 0);
  EXPECT_EQ(socket.RunAndWait([&] { socket.SendLine("anyone?"); }, answered), kWaitGivenUp);
  EXPECT_FALSE(answered);
}

}  // namespace
