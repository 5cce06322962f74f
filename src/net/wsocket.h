// TWSocket: the socket component the program uses. It adds no behaviour of its own; include
// this header to get the whole socket with its layers.
#pragma once

#include "net/custom_socks_wsocket.h"

class TWSocket : public TCustomSocksWSocket {
 public:
  TWSocket() = default;
};
