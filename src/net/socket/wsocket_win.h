// TWSocket: the socket component the program uses, with every layer: the asynchronous socket,
// SOCKS, line mode and the waiting helpers. It adds no behaviour of its own.
#pragma once

#include "net/socket/sync_wsocket_win.h"

class TWSocket : public TCustomSyncWSocket {
 public:
  TWSocket() = default;
};
