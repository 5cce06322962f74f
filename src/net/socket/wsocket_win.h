// TWSocket: the socket component the program uses, with every layer: the asynchronous socket,
// SOCKS, line mode, the waiting helpers and TLS. It adds no behaviour of its own.
#pragma once

#include "net/socket/tls_wsocket_win.h"

class TWSocket : public TCustomTlsWSocket {
 public:
  TWSocket() = default;
};
