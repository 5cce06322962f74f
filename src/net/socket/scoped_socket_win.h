// ScopedSocket: the owner of one system socket handle, closed through the Windows Sockets
// library loaded by name (ws::closesocket).
#pragma once

#include <winsock2.h>

#include <utility>

#include "net/socket/winsock_library_win.h"

class ScopedSocket {
 public:
  ScopedSocket() = default;
  explicit ScopedSocket(SOCKET handle) : handle_(handle) {}
  ~ScopedSocket() { reset(); }
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;
  ScopedSocket(ScopedSocket&& other) noexcept : handle_(other.release()) {}
  ScopedSocket& operator=(ScopedSocket&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  SOCKET get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_SOCKET; }
  explicit operator bool() const { return valid(); }

  // Hands the handle over without closing it; the owner is empty afterwards.
  SOCKET release() { return std::exchange(handle_, INVALID_SOCKET); }

  // Closes the handle held, if any and unless it is `handle`, without a word (a failure is
  // ignored), then takes `handle`.
  void reset(SOCKET handle = INVALID_SOCKET) noexcept {
    if (valid() && handle != handle_) {
      try {
        ws::closesocket(handle_);
      } catch (...) {
        // The library is loaded while a handle lives; nothing is left to tell anyone.
      }
    }
    handle_ = handle;
  }

  // Closes the handle held and returns closesocket's answer (0, or SOCKET_ERROR with the
  // reason in WSAGetLastError). On success the owner is empty; on failure it still holds the
  // handle, for the caller to try again (WSAEWOULDBLOCK) or to give up with release(). An
  // empty owner asks the system too, which refuses the invalid handle (WSAENOTSOCK).
  int TryClose() {
    const int result = ws::closesocket(handle_);
    if (result != SOCKET_ERROR) handle_ = INVALID_SOCKET;
    return result;
  }

 private:
  SOCKET handle_ = INVALID_SOCKET;
};
