/*
 * Runs the SOCKS client state machine over a byte buffer, reply_, with state_ saying which reply
 * is awaited. Version 5 goes from AwaitMethod, through AwaitAuth when the server asks for it, to
 * AwaitConnect; version 4 goes straight to AwaitConnect. Each handler returns an empty SocksStep
 * while its reply is incomplete. A failure or a success sets PassThrough.
 */
#include "net/socket/socks_negotiation.h"

#include <utility>

namespace {

constexpr std::size_t kMaxField = 255;

// Network byte order, high byte first: port 8080 gives 0x1F then 0x90.
void AppendPort(std::string& out, uint16_t port) {
  out += static_cast<char>(port >> 8);
  out += static_cast<char>(port & 0xFF);
}

unsigned char Byte(const std::string& bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

std::string SocksNegotiation::RequestTooLong(const SocksConfig& config) {
  if (!config.level.empty() && config.level[0] == '4') {
    // Version 4 framing is 8 fixed bytes plus the user code and its terminating zero; 4A adds the
    // host and its zero. A 10-byte user code under "4" gives 19.
    std::size_t length = 8 + config.usercode.size() + 1;
    if (config.level == "4A") length += config.host.size() + 1;
    if (length > kBufferSize) {
      return "socks request too long: user code and host name take " + std::to_string(length) +
             " bytes, at most " + std::to_string(kBufferSize) + " fit";
    }
    return std::string();
  }
  // Version 5 sends each of these after a single length byte, so 255 is the most it can carry.
  if (config.host.size() > kMaxField) return "socks host name longer than 255 bytes";
  if (config.authentication == socksAuthenticateUsercode) {
    if (config.usercode.size() > kMaxField) return "socks user code longer than 255 bytes";
    if (config.password.size() > kMaxField) return "socks password longer than 255 bytes";
  }
  return std::string();
}

void SocksNegotiation::Start(const SocksConfig& config) {
  config_ = config;
  // AwaitMethod stands for the TCP connect to the server at every level; the socket checks for it
  // to know when to send the first request.
  state_ = SocksState::AwaitMethod;
  reply_.clear();
  bound_addr_.clear();
  bound_port_.clear();
  offered_method_ = 0;
}

std::string SocksNegotiation::Greeting() const {
  const char method = config_.authentication == socksAuthenticateUsercode ? 2 : 0;
  return std::string{5, 1, method};
}

std::string SocksNegotiation::Socks4ConnectRequest(uint32_t address) {
  state_ = SocksState::AwaitConnect;
  reply_.clear();
  std::string request{4, 1};
  AppendPort(request, config_.port);
  if (config_.level == "4A") {
    request.append({0, 0, 0, 1});
  } else {
    request.append(reinterpret_cast<const char*>(&address), 4);  // already in network order
  }
  request += config_.usercode;
  request += '\0';
  if (config_.level == "4A") {
    request += config_.host;
    request += '\0';
  }
  return request;
}

std::string SocksNegotiation::Socks5ConnectRequest() {
  state_ = SocksState::AwaitConnect;
  reply_.clear();
  // Version 5, command 1, reserved 0, then address type 3 (a domain name), its length byte and the
  // name.
  std::string request{5, 1, 0, 3};
  request += static_cast<char>(config_.host.size());
  request += config_.host;
  AppendPort(request, config_.port);
  return request;
}

std::string SocksNegotiation::AuthRequest() const {
  std::string request{1};
  request += static_cast<char>(config_.usercode.size());
  request += config_.usercode;
  request += static_cast<char>(config_.password.size());
  request += config_.password;
  return request;
}

int SocksNegotiation::WantBytes() const {
  const int held = static_cast<int>(reply_.size());
  if (state_ == SocksState::AwaitConnect && Version4()) return 8 - held;
  // A version 5 reply naming a long domain does not fit the usual buffer; the buffer grows to
  // the longest reply there can be rather than waiting for bytes that cannot come.
  if (state_ == SocksState::AwaitConnect) return kLongestReply - held;
  // In the other states: 127 minus what is held, one byte short of kBufferSize.
  return kBufferSize - 1 - held;
}

// Every failure ends the negotiation, so the socket passes later data straight to its reader.
SocksStep SocksNegotiation::Fail(int code, std::string text) {
  state_ = SocksState::PassThrough;
  reply_.clear();
  SocksStep step;
  step.error = code;
  step.error_text = std::move(text);
  return step;
}

SocksStep SocksNegotiation::Feed(std::string_view bytes) {
  const int room = WantBytes();
  if (room <= 0) return Fail(20013, "internal error");
  // Bytes past `room` are dropped, so the caller must read no more than WantBytes allows.
  reply_.append(bytes.substr(0, static_cast<std::size_t>(room)));
  switch (state_) {
    case SocksState::AwaitMethod:
      // Version 4 leaves AwaitMethod when Socks4ConnectRequest builds its request, so a method
      // reply is refused here.
      if (Version4()) return Fail(20001, "TWSocket logic error");
      return OnMethodReply();
    case SocksState::AwaitAuth:
      return OnAuthReply();
    case SocksState::AwaitConnect:
      return Version4() ? OnSocks4Reply() : OnSocks5Reply();
    default:
      return Fail(20013, "internal error");
  }
}

SocksStep SocksNegotiation::OnMethodReply() {
  if (reply_.size() < 2) return SocksStep{};
  const std::string reply = std::exchange(reply_, std::string());
  if (Byte(reply, 0) != 5) return Fail(20002, "socks version error");
  SocksStep step;
  if (Byte(reply, 1) == 0) {
    if (config_.authentication == socksAuthenticateUsercode) {
      // The server chose no authentication though a user code was set; the handler hears that none
      // was needed.
      step.has_auth_state = true;
      step.auth_state = socksAuthNotNeeded;
    }
    step.send = Socks5ConnectRequest();
    return step;
  }
  if (Byte(reply, 1) == 2) {
    state_ = SocksState::AwaitAuth;
    step.has_auth_state = true;
    step.auth_state = socksAuthBegin;
    step.send = AuthRequest();
    return step;
  }
  return Fail(20003, "authentification method not acceptable");
}

SocksStep SocksNegotiation::OnAuthReply() {
  if (reply_.empty()) return SocksStep{};
  if (Byte(reply_, 0) != 1) return Fail(20002, "socks version error");
  // The reply is exactly a version byte and a status byte; a third byte means the server sent more
  // than that.
  if (reply_.size() > 2) return Fail(20001, "too much data availaible");
  if (reply_.size() < 2) return SocksStep{};
  if (Byte(reply_, 1) != 0) return Fail(20015, "socks authentication failed");
  reply_.clear();
  SocksStep step;
  step.has_auth_state = true;
  step.auth_state = socksAuthOk;
  step.send = Socks5ConnectRequest();
  return step;
}

SocksStep SocksNegotiation::OnSocks4Reply() {
  if (reply_.size() < 8) return SocksStep{};
  const std::string reply = std::exchange(reply_, std::string());
  // A version 4 reply starts with 0, not 4; a status of 90 grants the request.
  if (Byte(reply, 0) != 0) return Fail(20002, "socks version error");
  switch (Byte(reply, 1)) {
    case 90: {
      state_ = SocksState::PassThrough;
      SocksStep step;
      step.connected = true;
      return step;
    }
    case 91:
      return Fail(20016, "request rejected or failed");
    case 92:
      return Fail(20008, "connection refused");
    case 93:
      return Fail(20015, "authentification failed");
    default:
      return Fail(20012, "unassigned error #" + std::to_string(Byte(reply, 1)));
  }
}

SocksStep SocksNegotiation::OnSocks5Reply() {
  static const char* const kReplyTexts[] = {
      "general SOCKS server failure", "connection not allowed by ruleset",
      "network unreachable",          "host unreachable",
      "connection refused",           "time to live expired",
      "command not supported",        "address type not supported"};
  if (reply_.empty()) return SocksStep{};
  if (Byte(reply_, 0) != 5) return Fail(20002, "socks version error");
  if (reply_.size() >= 2 && Byte(reply_, 1) != 0) {
    const int code = Byte(reply_, 1);
    // Statuses 1 to 8 map to 20004-20011 and to the texts above in order; status 5 gives 20008,
    // "connection refused".
    if (code >= 1 && code <= 8) return Fail(20003 + code, kReplyTexts[code - 1]);
    return Fail(20012, "unassigned error #" + std::to_string(code));
  }
  if (reply_.size() < 5) return SocksStep{};
  // The port follows the bound address: 4 bytes for type 1, or the length byte at offset 4 plus
  // that many bytes for type 3. An 11-byte name puts the port at 16 and completes the reply at 18
  // bytes.
  std::size_t port_offset;
  switch (Byte(reply_, 3)) {
    case 1:
      port_offset = 8;
      break;
    case 3:
      port_offset = 5 + Byte(reply_, 4);
      break;
    default:
      return Fail(20011, "address type not supported");
  }
  if (reply_.size() < port_offset + 2) return SocksStep{};
  if (Byte(reply_, 3) == 1) {
    bound_addr_ = std::to_string(Byte(reply_, 4)) + "." + std::to_string(Byte(reply_, 5)) + "." +
                  std::to_string(Byte(reply_, 6)) + "." + std::to_string(Byte(reply_, 7));
  } else {
    bound_addr_ = reply_.substr(5, Byte(reply_, 4));
  }
  bound_port_ = std::to_string(Byte(reply_, port_offset) * 256 + Byte(reply_, port_offset + 1));
  SocksStep step;
  step.connected = true;
  // Bytes after the reply already belong to the connection and are handed back to the socket.
  step.leftover = reply_.substr(port_offset + 2);
  reply_.clear();
  state_ = SocksState::PassThrough;
  return step;
}
