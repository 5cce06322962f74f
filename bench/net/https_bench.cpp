// GET of a large document from nginx on 127.0.0.1 over http and over https, side by side in
// one run: THttpCli against WinHTTP (the system's client) in the same process under the same
// Wine, and against curl's times measured natively by the calling script (run_https_bench.sh;
// that ratio crosses platforms: Linux against Wine). Prints times, ratios and the peak working
// set.
//
// Usage: https_bench.exe HTTP_PORT HTTPS_PORT PATH SIZE OUT_FILE CURL_HTTP_S CURL_HTTPS_S
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_measure_win.h"

namespace {

// Fetches path from localhost on port with WinHTTP, writes the body to out and returns the bytes
// written, or -1 when the request could not be opened, sent or answered. Each call opens its own
// session and connection, so every timed GET pays for its own connect and, over https, its own
// handshake.
long long WinHttpGet(int port, const std::string& path, bool secure, const std::string& out) {
  HINTERNET session = WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = WinHttpConnect(session, L"localhost", static_cast<INTERNET_PORT>(port), 0);
  // Each byte becomes one wide character, which gives the same path only for ASCII.
  const std::wstring wide_path(path.begin(), path.end());
  HINTERNET request =
      WinHttpOpenRequest(connection, L"GET", wide_path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
  // -1 survives only when a step below fails; once a response has arrived the count starts from 0.
  long long body = -1;
  if (request &&
      WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                         0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<char> buffer(65536);
    body = 0;
    DWORD read = 0;
    // The loop ends when WinHttpReadData fails or reports 0 bytes, the end of the body; the same
    // 64 KiB buffer serves every read.
    while (WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read) &&
           read > 0) {
      DWORD written = 0;
      WriteFile(file, buffer.data(), read, &written, nullptr);
      // Counts what WriteFile reports as written, not what was read.
      body += written;
    }
    CloseHandle(file);
  }
  // Handles are closed in the reverse order of opening, the request and the connection only if
  // they were opened.
  if (request) WinHttpCloseHandle(request);
  if (connection) WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  // Seven arguments plus the program name; the exit code is 2 for usage and 1 when a measurement
  // throws.
  if (argc != 8) {
    std::printf(
        "usage: https_bench HTTP_PORT HTTPS_PORT PATH SIZE OUT_FILE CURL_HTTP CURL_HTTPS\n");
    return 2;
  }
  const int http_port = std::atoi(argv[1]);
  const int https_port = std::atoi(argv[2]);
  const std::string path = argv[3];
  const long long size = std::atoll(argv[4]);
  const std::string out = argv[5];
  const double curl_http = std::atof(argv[6]);
  const std::string http_url = "http://localhost:" + std::to_string(http_port) + path;
  const std::string https_url = "https://localhost:" + std::to_string(https_port) + path;
  const double curl_https = std::atof(argv[7]);
  try {
    const int rounds = 2;
    const double cli_http =
        Best(rounds, size, "THttpCli http", [&] { return ClientGet(http_url, out); });
    const double cli_https =
        Best(rounds, size, "THttpCli https", [&] { return ClientGet(https_url, out); });
    // Taken after THttpCli's GETs and before WinHTTP's, so WinHTTP's memory use is not in the
    // figure.
    const double peak = PeakWorkingSetMiB();
    const double win_http =
        Best(rounds, size, "WinHTTP http", [&] { return WinHttpGet(http_port, path, false, out); });
    const double win_https = Best(rounds, size, "WinHTTP https",
                                  [&] { return WinHttpGet(https_port, path, true, out); });
    // SIZE is in bytes, so 1073741824 gives 1024 MiB, and 1024 MiB fetched in 2.0 s prints as
    // 512.0 MiB/s.
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("document: %.0f MiB, best of %d runs each\n", mib, rounds);
    const auto line = [mib](const char* name, double s) {
      std::printf("%-28s: %7.3f s  %8.1f MiB/s\n", name, s, mib / s);
    };
    line("THttpCli http (Wine)", cli_http);
    line("WinHTTP http (Wine)", win_http);
    line("curl http (native Linux)", curl_http);
    line("THttpCli https (Wine)", cli_https);
    line("WinHTTP https (Wine)", win_https);
    line("curl https (native Linux)", curl_https);
    // A ratio of times gives a ratio of speeds: WinHTTP at 2.0 s against THttpCli at 1.0 s prints
    // 2.00, meaning THttpCli is twice as fast.
    std::printf("ratio THttpCli / WinHTTP, http  (speed): %.2f\n", win_http / cli_http);
    std::printf("ratio THttpCli / WinHTTP, https (speed): %.2f\n", win_https / cli_https);
    // The curl times arrive from the calling script in seconds, so this ratio compares a native
    // run with one under Wine.
    std::printf("ratio THttpCli (Wine) / curl (native), http  (speed, cross-platform): %.2f\n",
                curl_http / cli_http);
    std::printf("ratio THttpCli (Wine) / curl (native), https (speed, cross-platform): %.2f\n",
                curl_https / cli_https);
    std::printf("peak working set after THttpCli's four GETs of %.0f MiB: %.1f MiB\n", mib, peak);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
