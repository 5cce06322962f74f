// Bulk transfer over loopback: TWSocket (event-driven, its default receive loop, sending through
// its queue from OnDataSent) against a plain blocking Windows Sockets loop, in the same process
// under the same Wine. The other end is a thread with a plain blocking socket in both cases.
// Prints the times, the ratios, and the peak working set after a small and after the full
// volume.
//
// Usage: wsocket_bench.exe [MIB [RUNS]]   (defaults 1024 and 5)
// Each way runs RUNS times in turns with its plain counterpart; the median and the best of
// each are printed, and the ratios of both. run_wsocket_bench.sh runs it with the program and the
// wineserver on one CPU, then unpinned (it says why).
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/application_win.h"
#include "bench_measure_win.h"
#include "net/socket/wsocket_win.h"

namespace {

constexpr int kBlock = 64 * 1024;  // what either side hands the system at a time

// A listening socket on 127.0.0.1 at a port the system picks.
SOCKET Listen(int& port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
  listen(s, 1);
  int len = sizeof at;
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
  port = ntohs(at.sin_port);
  return s;
}

// The far end: accepts one connection, then sends `total` bytes (or receives until it has
// them), and closes. Returns what it received.
std::thread Peer(SOCKET listener, long long total, bool sending, std::atomic<long long>& got) {
  return std::thread([=, &got] {
    SOCKET s = accept(listener, nullptr, nullptr);
    std::vector<char> buffer(kBlock, 'q');
    long long count = 0;
    while (count < total) {
      const int want = static_cast<int>(std::min<long long>(kBlock, total - count));
      const int n = sending ? send(s, buffer.data(), want, 0) : recv(s, buffer.data(), want, 0);
      if (n <= 0) break;
      count += n;
    }
    got = count;
    shutdown(s, SD_SEND);
    closesocket(s);
  });
}

SOCKET PlainConnect(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return s;
}

// Blocking recv into a 64 KiB buffer until the peer closes.
long long PlainReceive(int port) {
  SOCKET s = PlainConnect(port);
  std::vector<char> buffer(kBlock);
  long long count = 0;
  for (;;) {
    const int n = recv(s, buffer.data(), kBlock, 0);
    if (n <= 0) break;
    count += n;
  }
  closesocket(s);
  return count;
}

// Blocking send of 64 KiB blocks, then waits for the peer's close.
long long PlainSend(int port, long long total) {
  SOCKET s = PlainConnect(port);
  std::vector<char> buffer(kBlock, 'p');
  long long count = 0;
  while (count < total) {
    const int want = static_cast<int>(std::min<long long>(kBlock, total - count));
    const int n = send(s, buffer.data(), want, 0);
    if (n <= 0) break;
    count += n;
  }
  char end;
  recv(s, &end, 1, 0);
  closesocket(s);
  return count;
}

// The program's message loop, until `done`.
void RunUntil(const bool& done) {
  while (!done && !Application()->Terminated()) Application()->HandleMessage();
}

// OnDataAvailable reads into a 64 KiB buffer; the socket's receive loop calls it while bytes
// are waiting.
long long WSocketReceive(int port) {
  TWSocket socket;
  std::vector<char> buffer(kBlock);
  long long count = 0;
  bool closed = false;
  socket.OnDataAvailable = [&](TObject*, uint16_t) {
    const int n = socket.Receive(buffer.data(), kBlock);
    if (n > 0) count += n;
  };
  socket.OnSessionClosed = [&](TObject*, uint16_t) { closed = true; };
  socket.SetAddr("127.0.0.1");
  socket.SetPort(std::to_string(port));
  socket.Connect();
  RunUntil(closed);
  return count;
}

// A 64 KiB block is sent when connected and again at each OnDataSent, until `total` is queued;
// then the peer's close ends it.
long long WSocketSend(int port, long long total) {
  TWSocket socket;
  std::vector<char> buffer(kBlock, 'w');
  long long queued = 0;
  bool closed = false;
  auto next = [&](TObject*, uint16_t) {
    if (queued >= total) return;
    const int want = static_cast<int>(std::min<long long>(kBlock, total - queued));
    queued += socket.Send(buffer.data(), want);
  };
  socket.OnSessionConnected = next;
  socket.OnDataSent = next;
  socket.OnDataAvailable = [&](TObject*, uint16_t) { socket.ReceiveText(); };
  socket.OnSessionClosed = [&](TObject*, uint16_t) { closed = true; };
  socket.SetAddr("127.0.0.1");
  socket.SetPort(std::to_string(port));
  socket.Connect();
  RunUntil(closed);
  return queued;
}

// Times one transfer of `total` bytes with `run` on our side; checks both ends saw them all.
template <typename Run>
double Time(long long total, bool peer_sends, const char* name, Run run) {
  int port = 0;
  SOCKET listener = Listen(port);
  std::atomic<long long> peer_got{0};
  const double start = Now();
  std::thread peer = Peer(listener, total, peer_sends, peer_got);
  const long long ours = run(port);
  peer.join();
  const double seconds = Now() - start;
  std::fprintf(stderr, "%s: %.3f s\n", name, seconds);
  closesocket(listener);
  if (ours != total || peer_got != total) {
    std::printf("%s: moved %lld bytes (peer %lld), expected %lld\n", name, ours, peer_got.load(),
                total);
    std::exit(1);
  }
  return seconds;
}

// The times of `rounds` runs of two ways, taken in turns, so that a busy moment of the machine
// does not fall on one of them only.
struct Times {
  std::vector<double> runs;
  double Best() const { return *std::min_element(runs.begin(), runs.end()); }
  double Median() const {
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

template <typename RunA, typename RunB>
void InTurns(int rounds, long long total, bool peer_sends, const char* name_a, RunA run_a,
             const char* name_b, RunB run_b, Times& a, Times& b) {
  for (int i = 0; i < rounds; ++i) {
    a.runs.push_back(Time(total, peer_sends, name_a, run_a));
    b.runs.push_back(Time(total, peer_sends, name_b, run_b));
  }
}

void PrintWay(const char* name, const Times& times, double mib) {
  std::printf("%s: median %7.3f s %8.1f MiB/s   best %7.3f s %8.1f MiB/s\n", name, times.Median(),
              mib / times.Median(), times.Best(), mib / times.Best());
}

// Throughput of ours against the plain loop's: their time over ours.
void PrintRatio(const char* way, const Times& plain, const Times& ours) {
  std::printf("ratio %s TWSocket / plain (speed, goal >= 0.8): median %.2f   best %.2f\n", way,
              plain.Median() / ours.Median(), plain.Best() / ours.Best());
}

}  // namespace

int main(int argc, char** argv) {
  const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const long long total = mib * 1024 * 1024;
  const long long small = 16LL * 1024 * 1024;
  TApplication application(GetModuleHandleA(nullptr));
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  try {
    // Warm-up, and the peak working set after a small volume each way.
    Time(small, true, "TWSocket receive", WSocketReceive);
    Time(small, false, "TWSocket send", [&](int port) { return WSocketSend(port, small); });
    const double peak_small = PeakWorkingSetMiB();

    Times plain_in, ours_in, plain_out, ours_out;
    InTurns(rounds, total, true, "plain receive", PlainReceive, "TWSocket receive", WSocketReceive,
            plain_in, ours_in);
    InTurns(
        rounds, total, false, "plain send", [&](int port) { return PlainSend(port, total); },
        "TWSocket send", [&](int port) { return WSocketSend(port, total); }, plain_out, ours_out);
    const double peak_large = PeakWorkingSetMiB();

    const double m = static_cast<double>(mib);
    std::printf("volume: %lld MiB each way over 127.0.0.1, %d runs of each way, taken in turns\n",
                mib, rounds);
    PrintWay("receive: plain blocking recv, 64 KiB ", plain_in, m);
    PrintWay("receive: TWSocket, OnDataAvailable   ", ours_in, m);
    PrintWay("send:    plain blocking send, 64 KiB ", plain_out, m);
    PrintWay("send:    TWSocket, Send at OnDataSent", ours_out, m);
    PrintRatio("receive", plain_in, ours_in);
    PrintRatio("send   ", plain_out, ours_out);
    std::printf("peak working set after 16 MiB each way: %.1f MiB\n", peak_small);
    std::printf("peak working set after %lld MiB each way: %.1f MiB\n", mib, peak_large);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  WSACleanup();
  return 0;
}
