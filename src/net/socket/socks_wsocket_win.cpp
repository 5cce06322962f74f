/*
 * Puts a SOCKS negotiation in front of a plain TCP socket. Connect points the socket at the SOCKS
 * server and starts negotiation_. Until the negotiation ends, NotifyConnectedStage sends the first
 * request, NotifyDataAvailable feeds reply bytes to it, and ApplyStep carries out each resulting
 * step. Once connected, the application gets the base connected notification. Bytes that came
 * after the server's reply sit in leftover_; DoRecv serves them and GetRcvdCount counts them
 * before the system is read again.
 */
#include "net/socket/socks_wsocket_win.h"

#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "base/ascii_case.h"
#include "net/socket/winsock_library_win.h"

TCustomSocksWSocket::TCustomSocksWSocket() { ResetSocks(); }

void TCustomSocksWSocket::ResetSocks() {
  negotiation_.Stop();
  socks_server_.clear();
  socks_port_.clear();
  socks_level_ = "5";
  socks_server_assigned_ = false;
  socks_port_assigned_ = false;
  leftover_.clear();
  leftover_position_ = 0;
}

void TCustomSocksWSocket::ResetToDefaults() {
  TCustomWSocket::ResetToDefaults();
  ResetSocks();
}

void TCustomSocksWSocket::SetSocksServer(const std::string& value) {
  if (State() != wsClosed) {
    return RaiseSocketException("Can't change socks server if not closed");
  }
  socks_server_ = TrimBlanks(value);
  socks_server_assigned_ = !socks_server_.empty();
}

void TCustomSocksWSocket::SetSocksPort(const std::string& value) {
  if (State() != wsClosed) return RaiseSocketException("Can't change socks port if not closed");
  socks_port_ = TrimBlanks(value);
  socks_port_assigned_ = !socks_port_.empty();
}

void TCustomSocksWSocket::SetSocksLevel(const std::string& value) {
  if (State() != wsClosed) return RaiseSocketException("Can't change socks level if not closed");
  if (value != "4" && value != "5" && value != "4A" && value != "4a") {
    return RaiseSocketException("Invalid socks level. Must be 4, 4A or 5.");
  }
  // Stored as "4A" because the negotiation compares the level with "4A" exactly.
  socks_level_ = value == "4a" ? "4A" : value;
}

void TCustomSocksWSocket::Listen() {
  if (socks_server_assigned_) {
    return RaiseSocketException("Listening is not supported thru socks server");
  }
  TCustomWSocket::Listen();
}

void TCustomSocksWSocket::Connect() {
  if (!socks_server_assigned_) return TCustomWSocket::Connect();
  if (AsciiLowerCase(Proto()) != "tcp") {
    return RaiseSocketException("tcp is the only protocol supported thru socks server");
  }
  SocksConfig config;
  config.level = socks_level_;
  config.usercode = socks_usercode_;
  config.password = socks_password_;
  config.authentication = socks_authentication_;
  config.host = Addr();
  const std::string too_long = SocksNegotiation::RequestTooLong(config);
  if (!too_long.empty()) {
    NotifySocksError(kSocksRequestTooLong, too_long);
    return RaiseSocketException("connect: " + too_long);
  }
  try {
    // The TCP connection goes to the SOCKS server, so its port and address fill Sin; the
    // destination port is only resolved into port_number_ for the request.
    if (!port_resolved_) {
      Sin().sin_port = ws::htons(static_cast<u_short>(WSocketResolvePort(socks_port_, Proto())));
      port_resolved_ = true;
    }
    if (!addr_resolved_) {
      Sin().sin_addr.s_addr = WSocketResolveHost(socks_server_);
      addr_resolved_ = true;
    }
    port_number_ = WSocketResolvePort(Port(), Proto());
  } catch (const std::exception& error) {
    return RaiseSocketException(std::string("connect: ") + error.what());
  }
  config.port = static_cast<uint16_t>(port_number_);
  // Started before the base Connect, so the connected stage that follows finds AwaitMethod.
  negotiation_.Start(config);
  TCustomWSocket::Connect();
}

void TCustomSocksWSocket::NotifySocksConnected(uint16_t error) {
  if (OnSocksConnected) OnSocksConnected(this, error);
}

void TCustomSocksWSocket::NotifySocksError(int32_t error, const std::string& message) {
  if (OnSocksError) OnSocksError(this, error, message);
}

void TCustomSocksWSocket::NotifySocksAuthState(TSocksAuthState state) {
  if (OnSocksAuthState) OnSocksAuthState(this, state);
}

void TCustomSocksWSocket::SendSocks(const std::string& bytes) {
  try {
    Send(bytes.data(), static_cast<int32_t>(bytes.size()));
  } catch (const std::exception&) {
    // A send that fails shows itself as the close that follows.
  }
}

// The base connected stage hears the code after Stop, so the application sees the connect fail
// with it before the close.
void TCustomSocksWSocket::SocksFail(int code, const std::string& text) {
  NotifySocksError(code, text);
  negotiation_.Stop();
  NotifyConnectedStage(static_cast<uint16_t>(code));
  DoClose(true, static_cast<uint16_t>(code));
}

void TCustomSocksWSocket::NotifyConnectedStage(uint16_t error) {
  // In AwaitMethod the call reports the TCP connect to the server. A later call, after success or
  // after a failure, finds the negotiation stopped and goes to the base.
  if (negotiation_.State() != SocksState::AwaitMethod) {
    return TCustomWSocket::NotifyConnectedStage(error);
  }
  NotifySocksConnected(error);
  if (error != 0) {
    negotiation_.Stop();
    return TCustomWSocket::NotifyConnectedStage(error);
  }
  // Version 5 sends the greeting. Version 4 resolves the destination here, while 4A leaves the
  // address at 0 since the server resolves the name.
  if (!negotiation_.Version4()) return SendSocks(negotiation_.Greeting());
  uint32_t address = 0;
  if (socks_level_ == "4") {
    try {
      // A destination that cannot be resolved ends the connection with 20017, and no request is
      // sent.
      address = WSocketResolveHost(Addr());
    } catch (const std::exception& e) {
      negotiation_.Stop();
      NotifySocksError(20017, std::string("ESocketException ") + e.what());
      DoClose(true, 20017);
      return;
    }
  }
  SendSocks(negotiation_.Socks4ConnectRequest(address));
}

bool TCustomSocksWSocket::NotifyDataAvailable(uint16_t error) {
  if (negotiation_.State() == SocksState::PassThrough) {
    return TCustomWSocket::NotifyDataAvailable(error);
  }
  if (error != 0) {
    SocksFail(error, "data receive error");
    return false;
  }
  // Sized for the longest version 5 reply, which is the most WantBytes can ask for.
  char buffer[SocksNegotiation::kLongestReply];
  const int want = std::min<int>(negotiation_.WantBytes(), sizeof(buffer));
  // The base DoRecv reads straight from the system, bypassing leftover_.
  const int count = TCustomWSocket::DoRecv(buffer, want, 0);
  // No bytes were read, so the negotiation waits for the next event.
  if (count < 0) return true;
  return ApplyStep(negotiation_.Feed(std::string_view(buffer, static_cast<std::size_t>(count))));
}

bool TCustomSocksWSocket::ApplyStep(const SocksStep& step) {
  if (step.has_auth_state) NotifySocksAuthState(step.auth_state);
  if (!step.send.empty()) SendSocks(step.send);
  if (step.error != 0) {
    SocksFail(step.error, step.error_text);
    return true;
  }
  if (!step.connected) return true;
  // leftover_ is set before the connected notification, so a handler that reads there already gets
  // those bytes first.
  leftover_ = step.leftover;
  leftover_position_ = 0;
  NotifyConnectedStage(0);
  if (HSocket() == kInvalidSocket) return true;  // the handler closed the connection
  // Through the most derived class, so that a line layer above sees it.
  return NotifyDataAvailable(0);
}

void TCustomSocksWSocket::NotifySessionClosed(uint16_t error) {
  // A close while waiting for the authentication reply tells the handler the server refused the
  // credentials.
  if (negotiation_.State() == SocksState::AwaitAuth) NotifySocksAuthState(socksAuthRefused);
  TCustomWSocket::NotifySessionClosed(error);
}

int32_t TCustomSocksWSocket::GetRcvdCount() {
  if (leftover_position_ < leftover_.size()) {
    return static_cast<int32_t>(leftover_.size() - leftover_position_);
  }
  return TCustomWSocket::GetRcvdCount();
}

int TCustomSocksWSocket::DoRecv(char* buffer, int size, int flags) {
  // Leftover bytes are given out before the system is asked, across as many calls as `size` needs;
  // the store is cleared once all are out.
  if (leftover_position_ < leftover_.size() && size > 0) {
    const std::size_t count =
        std::min(static_cast<std::size_t>(size), leftover_.size() - leftover_position_);
    std::memcpy(buffer, leftover_.data() + leftover_position_, count);
    leftover_position_ += count;
    if (leftover_position_ == leftover_.size()) {
      leftover_.clear();
      leftover_position_ = 0;
    }
    return static_cast<int>(count);
  }
  return TCustomWSocket::DoRecv(buffer, size, flags);
}
