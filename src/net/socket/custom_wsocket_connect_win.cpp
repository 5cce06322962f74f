// TCustomWSocket: opening, listening, accepting and closing.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "base/ascii_case.h"
#include "net/socket/custom_wsocket_win.h"
#include "net/socket/winsock_library_win.h"

namespace {

// Windows Sockets takes "true" for a Boolean option as a 32-bit value with all bits set.
constexpr int kTrue = -1;
// This is the control code WSAIoctl gets in ConfigureDatagramToReceive to switch a raw socket to
// receiving every packet.
constexpr unsigned long kSioRcvAll = 0x98000001;

// The IP-level options by their Windows Sockets 1.1 numbers, which wsock32.dll takes (the
// headers give Winsock 2's, which differ).
constexpr int kIpMulticastIf11 = 2;
constexpr int kIpMulticastTtl11 = 3;
constexpr int kIpAddMembership11 = 5;

}  // namespace

// The mask is recorded before the request, so Resume later re-arms the same events even if this
// call fails. Event messages reach window_ as WM_ASYNCSELECT.
bool TCustomWSocket::SelectEvents(long mask, const char* function) {
  event_mask_ = mask;
  if (ws::WSAAsyncSelect(socket_.get(), window_.get(), WM_ASYNCSELECT, mask) == SOCKET_ERROR) {
    SocketError(function);
    return false;
  }
  return true;
}

// Nothing is returned. A failure is only reported through SocketError, and the callers in this
// file check OptionStepFailed afterwards to decide whether to go on.
void TCustomWSocket::SetBooleanOption(int level, int option, const char* function) {
  if (ws::setsockopt(socket_.get(), level, option, reinterpret_cast<const char*>(&kTrue),
                     sizeof(kTrue)) == SOCKET_ERROR) {
    SocketError(function);
  }
}

void TCustomWSocket::ApplyLinger() {
  // wsLingerNoSet leaves the system's linger behaviour as it is.
  if (linger_on_off_ == wsLingerNoSet) return;
  if (!socket_) {
    RaiseSocketException("Cannot set linger option at this time");
    return;
  }
  // Both linger fields are 16-bit. The on/off setting is used directly as the on/off flag, and the
  // timeout is narrowed to fit.
  linger option{static_cast<u_short>(linger_on_off_), static_cast<u_short>(linger_timeout_)};
  if (ws::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
                     sizeof(option)) == SOCKET_ERROR) {
    SocketError("setsockopt(SO_LINGER)");
  }
}

// Only what is not yet resolved is resolved, so a later Connect reuses earlier answers. Any
// protocol other than TCP or UDP gets a raw socket. The local port is turned into a number here
// but not written into Sin(). Each resolve call may throw, and ReadyToConnect turns that into a
// raised socket exception.
void TCustomWSocket::ResolveForConnect() {
  if (!proto_resolved_) {
    protocol_ = WSocketResolveProto(proto_);
    socket_type_ = protocol_ == IPPROTO_TCP   ? SOCK_STREAM
                   : protocol_ == IPPROTO_UDP ? SOCK_DGRAM
                                              : SOCK_RAW;
    proto_resolved_ = true;
  }
  if (!port_resolved_) ResolvePort();
  if (!local_port_resolved_) {
    local_port_number_ = WSocketResolvePort(local_port_, proto_);
    local_port_resolved_ = true;
  }
  if (!addr_resolved_) ResolveAddress();
}

void TCustomWSocket::ResolvePort() {
  // The port is kept both as a number and, in network byte order, in the address Sin(); for
  // example, "80" gives 80 and sin_port htons(80).
  port_number_ = WSocketResolvePort(port_, proto_);
  Sin().sin_port = ws::htons(static_cast<u_short>(port_number_));
  port_resolved_ = true;
}

void TCustomWSocket::ResolveAddress() {
  // WSocketResolveHost throws on failure before the flag is set, so a later call tries the lookup
  // again.
  Sin().sin_addr.s_addr = WSocketResolveHost(addr_);
  addr_resolved_ = true;
}

// Checks what Connect needs and resolves it; false once the failure was reported.
bool TCustomWSocket::ReadyToConnect() {
  // The first refusal that applies wins, so a socket still in use is refused before any missing
  // setting is named.
  const char* refusal = socket_.valid() && state_ != wsClosed ? "Connect: Socket already in use"
                        : !port_assigned_                     ? "Connect: No Port Specified"
                        : !addr_assigned_                     ? "Connect: No IP Address Specified"
                        : !proto_assigned_                    ? "Connect: No Protocol Specified"
                                                              : nullptr;
  if (refusal) {
    RaiseSocketException(refusal);
    return false;
  }
  // Resolution errors arrive as exceptions; each becomes a raised socket exception carrying the
  // message, and Connect stops.
  try {
    ResolveForConnect();
  } catch (const std::exception& error) {
    RaiseSocketException(std::string("connect: ") + error.what());
    return false;
  }
  return true;
}

// A new handle for a new connection; one left open (by a failed Listen) is closed first.
bool TCustomWSocket::CreateSocket(const char* function) {
  // Queued send data belonged to the previous handle, so it is dropped before the handle is
  // replaced.
  DeleteBufferedData();
  socket_.reset();
  socket_.reset(ws::socket(addr_family_, socket_type_, protocol_));
  ForgetReceiveState();
  if (socket_) return true;
  SocketError(function);
  return false;
}

void TCustomWSocket::Connect() {
  if (!ReadyToConnect() || !CreateSocket("Connect (socket)")) return;
  ChangeState(wsOpened);
  // A state-change handler may close or reopen the socket. If the state is no longer wsOpened,
  // Connect reports WSAEINVAL rather than configure a handle that may be gone.
  if (state_ != wsOpened) {
    ws::WSASetLastError(WSAEINVAL);
    return SocketError("Connect (Invalid operation in OnChangeState)");
  }
  // The options' steps tell a failure by the error they leave; one from before says nothing.
  const int last_error_before = last_error_;
  last_error_ = 0;
  const bool configured =
      socket_type_ == SOCK_DGRAM ? ConfigureDatagramToSend() : ConfigureStreamToConnect();
  // On failure, last_error_ keeps the failing step's error; the earlier value is restored only
  // when every step succeeds.
  if (!configured) return;
  last_error_ = last_error_before;
  StartConnecting();
}

// Each option step's failure was reported (or raised) already; these say whether to go on.
bool TCustomWSocket::OptionStepFailed() const { return last_error_ != 0 || !socket_; }

bool TCustomWSocket::ConfigureDatagramToSend() {
  BindLocal();
  if (OptionStepFailed()) return false;
  if (multi_cast_) {
    if (multi_cast_ip_ttl_ != 1) {
      const int ttl = multi_cast_ip_ttl_;
      if (ws::setsockopt(socket_.get(), IPPROTO_IP, kIpMulticastTtl11,
                         reinterpret_cast<const char*>(&ttl), sizeof(ttl)) == SOCKET_ERROR) {
        SocketError("setsockopt(IP_MULTICAST_TTL)");
        return false;
      }
    }
    if (local_addr_ != "0.0.0.0") {
      in_addr interface_addr{};
      interface_addr.s_addr = WSocketResolveHost(local_addr_);
      if (ws::setsockopt(socket_.get(), IPPROTO_IP, kIpMulticastIf11,
                         reinterpret_cast<const char*>(&interface_addr),
                         sizeof(interface_addr)) == SOCKET_ERROR) {
        SocketError("setsockopt(IP_MULTICAST_IF)");
        return false;
      }
    }
  }
  // Only the address INADDR_BROADCAST turns on SO_BROADCAST before sending.
  if (Sin().sin_addr.s_addr == INADDR_BROADCAST) {
    SetBooleanOption(SOL_SOCKET, SO_BROADCAST, "setsockopt(SO_BROADCAST)");
    if (OptionStepFailed()) return false;
  }
  return true;
}

// The options are set in this order, and the first failure stops the connect. A local bind happens
// only when a local port or address was asked for; otherwise the system binds at connect time.
bool TCustomWSocket::ConfigureStreamToConnect() {
  SetBooleanOption(SOL_SOCKET, SO_REUSEADDR, "setsockopt(SO_REUSEADDR)");
  if (OptionStepFailed()) return false;
  if (component_options_ & wsoTcpNoDelay) {
    SetBooleanOption(IPPROTO_TCP, TCP_NODELAY, "setsockopt(IPPROTO_TCP, TCP_NODELAY)");
    if (OptionStepFailed()) return false;
  }
  ApplyLinger();
  if (OptionStepFailed()) return false;
  SetBooleanOption(SOL_SOCKET, SO_KEEPALIVE, "setsockopt(SO_KEEPALIVE)");
  if (OptionStepFailed()) return false;
  if (local_port_number_ != 0 || local_addr_ != "0.0.0.0") {
    BindLocal();
    if (OptionStepFailed()) return false;
  }
  return true;
}

// A datagram socket is connected at once; a stream's connection completes with FD_CONNECT.
void TCustomWSocket::StartConnecting() {
  // WSAAsyncSelect also makes the socket non-blocking. That is why a stream's connect normally
  // fails with WSAEWOULDBLOCK and the socket waits in wsConnecting.
  if (!SelectEvents(FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE, "WSAAsyncSelect")) {
    return;
  }
  if (socket_type_ == SOCK_DGRAM) {
    ChangeState(wsConnected);
    NotifyConnectedStage(0);
    return;
  }
  // Even an immediate success waits in wsConnecting; HandleConnectEvent moves the socket to
  // wsConnected when FD_CONNECT arrives.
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
  // Any error other than WSAEWOULDBLOCK is stored in last_error_ before it is reported.
  last_error_ = error;
  SocketError("Connect");
}

// Binds to local_addr_ and local_port_number_. Port 0 lets the system choose, and getsockname
// reads the choice back; for example, 0 becomes 50123 and local_port_ becomes "50123". On failure
// last_error_ is set before raising, so OptionStepFailed sees it if the raise returns.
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

// Checks what Listen needs and resolves it ("raw_<protocol>" asks for a raw socket); false
// once the failure was reported.
bool TCustomWSocket::ReadyToListen() {
  // Port, protocol and address are checked in that order. Unlike Connect, a missing one is
  // reported through SocketError with WSAEINVAL rather than raised.
  const char* missing = !port_assigned_    ? "listen: port not assigned"
                        : !proto_assigned_ ? "listen: protocol not assigned"
                        : !addr_assigned_  ? "listen: address not assigned"
                                           : nullptr;
  if (missing) {
    ws::WSASetLastError(WSAEINVAL);
    SocketError(missing);
    return false;
  }
  try {
    // The prefix is matched without regard to case; for example, "RAW_icmp" gives SOCK_RAW and
    // resolves "icmp". At most 10 characters after the prefix are used.
    if (proto_.size() >= 4 && AsciiLowerCase(proto_.substr(0, 4)) == "raw_") {
      socket_type_ = SOCK_RAW;
      protocol_ = WSocketResolveProto(proto_.substr(4, 10));
    } else {
      protocol_ = WSocketResolveProto(proto_);
      // Without the prefix, only UDP gets a datagram socket; every other protocol listens as a
      // stream.
      socket_type_ = protocol_ == IPPROTO_UDP ? SOCK_DGRAM : SOCK_STREAM;
    }
    proto_resolved_ = true;
    if (!port_resolved_) ResolvePort();
    if (!addr_resolved_) ResolveAddress();
  } catch (const std::exception& error) {
    RaiseSocketException(std::string("listen: ") + error.what());
    return false;
  }
  return true;
}

// Binds the new handle to the address to listen on; on failure the socket is closed.
bool TCustomWSocket::BindToListen() {
  // SO_REUSEADDR is set only for datagram sockets when reuse_addr_ asks for it, and it must come
  // before bind.
  if (socket_type_ == SOCK_DGRAM && reuse_addr_) {
    if (ws::setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR,
                       reinterpret_cast<const char*>(&kTrue), sizeof(kTrue)) == SOCKET_ERROR) {
      SocketError("setsockopt(SO_REUSEADDR)");
      Close();
      return false;
    }
  }
  // For Listen, Sin() holds the address and port to listen on, as filled in by ResolvePort and
  // ResolveAddress.
  if (ws::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&Sin()), sizeof(sockaddr_in)) !=
      0) {
    SocketError("Bind");
    Close();
    return false;
  }
  ChangeState(wsBound);
  return true;
}

// A datagram or raw socket receives from the moment it is bound: the multicast group joined,
// every packet asked for when wanted.
bool TCustomWSocket::ConfigureDatagramToReceive() {
  if (socket_type_ == SOCK_DGRAM && multi_cast_) {
    ip_mreq request{};
    // The group is multi_cast_addr_str_, and the interface is the address being listened on.
    request.imr_multiaddr.s_addr = ws::inet_addr(multi_cast_addr_str_.c_str());
    request.imr_interface.s_addr = WSocketResolveHost(addr_);
    if (ws::setsockopt(socket_.get(), IPPROTO_IP, kIpAddMembership11,
                       reinterpret_cast<const char*>(&request), sizeof(request)) == SOCKET_ERROR) {
      SocketError("setsockopt(IP_ADD_MEMBERSHIP)");
      return false;
    }
  }
  if (socket_type_ == SOCK_RAW && (component_options_ & wsoSIO_RCVALL)) {
    unsigned long in = 1;
    DWORD returned = 0;
    if (ws::WSAIoctl(socket_.get(), kSioRcvAll, &in, sizeof(in), nullptr, 0, &returned, nullptr,
                     nullptr) == SOCKET_ERROR) {
      SocketError("WSAIoctl(SIO_RCVALL)");
      Close();
      return false;
    }
  }
  return true;
}

// A stream socket goes to wsListening and waits for FD_ACCEPT. Datagram and raw sockets pass
// through wsListening to wsConnected at once, because they receive without accepting. Events are
// selected last, after the state changes.
void TCustomWSocket::Listen() {
  if (!ReadyToListen() || !CreateSocket("socket") || !BindToListen()) return;
  if (socket_type_ == SOCK_STREAM) {
    if (ws::listen(socket_.get(), listen_backlog_) != 0) return SocketError("Listen");
    ChangeState(wsListening);
  } else if (socket_type_ == SOCK_DGRAM || socket_type_ == SOCK_RAW) {
    if (!ConfigureDatagramToReceive()) return;
    ChangeState(wsListening);
    ChangeState(wsConnected);
    NotifyConnectedStage(0);
  } else {
    return RaiseSocketException("Listen: unexpected protocol.");
  }
  // FD_CONNECT is not asked for on a listening socket.
  SelectEvents(FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE, "WSAASyncSelect");
}

// accept writes the peer's address into Sin(), over the listening address. The new handle is kept
// in last_accepted_ and returned; it is not wrapped by this object.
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

// Takes over an existing handle, such as one from Accept, closing the current one first. If that
// close fails, the old handle is released without closing and the new one is not taken.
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
  // Linger and event selection are applied to the adopted handle as Connect would. If the
  // selection fails, the state is not moved to wsConnected.
  ApplyLinger();
  if (!SelectEvents(FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE, "WSAAsyncSelect")) return;
  ChangeState(wsConnected);
}

void TCustomWSocket::Shutdown(int how) {
  if (socket_.valid()) ws::shutdown(socket_.get(), how);
}

void TCustomWSocket::Close() { DoClose(true, 0); }

// The message makes the close run later from window_'s message loop, outside the handler now
// running.
void TCustomWSocket::CloseLater() { PostMessageA(window_.get(), WM_CLOSE_DELAYED, 0, 0); }

void TCustomWSocket::ReleaseLater() { PostMessageA(window_.get(), WM_WSOCKET_RELEASE, 0, 0); }

void TCustomWSocket::Abort() { DoAbort(0); }

void TCustomWSocket::DoAbort(uint16_t error) {
  CancelLookup();
  DeleteBufferedData();
  // Only a connected TCP socket is reset. linger_on_off_ is set to off so that DoClose's
  // graceful-linger step does not apply.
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

// With no handle, only the state is reset. With a handle that is still wsClosed, the handle is
// just freed.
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
    // Shutting the sending side first lets the peer see the end of the data before the handle
    // goes.
    ws::shutdown(socket_.get(), SD_SEND);
    // Lingering on for no time would turn this close into a reset, losing what the system
    // still holds for the peer.
    if (linger_on_off_ == wsLingerOn && linger_timeout_ == 0 && protocol_ == IPPROTO_TCP) {
      linger graceful{0, 0};
      ws::setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&graceful),
                     sizeof(graceful));
    }
  }
  // closesocket can fail with WSAEWOULDBLOCK while a non-blocking socket lingers; messages are
  // pumped and the close is retried. On any other error the handle is released without closing,
  // and WSANOTINITIALISED is not reported.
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
  // close_invoked_ keeps OnSessionClosed to once per connection, shared with HandleCloseEvent and
  // TryToSend. No notice is sent while the object is being destroyed.
  if (!destroying_ && !close_invoked_) {
    close_invoked_ = true;
    NotifySessionClosed(error);
  }
  // Errors from resetting are swallowed, so a completed close does not end in an exception.
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

void TCustomWSocket::Pause() {
  if (!socket_) return;
  paused_ = true;
  // A mask of 0 stops all event messages, and paused_ makes HandleSelectMessage ignore any that
  // are already queued.
  ws::WSAAsyncSelect(socket_.get(), window_.get(), 0, 0);
}

void TCustomWSocket::Resume() {
  if (!socket_) return;
  paused_ = false;
  // Re-arms the events recorded by the last SelectEvents.
  ws::WSAAsyncSelect(socket_.get(), window_.get(), WM_ASYNCSELECT, event_mask_);
  // The system announces what it holds again; bytes taken ahead need a word of our own.
  if (BytesAhead() > 0 && !book_.RecheckPending()) PostReadRecheck();
}
