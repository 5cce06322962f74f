// What the HTTP client's tests against real servers share: the small document every test
// server serves, and a client with a memory document stream that counts the requests done.
#pragma once

#include <cstdint>
#include <string>

#include "../socket/socket_test_support_win.h"
#include "base/stream.h"
#include "net/http/http_cli_win.h"

inline std::string SmallDocument() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Quorvel test document\r\n";
  return text;
}

struct HttpTestClient {
  THttpCli http;
  TMemoryStream doc;
  int done = 0;
  std::uint16_t last_error = 0xFFFF;
  HttpTestClient() {
    http.DocStream = &doc;
    http.OnRequestDone = [this](TObject*, THttpRequest, std::uint16_t error) {
      ++done;
      last_error = error;
    };
  }
  // An asynchronous request, waited for with a bounded message loop.
  bool Run(THttpRequest rq, DWORD limit_ms = 20000) {
    const int before = done;
    http.StartRequest(rq);
    return PumpUntil([&] { return done > before; }, limit_ms);
  }
};
