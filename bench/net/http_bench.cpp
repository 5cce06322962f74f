// GET of a large document from nginx on 127.0.0.1 into a file: THttpCli against a plain
// blocking Windows Sockets loop in the same process, and against curl's time measured by the
// calling script (run_http_bench.sh). Prints the times, the ratios, and the peak working set
// after a small and after the large document.
//
// Usage: http_bench.exe PORT PATH SIZE SMALL_PATH OUT_FILE CURL_SECONDS
// Windows Sockets before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_measure_win.h"
#include "net/http/http_cli_win.h"

namespace {

// The baseline: connect, send the request, recv into a buffer and write every byte after the
// header to the file, until the server closes.
long long PlainGet(int port, const std::string& path, const std::string& out, int buffer_size) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    closesocket(s);
    return -1;
  }
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  std::vector<char> buffer(buffer_size);
  std::string header;
  bool in_body = false;
  long long body = 0;
  for (;;) {
    const int n = recv(s, buffer.data(), buffer_size, 0);
    if (n <= 0) break;
    const char* data = buffer.data();
    int count = n;
    if (!in_body) {
      header.append(data, n);
      const std::size_t end = header.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      in_body = true;
      const std::size_t skip = n - (header.size() - end - 4);
      data += skip;
      count -= static_cast<int>(skip);
    }
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(count), &written, nullptr);
    body += written;
  }
  CloseHandle(file);
  closesocket(s);
  return body;
}

// The same loop on a socket in the event-driven mode the client's socket uses (non-blocking,
// readiness posted to a window): recv until it would block, then wait for the next message.
long long AsyncSelectGet(int port, const std::string& path, const std::string& out) {
  HWND window =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  WSAAsyncSelect(s, window, WM_USER + 1, FD_READ | FD_CLOSE);
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  std::vector<char> buffer(8190);
  std::string header;
  bool in_body = false, closed = false;
  long long body = 0;
  MSG msg;
  while (!closed && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != WM_USER + 1) {
      DispatchMessageA(&msg);
      continue;
    }
    if (WSAGETSELECTEVENT(msg.lParam) == FD_CLOSE) closed = true;
    for (;;) {
      const int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
      if (n <= 0) break;
      const char* data = buffer.data();
      int count = n;
      if (!in_body) {
        header.append(data, n);
        const std::size_t end = header.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        in_body = true;
        const std::size_t skip = n - (header.size() - end - 4);
        data += skip;
        count -= static_cast<int>(skip);
      }
      DWORD written = 0;
      WriteFile(file, data, static_cast<DWORD>(count), &written, nullptr);
      body += written;
    }
  }
  CloseHandle(file);
  closesocket(s);
  DestroyWindow(window);
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::printf("usage: http_bench PORT PATH SIZE SMALL_PATH OUT_FILE CURL_SECONDS\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string path = argv[2];
  const long long size = std::atoll(argv[3]);
  const std::string small_path = argv[4];
  const std::string out = argv[5];
  const double curl_seconds = std::atof(argv[6]);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);

  try {
    ClientGet(base + small_path, out);  // warm-up, and the peak after a small document
    const double peak_small = PeakWorkingSetMiB();
    const int rounds = 3;
    const double client =
        Best(rounds, size, "THttpCli", [&] { return ClientGet(base + path, out); });
    const double peak_large = PeakWorkingSetMiB();
    const double plain8 =
        Best(rounds, size, "Winsock 8 KiB", [&] { return PlainGet(port, path, out, 8192); });
    const double plain64 =
        Best(rounds, size, "Winsock 64 KiB", [&] { return PlainGet(port, path, out, 65536); });
    const double async8 =
        Best(rounds, size, "WSAAsyncSelect loop", [&] { return AsyncSelectGet(port, path, out); });
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("document: %.0f MiB, best of %d runs each\n", mib, rounds);
    std::printf("THttpCli (Wine)                : %7.3f s  %8.1f MiB/s\n", client, mib / client);
    std::printf("plain Winsock loop, 8 KiB recv : %7.3f s  %8.1f MiB/s\n", plain8, mib / plain8);
    std::printf("plain Winsock loop, 64 KiB recv: %7.3f s  %8.1f MiB/s\n", plain64, mib / plain64);
    std::printf("WSAAsyncSelect loop, 8 KiB recv: %7.3f s  %8.1f MiB/s\n", async8, mib / async8);
    std::printf("curl (native Linux)            : %7.3f s  %8.1f MiB/s\n", curl_seconds,
                mib / curl_seconds);
    std::printf("ratio THttpCli / Winsock 8 KiB  (speed): %.2f\n", plain8 / client);
    std::printf("ratio THttpCli / Winsock 64 KiB (speed): %.2f\n", plain64 / client);
    std::printf("ratio THttpCli / WSAAsyncSelect loop (speed): %.2f\n", async8 / client);
    // Not like with like: curl runs natively, THttpCli under Wine (every socket call a trip
    // to the wineserver); it says what Wine costs as much as what the client does.
    std::printf("cross-platform ratio THttpCli under Wine / curl native Linux (speed): %.2f\n",
                curl_seconds / client);
    std::printf("peak working set after the small document: %.1f MiB\n", peak_small);
    std::printf("peak working set after %.0f MiB with THttpCli: %.1f MiB\n", mib, peak_large);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  WSACleanup();
  return 0;
}
