// TWSocket: the socket component the program uses, with every layer: the asynchronous socket,
// SOCKS, line mode and the waiting helpers. It adds no behaviour of its own.
#pragma once

#include "net/custom_sync_wsocket.h"

class TWSocket : public TCustomSyncWSocket {
 public:
  TWSocket() = default;
};
