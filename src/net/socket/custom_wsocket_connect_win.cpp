// TCustomWSocket: opening, listening, accepting and closing.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/socket/custom_wsocket_win.h"
#include "base/ascii_case.h"
#include "net/socket/winsock_library_win.h"

namespace {

// Windows Sockets takes "true" for a Boolean option as a 32-bit value with all bits set.
constexpr int kTrue = -1;
constexpr unsigned long kSioRcvAll = 0x98000001;

}  // namespace

bool TCustomWSocket::SelectEvents(long mask, const char* function) {
  event_mask_ = mask;
  if (ws::WSAAsyncSelect(socket_.get(), window_.get(), WM_ASYNCSELECT, mask) == SOCKET_ERROR) {
    SocketError(function);
    return false;
  }
  return true;
}

void TCustomWSocket::SetBooleanOption(int level, int option, const char* function) {
  if (ws::setsockopt(socket_.get(), level, option, reinterpret_cast<const char*>(&kTrue),
                     sizeof(kTrue)) == SOCKET_ERROR) {
    SocketError(function);
  }
}

void TCustomWSocket::ApplyLinger() {
  if (linger_on_off_ == wsLingerNoSet) return;
  if (!socket_) {
    RaiseSocketException("Cannot set linger option at this time");
    return;
  }
  linger option{static_cast<u_short>(linger_on_off_), static_cast<u_short>(linger_timeout_)};
  if (ws::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
                     sizeof(option)) == SOCKET_ERROR) {
    SocketError("setsockopt(SO_LINGER)");
  }
}

void TCustomWSocket::ResolveForConnect() {
  if (!proto_resolved_) {
    protocol_ = WSocketResolveProto(proto_);
    socket_type_ = protocol_ == IPPROTO_TCP   ? SOCK_STREAM
                   : protocol_ == IPPROTO_UDP ? SOCK_DGRAM
                                              : SOCK_RAW;
    proto_resolved_ = true;
  }
  if (!port_resolved_) {
    port_number_ = WSocketResolvePort(port_, proto_);
    Sin().sin_port = ws::htons(static_cast<u_short>(port_number_));
    port_resolved_ = true;
  }
  if (!local_port_resolved_) {
    local_port_number_ = WSocketResolvePort(local_port_, proto_);
    local_port_resolved_ = true;
  }
  if (!addr_resolved_) {
    Sin().sin_addr.s_addr = WSocketResolveHost(addr_);
    addr_resolved_ = true;
  }
}

void TCustomWSocket::Connect() {
  if (socket_.valid() && state_ != wsClosed) {
    return RaiseSocketException("Connect: Socket already in use");
  }
  if (!port_assigned_) return RaiseSocketException("Connect: No Port Specified");
  if (!addr_assigned_) return RaiseSocketException("Connect: No IP Address Specified");
  if (!proto_assigned_) return RaiseSocketException("Connect: No Protocol Specified");
  try {
    ResolveForConnect();
  } catch (const std::exception& error) {
    return RaiseSocketException(std::string("connect: ") + error.what());
  }

  DeleteBufferedData();
  socket_.reset();  // left open by a failed Listen
  socket_.reset(ws::socket(addr_family_, socket_type_, protocol_));
  ForgetReceiveState();
  if (!socket_) {
    return SocketError("Connect (socket)");
  }
  ChangeState(wsOpened);
  if (state_ != wsOpened) {
    ws::WSASetLastError(WSAEINVAL);
    return SocketError("Connect (Invalid operation in OnChangeState)");
  }

  const int last_error_before = last_error_;
  last_error_ = 0;
  auto failed = [this] { return last_error_ != 0 || !socket_; };
  if (socket_type_ == SOCK_DGRAM) {
    BindLocal();
    if (failed()) return;
    if (multi_cast_) {
      if (multi_cast_ip_ttl_ != 1) {
        const int ttl = multi_cast_ip_ttl_;
        if (ws::setsockopt(socket_.get(), IPPROTO_IP, 3, reinterpret_cast<const char*>(&ttl),
                           sizeof(ttl)) == SOCKET_ERROR) {
          return SocketError("setsockopt(IP_MULTICAST_TTL)");
        }
      }
      if (local_addr_ != "0.0.0.0") {
        in_addr interface_addr{};
        interface_addr.s_addr = WSocketResolveHost(local_addr_);
        if (ws::setsockopt(socket_.get(), IPPROTO_IP, 2,
                           reinterpret_cast<const char*>(&interface_addr),
                           sizeof(interface_addr)) == SOCKET_ERROR) {
          return SocketError("setsockopt(IP_MULTICAST_IF)");
        }
      }
    }
    if (Sin().sin_addr.s_addr == INADDR_BROADCAST) {
      SetBooleanOption(SOL_SOCKET, SO_BROADCAST, "setsockopt(SO_BROADCAST)");
      if (failed()) return;
    }
  } else {
    SetBooleanOption(SOL_SOCKET, SO_REUSEADDR, "setsockopt(SO_REUSEADDR)");
    if (failed()) return;
    if (component_options_ & wsoTcpNoDelay) {
      SetBooleanOption(IPPROTO_TCP, TCP_NODELAY, "setsockopt(IPPROTO_TCP, TCP_NODELAY)");
      if (failed()) return;
    }
    ApplyLinger();
    if (failed()) return;
    SetBooleanOption(SOL_SOCKET, SO_KEEPALIVE, "setsockopt(SO_KEEPALIVE)");
    if (failed()) return;
    if (local_port_number_ != 0 || local_addr_ != "0.0.0.0") {
      BindLocal();
      if (failed()) return;
    }
  }
  last_error_ = last_error_before;

  if (!SelectEvents(FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE, "WSAAsyncSelect")) {
    return;
  }
  if (socket_type_ == SOCK_DGRAM) {
    ChangeState(wsConnected);
    NotifyConnectedStage(0);
    return;
  }
  if (ws::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&Sin()), sizeof(sockaddr_in)) ==
      0) {
    ChangeState(wsConnecting);
    return;
  }
  const int error = ErrorFromSystem();
  if (error == WSAEWOULDBLOCK) {
    ChangeState(wsConnecting);
    return;
  }
  last_error_ = error;
  SocketError("Connect");
}

void TCustomWSocket::BindLocal() {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = ws::htons(static_cast<u_short>(local_port_number_));
  local.sin_addr.s_addr = WSocketResolveHost(local_addr_);
  if (ws::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    last_error_ = ErrorFromSystem();
    return RaiseSocketException("winsock.bind failed, error #" + std::to_string(last_error_));
  }
  int len = sizeof(local);
  if (ws::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    last_error_ = ErrorFromSystem();
    return RaiseSocketException("winsock.getsockname failed, error #" +
                                std::to_string(last_error_));
  }
  local_port_number_ = ws::ntohs(local.sin_port);
  local_port_ = std::to_string(local_port_number_);
}

void TCustomWSocket::Listen() {
  const char* missing = !port_assigned_    ? "listen: port not assigned"
                        : !proto_assigned_ ? "listen: protocol not assigned"
                        : !addr_assigned_  ? "listen: address not assigned"
                                           : nullptr;
  if (missing) {
    ws::WSASetLastError(WSAEINVAL);
    return SocketError(missing);
  }
  try {
    if (proto_.size() >= 4 && AsciiLowerCase(proto_.substr(0, 4)) == "raw_") {
      socket_type_ = SOCK_RAW;
      protocol_ = WSocketResolveProto(proto_.substr(4, 10));
    } else {
      protocol_ = WSocketResolveProto(proto_);
      socket_type_ = protocol_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM;
    }
    proto_resolved_ = true;
    if (!port_resolved_) {
      port_number_ = WSocketResolvePort(port_, proto_);
      Sin().sin_port = ws::htons(static_cast<u_short>(port_number_));
      port_resolved_ = true;
    }
    if (!addr_resolved_) {
      Sin().sin_addr.s_addr = WSocketResolveHost(addr_);
      addr_resolved_ = true;
    }
  } catch (const std::exception& error) {
    return RaiseSocketException(std::string("listen: ") + error.what());
  }

  DeleteBufferedData();
  socket_.reset();
  socket_.reset(ws::socket(addr_family_, socket_type_, protocol_));
  ForgetReceiveState();
  if (!socket_) {
    return SocketError("socket");
  }
  if (socket_type_ == SOCK_DGRAM && reuse_addr_) {
    if (ws::setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR,
                       reinterpret_cast<const char*>(&kTrue), sizeof(kTrue)) == SOCKET_ERROR) {
      SocketError("setsockopt(SO_REUSEADDR)");
      return Close();
    }
  }
  if (ws::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&Sin()), sizeof(sockaddr_in)) !=
      0) {
    SocketError("Bind");
    return Close();
  }
  ChangeState(wsBound);

  if (socket_type_ == SOCK_STREAM) {
    if (ws::listen(socket_.get(), listen_backlog_) != 0) return SocketError("Listen");
    ChangeState(wsListening);
  } else if (socket_type_ == SOCK_DGRAM || socket_type_ == SOCK_RAW) {
    if (socket_type_ == SOCK_DGRAM && multi_cast_) {
      ip_mreq request{};
      request.imr_multiaddr.s_addr = ws::inet_addr(multi_cast_addr_str_.c_str());
      request.imr_interface.s_addr = WSocketResolveHost(addr_);
      if (ws::setsockopt(socket_.get(), IPPROTO_IP, 5, reinterpret_cast<const char*>(&request),
                         sizeof(request)) == SOCKET_ERROR) {
        return SocketError("setsockopt(IP_ADD_MEMBERSHIP)");
      }
    }
    if (socket_type_ == SOCK_RAW && (component_options_ & wsoSIO_RCVALL)) {
      unsigned long in = 1;
      DWORD returned = 0;
      if (ws::WSAIoctl(socket_.get(), kSioRcvAll, &in, sizeof(in), nullptr, 0, &returned, nullptr,
                       nullptr) == SOCKET_ERROR) {
        SocketError("WSAIoctl(SIO_RCVALL)");
        return Close();
      }
    }
    ChangeState(wsListening);
    ChangeState(wsConnected);
    NotifyConnectedStage(0);
  } else {
    return RaiseSocketException("Listen: unexpected protocol.");
  }
  SelectEvents(FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE, "WSAASyncSelect");
}

TSocket TCustomWSocket::Accept() {
  if (state_ != wsListening) {
    ws::WSASetLastError(WSAEINVAL);
    SocketError("not a listening socket");
    return kInvalidSocket;
  }
  int len = sizeof(sockaddr_in);
  const SOCKET accepted = ws::accept(socket_.get(), reinterpret_cast<sockaddr*>(&Sin()), &len);
  if (accepted == INVALID_SOCKET) {
    SocketError("Accept");
    return kInvalidSocket;
  }
  last_accepted_ = accepted;
  return accepted;
}

void TCustomWSocket::Dup(TSocket handle) {
  if (handle == 0 || handle == kInvalidSocket) {
    ws::WSASetLastError(WSAEINVAL);
    return SocketError("Dup");
  }
  if (state_ != wsClosed) {
    if (socket_.TryClose() == SOCKET_ERROR) {
      socket_.release();
      return SocketError("Dup (closesocket)");
    }
    ChangeState(wsClosed);
  }
  // What the receive side knew of the old handle says nothing of this one.
  ForgetReceiveState();
  socket_.reset(handle);
  ApplyLinger();
  if (!SelectEvents(FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE, "WSAAsyncSelect")) return;
  ChangeState(wsConnected);
}

void TCustomWSocket::Shutdown(int how) {
  if (socket_.valid()) ws::shutdown(socket_.get(), how);
}

void TCustomWSocket::Close() { DoClose(true, 0); }

void TCustomWSocket::CloseLater() { PostMessageA(window_.get(), WM_CLOSE_DELAYED, 0, 0); }

void TCustomWSocket::ReleaseLater() { PostMessageA(window_.get(), WM_WSOCKET_RELEASE, 0, 0); }

void TCustomWSocket::Abort() { DoAbort(0); }

void TCustomWSocket::DoAbort(uint16_t error) {
  CancelLookup();
  DeleteBufferedData();
  if (state_ == wsConnected && protocol_ == IPPROTO_TCP && socket_.valid()) {
    linger_on_off_ = wsLingerOff;
    // Lingering on with no time is what makes the system reset the connection.
    linger option{1, 0};
    if (ws::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
                       sizeof(option)) == SOCKET_ERROR) {
      return SocketError("setsockopt(SO_LINGER)");
    }
  }
  DoClose(false, error);
}

void TCustomWSocket::DoClose(bool shut, uint16_t error) {
  if (!socket_) {
    if (state_ != wsClosed) {
      ChangeState(wsClosed);
      ResetToDefaults();
    }
    return;
  }
  if (state_ == wsClosed) {
    // A handle that never got further than its creation (a failed Listen): just release it.
    socket_.reset();
    return;
  }
  if (shut) {
    ws::shutdown(socket_.get(), SD_SEND);
    // Lingering on for no time would turn this close into a reset, losing what the system
    // still holds for the peer.
    if (linger_on_off_ == wsLingerOn && linger_timeout_ == 0 && protocol_ == IPPROTO_TCP) {
      linger graceful{0, 0};
      ws::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&graceful),
                     sizeof(graceful));
    }
  }
  while (socket_.TryClose() == SOCKET_ERROR) {
    const int code = ErrorFromSystem();
    if (code != WSAEWOULDBLOCK) {
      socket_.release();
      if (code != WSANOTINITIALISED) SocketError("Disconnect (closesocket)");
      return;
    }
    PumpMessages();
  }
  ChangeState(wsClosed);
  if (!destroying_ && !close_invoked_) {
    close_invoked_ = true;
    NotifySessionClosed(error);
  }
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

void TCustomWSocket::Pause() {
  if (!socket_) return;
  paused_ = true;
  ws::WSAAsyncSelect(socket_.get(), window_.get(), 0, 0);
}

void TCustomWSocket::Resume() {
  if (!socket_) return;
  paused_ = false;
  ws::WSAAsyncSelect(socket_.get(), window_.get(), WM_ASYNCSELECT, event_mask_);
  // The system announces what it holds again; bytes taken ahead need a word of our own.
  if (BytesAhead() > 0 && !recheck_pending_) PostReadRecheck();
}
