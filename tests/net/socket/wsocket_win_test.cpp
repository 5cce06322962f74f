#include "net/socket/wsocket_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../peer_ports.h"
#include "net/socket/winsock_library_win.h"
#include "socket_test_support_win.h"

namespace {

// The Python peers of tests/net/peers/tcp_peer.py.
std::string EchoPort() { return PeerPort("tcp_peer", "echo"); }
std::string SilentPort() { return PeerPort("tcp_peer", "silent"); }
std::string BurstPort() { return PeerPort("tcp_peer", "burst"); }
std::string ResetPort() { return PeerPort("tcp_peer", "reset"); }
std::string CloseAfterPort() { return PeerPort("tcp_peer", "close-after"); }
// Nothing listens there: the peer holds the port bound without listening.
std::string RefusedPort() { return PeerPort("tcp_peer", "refused"); }

constexpr int kBurstBytes = 200000;

const char* StateName(TSocketState state) {
  static const char* const names[] = {"invalid",    "opened",    "bound",
                                      "connecting", "socksconn", "connected",
                                      "accepting",  "listening", "closed"};
  return names[state];
}

// Records every event of a socket as one line, so a test compares the whole order at once.
struct EventLog {
  std::vector<std::string> lines;
  std::string received;
  bool in_send = false;
  bool data_sent_inside_send = false;
  int session_closed = 0;

  void Attach(TWSocket& socket, bool read_data = true) {
    socket.OnChangeState = [this](TObject*, TSocketState from, TSocketState to) {
      lines.push_back(std::string("state ") + StateName(from) + ">" + StateName(to));
    };
    socket.OnSessionConnected = [this](TObject*, uint16_t error) {
      lines.push_back("connected " + std::to_string(error));
    };
    socket.OnSessionClosed = [this](TObject*, uint16_t error) {
      ++session_closed;
      lines.push_back("closed " + std::to_string(error));
    };
    socket.OnDataSent = [this](TObject*, uint16_t error) {
      if (in_send) data_sent_inside_send = true;
      lines.push_back("sent " + std::to_string(error));
    };
    if (read_data) {
      socket.OnDataAvailable = [this, &socket](TObject*, uint16_t error) {
        char buffer[4096];
        const int count = socket.Receive(buffer, sizeof(buffer));
        if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
        if (lines.empty() || lines.back() != "data") lines.push_back("data");
      };
    }
  }
};

void Aim(TWSocket& socket, const std::string& port) {
  socket.SetProto("tcp");
  socket.SetAddr("127.0.0.1");
  socket.SetPort(port);
}

// The write event a new connection gets (one OnDataSent, passed on to the handler set when
// this is made), awaited so that what the test sets next counts only its own sends. Made
// before the connection: the event can come in the same pass of the loop as the connect.
class FirstWriteEvent {
 public:
  explicit FirstWriteEvent(TWSocket& socket) : socket_(socket), handler_(socket.OnDataSent) {
    socket.OnDataSent = [this](TObject* sender, uint16_t error) {
      passed_ = true;
      if (handler_) handler_(sender, error);
    };
  }
  ~FirstWriteEvent() { socket_.OnDataSent = handler_; }
  FirstWriteEvent(const FirstWriteEvent&) = delete;
  FirstWriteEvent& operator=(const FirstWriteEvent&) = delete;
  bool Wait() {
    const bool came = PumpUntil([&] { return passed_; });
    socket_.OnDataSent = handler_;
    return came;
  }

 private:
  TWSocket& socket_;
  TDataSent handler_;
  bool passed_ = false;
};

// Connects `socket` to the echo peer and lets the first write event of the connection pass.
bool ConnectToEcho(TWSocket& socket) {
  FirstWriteEvent first_write(socket);
  Aim(socket, EchoPort());
  socket.Connect();
  return PumpUntil([&] { return socket.State() == wsConnected; }) && first_write.Wait();
}

// A port that was free a moment ago: the system's choice for a listener closed again, for a
// test that must name the port it listens on.
std::string FreePort() {
  TWSocket probe;
  probe.SetAddr("127.0.0.1");
  probe.SetPort("0");
  probe.Listen();
  const std::string port = probe.GetBoundPort();
  probe.Close();
  return port;
}

// A listening socket on a port of the system's choice, and the connection it accepted.
struct ServedPair {
  TWSocket server;
  TWSocket served;
  TWSocket client;

  ServedPair() {
    server.OnSessionAvailable = [this](TObject*, uint16_t) { served.Dup(server.Accept()); };
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
  }
  bool Connect() {
    Aim(client, server.GetBoundPort());
    client.Connect();
    return PumpUntil(
        [&] { return client.State() == wsConnected && served.State() == wsConnected; });
  }
  // Sends `payload` while the client is paused and waits until all of it waits in the
  // system, far more than the client takes ahead at once (kReceiveAhead), so that the passes
  // after Resume are the same on every run. False when the system holds less: the test's
  // fixture raises net.core.rmem_max, which a default kernel keeps at 208 KiB (the client
  // then holds some 390,000 bytes).
  bool SendWhilePaused(const std::string& payload) {
    const int room = 1 << 20;
    ws::setsockopt(client.HSocket(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&room),
                   sizeof(room));
    client.Pause();
    served.SendText(payload);
    const auto size = static_cast<int32_t>(payload.size());
    const bool held = PumpUntil([&] { return client.RcvdCount() == size; });
    client.Resume();
    return held;
  }
};

std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

TEST(TWSocket, ClientEventOrderWithEchoPeer) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, EchoPort());
  socket.Connect();
  EXPECT_EQ(socket.State(), wsConnecting);
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));

  log.in_send = true;
  EXPECT_EQ(socket.SendText("hello, peer"), 11);
  log.in_send = false;
  auto sent_count = [&] { return std::count(log.lines.begin(), log.lines.end(), "sent 0"); };
  ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= 11 && sent_count() >= 2; }));
  EXPECT_EQ(log.received, "hello, peer");
  EXPECT_FALSE(log.data_sent_inside_send);

  socket.Close();
  EXPECT_EQ(socket.State(), wsClosed);
  PumpFor(200);
  // The socket is writable as soon as it is connected (the first "sent"), and the Send is
  // followed by one from the message loop; where the echo falls among them is the network's.
  const auto sent = std::count(log.lines.begin(), log.lines.end(), "sent 0");
  EXPECT_EQ(sent, 2);
  std::vector<std::string> without_sent;
  std::copy_if(log.lines.begin(), log.lines.end(), std::back_inserter(without_sent),
               [](const std::string& line) { return line != "sent 0"; });
  const std::vector<std::string> expected = {"state closed>opened",
                                             "state opened>connecting",
                                             "state connecting>connected",
                                             "connected 0",
                                             "data",
                                             "state connected>closed",
                                             "closed 0"};
  EXPECT_EQ(without_sent, expected);
  EXPECT_EQ(log.lines[4], "sent 0");
  EXPECT_EQ(log.session_closed, 1);
}

TEST(TWSocket, QueuedDataGoesOutWithSendOfLengthZero) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));

  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  std::string big(5000, 'x');  // more than three chunks of the queue
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  socket.QueueSendData(request.data(), static_cast<int32_t>(request.size()));
  socket.QueueSendData(big.data(), static_cast<int32_t>(big.size()));
  socket.QueueSendData(nullptr, 10);  // ignored
  log.in_send = true;
  EXPECT_EQ(socket.Send(nullptr, 0), 0);
  log.in_send = false;
  EXPECT_FALSE(log.data_sent_inside_send);
  ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= request.size() + big.size(); }));
  EXPECT_EQ(log.received, request + big);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "sent 0"), log.lines.end());
  EXPECT_FALSE(log.data_sent_inside_send);
}

TEST(TWSocket, SendFromOnSendDataDoesNotRepeatBytesAlreadySent) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  std::vector<int32_t> reported;
  socket.OnSendData = [&](TObject*, int32_t count) {
    reported.push_back(count);
    if (reported.size() == 1) socket.SendText("B");  // while "A" is still at the queue's head
  };
  Aim(socket, EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));
  socket.SendText("A");
  ASSERT_TRUE(PumpUntil([&] { return log.received.size() >= 2 && reported.size() >= 2; }));
  PumpFor(100);  // nothing more comes
  EXPECT_EQ(log.received, "AB");
  EXPECT_EQ(reported, (std::vector<int32_t>{1, 1}));
}

// A handler that sends again from OnDataSent gets one OnDataSent per Send, never inside it,
// and a long run of them leaves room for the messages that come in between: here the delayed
// close of another socket, asked for at the third call.
TEST(TWSocket, SendingFromOnDataSentGetsOneCallPerSendAndLetsOtherMessagesIn) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  TWSocket other;
  Aim(socket, EchoPort());
  Aim(other, EchoPort());
  FirstWriteEvent first_write(socket);
  socket.Connect();
  other.Connect();
  ASSERT_TRUE(
      PumpUntil([&] { return socket.State() == wsConnected && other.State() == wsConnected; }));
  ASSERT_TRUE(first_write.Wait());

  constexpr int kSends = 50;
  const std::string piece(100, 'k');
  int sends = 0;
  int calls = 0;
  int calls_when_other_closed = 0;
  socket.OnDataSent = [&](TObject*, uint16_t error) {
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(log.in_send);
    ++calls;
    if (calls == 3) other.CloseLater();
    if (other.State() == wsClosed && calls_when_other_closed == 0) calls_when_other_closed = calls;
    if (sends == kSends) return;
    ++sends;
    log.in_send = true;
    socket.SendText(piece);
    log.in_send = false;
  };
  ++sends;
  socket.SendText(piece);
  ASSERT_TRUE(
      PumpUntil([&] { return log.received.size() == kSends * piece.size() && calls >= kSends; }));
  PumpFor(200);  // nothing more comes
  EXPECT_EQ(calls, kSends);
  EXPECT_EQ(other.State(), wsClosed);
  EXPECT_GT(calls_when_other_closed, 3);
  EXPECT_LT(calls_when_other_closed, kSends / 2);
}

// Each Send taken whole owes one OnDataSent, two Sends in one handler included; a handler that
// waits inside OnDataSent for the next one gets it (the wait's own message loop delivers it).
TEST(TWSocket, EachSendInOnDataSentOwesOneCallAndAWaitInsideGetsIt) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  ASSERT_TRUE(ConnectToEcho(socket));
  socket.SetWaitTimeout(3000);
  int calls = 0;
  bool second = false;
  int32_t waited = -1;
  socket.OnDataSent = [&](TObject*, uint16_t) {
    ++calls;
    if (calls == 1) {
      socket.SendText("b");
      socket.SendText("c");
    } else if (calls == 3) {
      socket.SendText("d");
      waited = socket.WaitForFlag(second);
    } else if (calls == 4) {
      second = true;
    }
  };
  socket.SendText("a");
  ASSERT_TRUE(PumpUntil([&] { return log.received == "abcd" && calls >= 4; }));
  PumpFor(200);
  EXPECT_EQ(calls, 4);  // "a", "b", "c", "d"
  EXPECT_EQ(waited, 0);
}

// A handler that sends, closes and connects again in OnDataSent: the notice its Send owed
// belongs to the closed connection and never reaches the new one before it is connected.
TEST(TWSocket, OnDataSentOwedToAClosedConnectionIsDropped) {
  ServedPair pair;
  TWSocket& socket = pair.client;
  FirstWriteEvent first_write(socket);
  ASSERT_TRUE(pair.Connect());
  ASSERT_TRUE(first_write.Wait());
  int calls = 0;
  int calls_not_connected = 0;
  socket.OnDataSent = [&](TObject*, uint16_t) {
    ++calls;
    if (socket.State() != wsConnected) ++calls_not_connected;
    if (calls != 1) return;
    socket.SendText("b");
    socket.Close();
    Aim(socket, pair.server.GetBoundPort());
    socket.Connect();
  };
  socket.SendText("a");
  ASSERT_TRUE(PumpUntil([&] { return calls > 0 && socket.State() == wsConnected; }));
  PumpFor(200);
  EXPECT_EQ(calls_not_connected, 0);
}

// A handler that sends and then fails is aborted only if the background handler says so; when
// it keeps the socket, the OnDataSent its Send is owed still comes.
TEST(TWSocket, OnDataSentOwedToAHandlerThatThrewStillComes) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  ASSERT_TRUE(ConnectToEcho(socket));
  int calls = 0;
  int exceptions = 0;
  socket.OnBgException = [&](TObject*, const std::exception&, bool& can_close) {
    ++exceptions;
    can_close = false;
  };
  socket.OnDataSent = [&](TObject*, uint16_t) {
    if (++calls > 1) return;
    socket.SendText("second");
    throw std::runtime_error("after a send");
  };
  socket.SendText("first");
  ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return log.received == "firstsecond"; }));
  EXPECT_EQ(exceptions, 1);
  EXPECT_EQ(socket.State(), wsConnected);
}

// Many small pieces coming while the loop reads with a large buffer: each receive takes what
// is there and ends the loop, and what comes after it is announced anew.
TEST(TWSocket, PiecesArrivingWhileTheLoopReadsAreAllDelivered) {
  ServedPair pair;
  TWSocket& client = pair.client;
  TWSocket& served = pair.served;
  std::string got;
  client.OnDataAvailable = [&](TObject*, uint16_t) {
    std::string buffer(65536, '\0');
    const int count = client.Receive(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (count > 0) got.append(buffer.data(), static_cast<std::size_t>(count));
  };
  ASSERT_TRUE(pair.Connect());
  std::string expected;
  for (int round = 0; round < 20; ++round) {
    for (int piece = 0; piece < 25; ++piece) {
      const std::string text = std::to_string(round * 25 + piece) + ";";
      served.SendText(text);
      expected += text;
    }
    if (round % 4 == 0) PumpFor(20);
  }
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= expected.size(); }));
  EXPECT_EQ(got, expected);
  pair.server.Close();
}

TEST(TWSocket, PeerClosingWithUnreadDataIsDrainedBeforeTheClose) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  std::size_t received_at_close = 0;
  socket.OnSessionClosed = [&](TObject*, uint16_t error) {
    ++log.session_closed;
    received_at_close = log.received.size();
    log.lines.push_back("closed " + std::to_string(error));
  };
  Aim(socket, BurstPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.session_closed > 0; }));
  PumpFor(200);
  EXPECT_EQ(received_at_close, static_cast<std::size_t>(kBurstBytes));
  ASSERT_EQ(log.received.size(), static_cast<std::size_t>(kBurstBytes));
  for (int i = 0; i < kBurstBytes; ++i) {
    ASSERT_EQ(static_cast<unsigned char>(log.received[i]), (i * 7 + 3) & 0xFF) << i;
  }
  EXPECT_EQ(log.session_closed, 1);
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[log.lines.size() - 2], "closed 0");
  EXPECT_EQ(log.lines.back(), "state connected>closed");
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(TWSocket, PeerClosingAfterItsFillReportsTheCloseOnce) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, CloseAfterPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));
  socket.SendText("0123456789");
  ASSERT_TRUE(PumpUntil([&] { return log.session_closed > 0; }));
  socket.Close();  // already closed: nothing more
  PumpFor(200);
  EXPECT_EQ(log.session_closed, 1);
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(TWSocket, PeerResetEndsTheSession) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  uint16_t close_error = 0;
  socket.OnSessionClosed = [&](TObject*, uint16_t error) {
    ++log.session_closed;
    close_error = error;
  };
  Aim(socket, ResetPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.session_closed > 0; }));
  PumpFor(200);
  EXPECT_EQ(log.session_closed, 1);
  EXPECT_TRUE(close_error == 0 || close_error == WSAECONNRESET || close_error == WSAECONNABORTED)
      << close_error;
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(TWSocket, RefusedConnection) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, RefusedPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return log.session_closed > 0; }));
  PumpFor(200);
  const std::vector<std::string> expected = {
      "state closed>opened", "state opened>connecting", "state connecting>connected",
      "connected 10061",     "state connected>closed",  "closed 0"};
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(SocketErrorText(10061), "Connection refused");
}

TEST(TWSocket, SendWhileClosed) {
  TWSocket socket;
  try {
    socket.SendText("x");
    FAIL() << "no exception";
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "Error 10057 in function Send\r\nSocket is not connected");
  }
  EXPECT_EQ(socket.LastError(), 10057);

  int errors = 0;
  socket.OnError = [&](TObject* sender) {
    EXPECT_EQ(sender, &socket);
    ++errors;
  };
  EXPECT_EQ(socket.SendText("x"), -1);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(TWSocket, AfterACloseAddressAndPortMustBeSetAgain) {
  TWSocket socket;
  socket.SetLocalAddr("");
  EXPECT_EQ(socket.LocalAddr(), "0.0.0.0");
  Aim(socket, EchoPort());
  socket.SetProto(" tcp ");
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));
  EXPECT_EQ(socket.PeerAddr(), "127.0.0.1");
  EXPECT_EQ(socket.PeerPort(), EchoPort());
  EXPECT_THROW(socket.SetPort("1"), ESocketException);
  EXPECT_NO_THROW(socket.SetPort(EchoPort()));  // the same text is no change
  socket.Close();
  EXPECT_EQ(socket.PeerAddr(), "error");
  EXPECT_EQ(socket.Proto(), "tcp");
  EXPECT_EQ(socket.LocalAddr(), "0.0.0.0");
  EXPECT_EQ(socket.Port(), EchoPort());  // the text stays, but counts as not assigned
  try {
    socket.Connect();
    FAIL() << "no exception";
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "Connect: No Port Specified");
  }
  socket.SetPort(EchoPort());
  try {
    socket.Connect();
    FAIL() << "no exception";
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(), "Connect: No IP Address Specified");
  }
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(TWSocket, SendsNeverBlockAndAbortDropsTheQueue) {
  struct QueueProbe : TWSocket {
    using TWSocket::AllSent;
  } socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, SilentPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));
  // Far more than the system buffers hold for a peer that never reads.
  const std::string block(16 * 1024 * 1024, 'z');
  const auto sent_before = std::count(log.lines.begin(), log.lines.end(), "sent 0");
  EXPECT_EQ(socket.SendText(block), static_cast<int32_t>(block.size()));
  // A quiet period for "no OnDataSent", on a queue proven to hold bytes the system refused.
  PumpFor(300);
  EXPECT_FALSE(socket.AllSent()) << "the peer took everything: nothing was left to wait";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "sent 0"), sent_before);
  socket.Abort();
  EXPECT_EQ(socket.State(), wsClosed);
  EXPECT_EQ(log.session_closed, 1);
}

TEST(TWSocket, ListenAcceptDupAndGracefulCloseDeliverEveryByte) {
  TWSocket server;
  TWSocket served;
  TWSocket client;
  std::string got;
  int served_closed = 0;
  server.OnSessionAvailable = [&](TObject*, uint16_t error) {
    ASSERT_EQ(error, 0);
    served.Dup(server.Accept());
  };
  served.OnDataAvailable = [&](TObject*, uint16_t) {
    char buffer[8192];
    const int count = served.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
  };
  served.OnSessionClosed = [&](TObject*, uint16_t) { ++served_closed; };
  const std::string port = FreePort();
  server.SetAddr("127.0.0.1");
  server.SetPort(port);
  server.Listen();
  EXPECT_EQ(server.State(), wsListening);
  EXPECT_EQ(server.GetBoundPort(), port);
  EXPECT_EQ(server.GetBoundAddr(), "127.0.0.1");

  std::string payload(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 31 % 251);
  bool all_sent = false;
  client.OnSessionConnected = [&](TObject*, uint16_t error) {
    ASSERT_EQ(error, 0);
    client.SendText(payload);
  };
  client.OnDataSent = [&](TObject*, uint16_t) {
    all_sent = true;
    client.Close();  // what the system still holds must reach the peer
  };
  Aim(client, port);
  client.Connect();
  ASSERT_TRUE(PumpUntil([&] { return served_closed > 0; }, 30000));
  EXPECT_TRUE(all_sent);
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(got == payload);
  EXPECT_EQ(served_closed, 1);
  server.Close();
}

// A backlog read in small pieces: the handler is called once per piece and never with nothing
// to read (neither for the read events the system posts while bytes are left, nor for bytes
// the socket took ahead), and bytes sent afterwards are still announced. Everything is in the
// client's buffer before the first event (it is paused while the bytes come), so the passes
// are the same on every run.
TEST(TWSocket, ReadEventsWhoseBytesTheLoopReadAlreadyDoNotCallTheHandler) {
  ServedPair pair;
  TWSocket& client = pair.client;
  TWSocket& served = pair.served;
  int calls = 0;
  int empty_calls = 0;
  std::string got;
  bool closed = false;
  client.OnDataAvailable = [&](TObject*, uint16_t) {
    ++calls;
    char buffer[1000];
    const int count = client.Receive(buffer, sizeof(buffer));
    if (count > 0) {
      got.append(buffer, static_cast<std::size_t>(count));
    } else {
      ++empty_calls;
    }
  };
  client.OnSessionClosed = [&](TObject*, uint16_t) { closed = true; };
  ASSERT_TRUE(pair.Connect());

  std::string first(60000, '\0');
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i * 13 % 253);
  client.Pause();
  served.SendText(first);
  ASSERT_TRUE(PumpUntil([&] { return client.RcvdCount() == 60000; }));
  client.Resume();
  ASSERT_TRUE(PumpUntil([&] { return got.size() == first.size(); }));
  PumpFor(100);
  EXPECT_EQ(calls, 60);  // one loop of 60 passes of 1000 bytes
  EXPECT_EQ(empty_calls, 0);

  served.SendText("later");
  ASSERT_TRUE(PumpUntil([&] { return got.size() == first.size() + 5; }));
  EXPECT_TRUE(got == first + "later");
  EXPECT_EQ(empty_calls, 0);
  served.Close();
  ASSERT_TRUE(PumpUntil([&] { return closed; }));
  EXPECT_EQ(got.size(), first.size() + 5);
  pair.server.Close();
}

// More than the socket takes ahead in one receive waits in the system when the handler starts
// reading small pieces, and the handler pauses the socket now and then while some of what was
// taken is still unread. Every byte still comes, in order, and only while not paused.
TEST(TWSocket, BytesTakenAheadSurvivePausesAndComeInOrder) {
  ServedPair pair;
  std::string got;
  int calls = 0;
  bool called_while_paused = false;
  bool paused = false;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    if (paused) called_while_paused = true;
    char buffer[4096];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
    if (++calls % 50 == 0) {
      pair.client.Pause();
      paused = true;
    }
  };
  ASSERT_TRUE(pair.Connect());
  const std::string payload = Pattern(700000, 3);
  ASSERT_TRUE(pair.SendWhilePaused(payload))
      << "the system held " << pair.client.RcvdCount() << " bytes of " << payload.size();
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (paused) {
          PumpFor(20);  // nothing may come meanwhile
          paused = false;
          pair.client.Resume();
        }
        return got.size() >= payload.size();
      },
      30000));
  EXPECT_TRUE(got == payload);
  EXPECT_FALSE(called_while_paused);
  EXPECT_GT(calls, 100);
}

// A handler that leaves the bytes where they are is not called again and again; new bytes
// call it, and what it left comes first, through Receive or ReceiveFrom.
TEST(TWSocket, AHandlerThatStopsReadingIsCalledAgainWhenNewBytesCome) {
  ServedPair pair;
  std::string got;
  int calls = 0;
  bool reading = true;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    ++calls;
    if (!reading) return;
    char buffer[1000];
    sockaddr_in from{};
    int from_len = sizeof(from);
    const int count = calls == 1 ? pair.client.Receive(buffer, sizeof(buffer))
                                 : pair.client.ReceiveFrom(buffer, sizeof(buffer), from, from_len);
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
    if (calls == 1) reading = false;
  };
  ASSERT_TRUE(pair.Connect());
  const std::string first = Pattern(10000, 5);
  pair.served.SendText(first);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0 && pair.client.RcvdCount() == 9000; }));
  PumpFor(300);  // no more calls for the bytes left where they are
  EXPECT_LE(calls, 3);
  EXPECT_EQ(got.size(), 1000u);
  EXPECT_EQ(pair.client.RcvdCount(), 9000);

  reading = true;
  pair.served.SendText("tail");
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= first.size() + 4; }));
  EXPECT_TRUE(got == first + "tail");
}

// A handler that skips one call, leaving what was taken ahead, reads on at the read event
// that was waiting behind it. Having handled that event, the socket cannot wait for another
// when what it took is used up, and asks the system what is left.
TEST(TWSocket, AHandlerThatSkipsACallStillGetsEverything) {
  ServedPair pair;
  std::string got;
  int calls = 0;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    if (++calls == 10) return;
    char buffer[4096];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
  };
  ASSERT_TRUE(pair.Connect());
  const std::string payload = Pattern(700000, 7);
  ASSERT_TRUE(pair.SendWhilePaused(payload))
      << "the system held " << pair.client.RcvdCount() << " bytes of " << payload.size();
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= payload.size(); }));
  EXPECT_TRUE(got == payload);
}

// Bytes held ahead when the handler ran a message loop during which more bytes came, and that
// loop's read event found the held ones: the new bytes are read all the same.
TEST(TWSocket, BytesThatCameDuringAHandlersMessageLoopAreRead) {
  ServedPair pair;
  std::string got;
  int calls = 0;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    char buffer[4096];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
    if (++calls == 1) {
      pair.served.SendText("after");
      PumpFor(200);
    }
  };
  ASSERT_TRUE(pair.Connect());
  const std::string first = Pattern(20000, 9);
  pair.client.Pause();
  pair.served.SendText(first);
  ASSERT_TRUE(PumpUntil([&] { return pair.client.RcvdCount() == 20000; }));
  pair.client.Resume();
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= first.size() + 5; }));
  EXPECT_TRUE(got == first + "after");
}

// A receive made outside the receive loop that leaves bytes held ahead: the handler is called
// for them.
TEST(TWSocket, BytesLeftByAReceiveOutsideTheLoopCallTheHandler) {
  ServedPair pair;
  std::string got;
  bool reading = false;
  int calls = 0;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    ++calls;
    if (!reading) return;
    char buffer[4096];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
  };
  ASSERT_TRUE(pair.Connect());
  const std::string payload = Pattern(10000, 13);
  pair.served.SendText(payload);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0 && pair.client.RcvdCount() == 10000; }));
  char head[100];
  ASSERT_EQ(pair.client.Receive(head, sizeof(head)), 100);
  got.assign(head, sizeof(head));
  reading = true;
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= payload.size(); }));
  EXPECT_TRUE(got == payload);
}

// A data handler that closes the socket and connects again when the peer's last bytes and its
// close come together (the new socket may get the old handle's value): the close of the old
// connection is reported once and leaves the new one alone.
TEST(TWSocket, ReconnectingFromTheDrainAtThePeersCloseKeepsTheNewConnection) {
  ServedPair pair;
  TWSocket& client = pair.client;
  int closed = 0;
  bool reconnected = false;
  client.OnSessionClosed = [&](TObject*, uint16_t) { ++closed; };
  client.OnDataAvailable = [&](TObject*, uint16_t) {
    char buffer[100];
    if (client.Receive(buffer, sizeof(buffer)) <= 0 || reconnected) return;
    reconnected = true;
    client.Close();
    Aim(client, pair.server.GetBoundPort());
    client.Connect();
  };
  ASSERT_TRUE(pair.Connect());
  client.Pause();
  pair.served.SendText("bye");
  pair.served.Close();
  ASSERT_TRUE(PumpUntil([&] { return client.RcvdCount() == 3; }));
  PumpFor(100);     // the close follows the bytes
  client.Resume();  // the bytes and the close come together
  ASSERT_TRUE(PumpUntil([&] { return reconnected && client.State() == wsConnected; }));
  PumpFor(200);
  EXPECT_EQ(client.State(), wsConnected);
  EXPECT_EQ(closed, 1);
}

// Bytes taken ahead belong to their connection: closed with some unread, the socket connects
// again and receives only what the new connection brings.
TEST(TWSocket, BytesTakenAheadGoWithTheirConnection) {
  ServedPair pair;
  std::string got;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    char buffer[100];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
    if (got.size() >= 100) pair.client.Close();
  };
  ASSERT_TRUE(pair.Connect());
  pair.client.Pause();
  pair.served.SendText("old-");
  pair.served.SendText(std::string(96, 'o') + "left unread");
  ASSERT_TRUE(PumpUntil([&] { return pair.client.RcvdCount() == 111; }));
  pair.client.Resume();
  ASSERT_TRUE(PumpUntil([&] { return pair.client.State() == wsClosed; }));
  EXPECT_EQ(got, std::string("old-") + std::string(96, 'o'));
  pair.served.Close();

  got.clear();
  ASSERT_TRUE(pair.Connect());
  pair.served.SendText("new");
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= 3; }));
  PumpFor(100);  // nothing more comes
  EXPECT_EQ(got, "new");
}

// With wsoNoReceiveLoop the handler is called once per event and reads in small pieces; the
// system announces what each receive leaves, so everything still comes.
TEST(TWSocket, NoReceiveLoopReadsEverythingOnePieceAnEvent) {
  ServedPair pair;
  pair.client.SetComponentOptions(wsoNoReceiveLoop);
  std::string got;
  pair.client.OnDataAvailable = [&](TObject*, uint16_t) {
    char buffer[1000];
    const int count = pair.client.Receive(buffer, sizeof(buffer));
    if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
  };
  ASSERT_TRUE(pair.Connect());
  const std::string payload = Pattern(50000, 11);
  pair.served.SendText(payload);
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= payload.size(); }));
  EXPECT_TRUE(got == payload);
}

TEST(TWSocket, DnsLookup) {
  TWSocket socket;
  std::vector<uint16_t> done;
  socket.OnDnsLookupDone = [&](TObject*, uint16_t error) { done.push_back(error); };

  socket.DnsLookup("10.0.0.1");  // a dotted address completes inside the call
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], 0);
  EXPECT_EQ(socket.DnsResult(), "10.0.0.1");

  socket.DnsLookup("255.255.255.255");  // all ones takes the asynchronous road
  EXPECT_EQ(done.size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 2; }));

  socket.DnsLookup("quorvel-peer.test");
  EXPECT_EQ(done.size(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(done[2], 0);
  EXPECT_EQ(socket.DnsResult(), "127.0.0.1");
  ASSERT_FALSE(socket.DnsResultList().empty());

  socket.DnsLookup("no-such-host.invalid");
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 4; }));
  EXPECT_EQ(done[3], 11001);
  EXPECT_EQ(SocketErrorText(11001), "Host not found");

  socket.DnsLookup("quorvel-peer.test");
  socket.CancelLookup();
  ASSERT_EQ(done.size(), 5u);
  EXPECT_EQ(done[4], 10004);
  // A lookup right after a cancelled one gets its own answer, whatever the abandoned one
  // still does in the background.
  socket.DnsLookup("localhost");
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 6; }));
  EXPECT_EQ(done[5], 0);
  EXPECT_EQ(socket.DnsResult(), "127.0.0.1");
  PumpFor(200);
  EXPECT_EQ(done.size(), 6u);  // the cancelled lookup says nothing more

  socket.OnError = [](TObject*) {};
  socket.DnsLookup("");
  ASSERT_EQ(done.size(), 7u);
  EXPECT_EQ(done[6], 10022);
}

TEST(TWSocket, ConnectToAnUnknownHostFailsInResolution) {
  TWSocket socket;
  socket.SetAddr("no-such-host.invalid");
  socket.SetPort(EchoPort());
  try {
    socket.Connect();
    FAIL() << "no exception";
  } catch (const ESocketException& error) {
    EXPECT_STREQ(error.what(),
                 "connect: WSocketResolveHost: Cannot convert host address "
                 "'no-such-host.invalid', Error #11001");
  }
  EXPECT_EQ(socket.State(), wsClosed);
}

TEST(WSocketResolve, Tables) {
  struct HostCase {
    std::string text;
    const char* expected;  // dotted result, or the exception text
  };
  const std::string long_name(257, 'a');
  const std::string name_256(256, 'a');
  const HostCase hosts[] = {
      {"127.0.0.1", "127.0.0.1"},
      {" 10.1.2.3 ", "10.1.2.3"},
      {"255.255.255.255", "255.255.255.255"},
      {"quorvel-peer.test", "127.0.0.1"},
      {"", "WSocketResolveHost: '' Invalid Hostname."},
      {long_name, nullptr},
  };
  for (const HostCase& c : hosts) {
    try {
      const uint32_t address = WSocketResolveHost(c.text);
      ASSERT_NE(c.expected, nullptr) << c.text;
      EXPECT_EQ(DottedAddressText(address), c.expected) << c.text;
    } catch (const ESocketException& error) {
      if (c.expected) {
        EXPECT_STREQ(error.what(), c.expected) << c.text;
      } else {
        EXPECT_EQ(std::string(error.what()),
                  "WSocketResolveHost: '" + long_name + "' Invalid Hostname.");
      }
    }
  }
  // 256 characters pass the length check and fail only in the lookup.
  try {
    WSocketResolveHost(name_256);
    FAIL();
  } catch (const ESocketException& error) {
    EXPECT_EQ(std::string(error.what()).find("Cannot convert host address"), 20u) << error.what();
  }

  struct PortCase {
    const char* port;
    const char* proto;
    int expected;  // -1: the exception text follows
    const char* error;
  };
  const PortCase ports[] = {
      {"80abc", "tcp", 80, nullptr},
      {"8080", "udp", 8080, nullptr},
      {"http", "tcp", 80, nullptr},
      {"http", " ", 80, nullptr},  // the service database without a protocol
      {"http", "", -1, "WSocketResolvePort: Invalid Proto."},
      {"", "tcp", -1, "WSocketResolvePort: Invalid Port."},
      {"0123456789012345678901234567890123", "tcp", -1, "WSocketResolvePort: Invalid Port."},
      {"no-such-service", "tcp", -1, nullptr},
  };
  for (const PortCase& c : ports) {
    try {
      const int port = WSocketResolvePort(c.port, c.proto);
      EXPECT_EQ(port, c.expected) << c.port;
    } catch (const ESocketException& error) {
      EXPECT_EQ(c.expected, -1) << c.port << ": " << error.what();
      if (c.error) {
        EXPECT_STREQ(error.what(), c.error);
      } else {
        EXPECT_EQ(std::string(error.what()).rfind("WSocketResolvePort: Cannot convert port", 0),
                  0u);
      }
    }
  }

  struct ProtoCase {
    const char* text;
    int expected;
  };
  const ProtoCase protos[] = {{"tcp", 6}, {"UDP ", 17}, {"raw", 255}, {"17", 17}, {"icmp", 1}};
  for (const ProtoCase& c : protos) EXPECT_EQ(WSocketResolveProto(c.text), c.expected) << c.text;
  EXPECT_THROW(WSocketResolveProto(""), ESocketException);
  EXPECT_THROW(WSocketResolveProto("no-such-protocol"), ESocketException);
}

TEST(TWSocket, LibraryAndWindowClassLiveAsLongAsASocket) {
  ASSERT_EQ(ws::LiveSocketCount(), 0);
  WNDCLASSA info{};
  auto first = std::make_unique<TWSocket>();
  auto second = std::make_unique<TWSocket>();
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "XSocketWindowClass", &info));
  EXPECT_FALSE(ws::IsLoaded());  // nothing asked for it yet
  first->DnsLookup("127.0.0.1");
  EXPECT_TRUE(ws::IsLoaded());
  EXPECT_EQ(ws::LiveSocketCount(), 2);
  first.reset();
  EXPECT_TRUE(ws::IsLoaded());
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "XSocketWindowClass", &info));
  second.reset();
  EXPECT_FALSE(ws::IsLoaded());
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "XSocketWindowClass", &info));
  // And it comes back for the next socket.
  TWSocket third;
  third.DnsLookup("127.0.0.1");
  EXPECT_TRUE(ws::IsLoaded());
}

// A name lookup's thread runs on in the system's socket library after its answer has come; the
// last socket going right after the answer must not take that code away from under it.
TEST(TWSocket, TheLastSocketGoingRightAfterALookupsAnswer) {
  ASSERT_EQ(ws::LiveSocketCount(), 0);
  for (int i = 0; i < 300; ++i) {
    auto socket = std::make_unique<TWSocket>();
    bool done = false;
    socket->OnDnsLookupDone = [&](TObject*, std::uint16_t error) {
      EXPECT_EQ(error, 0);
      done = true;
    };
    socket->DnsLookup("localhost");
    ASSERT_TRUE(PumpUntil([&] { return done; })) << i;
    socket.reset();
    ASSERT_FALSE(ws::IsLoaded());
  }
}

TEST(TWSocket, ExceptionInAHandlerGoesToTheBackgroundHandler) {
  TWSocket socket;
  std::string seen;
  socket.OnBgException = [&](TObject*, const std::exception& e, bool& can_close) {
    seen = e.what();
    can_close = true;
  };
  socket.OnSessionConnected = [&](TObject*, uint16_t) { throw std::runtime_error("boom"); };
  Aim(socket, EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "boom");
  EXPECT_EQ(socket.State(), wsClosed);  // aborted
}

// A data handler that fails, with a standard exception or with anything else: the background
// handler gets it once, from the receive loop or from the window procedure, and decides. Kept,
// the socket goes on delivering; let go, it is aborted and the peer sees the close.
TEST(TWSocket, ExceptionInTheDataHandlerGoesToTheBackgroundHandler) {
  struct Case {
    bool standard;
    bool can_close;
    const char* seen;
  };
  const Case cases[] = {
      {true, false, "data handler failed"},
      {true, true, "data handler failed"},
      {false, false, "Unknown exception in an event handler"},
      {false, true, "Unknown exception in an event handler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.standard ? "standard" : "other") +
                 (c.can_close ? ", closed" : ", kept"));
    ServedPair pair;
    TWSocket& client = pair.client;
    std::vector<std::string> seen;
    std::string got;
    int calls = 0;
    bool served_closed = false;
    client.OnBgException = [&](TObject* sender, const std::exception& e, bool& can_close) {
      EXPECT_EQ(sender, &client);
      seen.push_back(e.what());
      can_close = c.can_close;
    };
    client.OnDataAvailable = [&](TObject*, uint16_t) {
      char buffer[100];
      const int count = client.Receive(buffer, sizeof(buffer));
      if (count > 0) got.append(buffer, static_cast<std::size_t>(count));
      if (++calls > 1) return;
      if (c.standard) throw std::runtime_error("data handler failed");
      throw 42;
    };
    pair.served.OnSessionClosed = [&](TObject*, uint16_t) { served_closed = true; };
    ASSERT_TRUE(pair.Connect());
    pair.served.SendText("first");
    ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{c.seen});
    EXPECT_EQ(got, "first");
    if (c.can_close) {
      EXPECT_EQ(client.State(), wsClosed);
      EXPECT_TRUE(PumpUntil([&] { return served_closed; }));
    } else {
      EXPECT_EQ(client.State(), wsConnected);
      pair.served.SendText("second");
      EXPECT_TRUE(PumpUntil([&] { return got == "firstsecond"; }));
      EXPECT_EQ(seen.size(), 1u);
    }
  }
}

TEST(TWSocket, CloseLaterClosesFromTheMessageLoop) {
  TWSocket socket;
  EventLog log;
  log.Attach(socket);
  Aim(socket, EchoPort());
  socket.Connect();
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsConnected; }));
  socket.CloseLater();
  EXPECT_EQ(socket.State(), wsConnected);
  ASSERT_TRUE(PumpUntil([&] { return socket.State() == wsClosed; }));
  EXPECT_EQ(log.session_closed, 1);
}

TEST(SocketErrorText, TableAndMessage) {
  EXPECT_EQ(SocketErrorText(0), "No Error");
  EXPECT_EQ(SocketErrorText(10054), "Connection reset by peer");
  EXPECT_EQ(SocketErrorText(11004), "No Data");
  EXPECT_EQ(SocketErrorText(12345), "Not a WinSock error");
  EXPECT_EQ(SocketErrorMessage(10061, "Connect"),
            "Error 10061 in function Connect\r\nConnection refused");
}

}  // namespace
