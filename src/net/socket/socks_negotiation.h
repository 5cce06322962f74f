// The client side of a SOCKS 4, 4A or 5 negotiation, without any I/O: it builds the requests
// and takes the server's reply bytes as they arrive, saying what to send next, which
// authentication step was reached, and how the negotiation ended (error codes 20001-20017).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TSocksAuthState : uint8_t {
  socksAuthBegin,
  socksAuthOk,
  socksAuthRefused,
  socksAuthNotNeeded
};
enum TSocksAuthentication : uint8_t { socksNoAuthentication, socksAuthenticateUsercode };

enum class SocksState : uint8_t { PassThrough, AwaitMethod, AwaitAuth, AwaitConnect };

// What one step of the negotiation asks of the socket, in this order: raise the authentication
// event, send the bytes, then end with an error or with success.
struct SocksStep {
  bool has_auth_state = false;
  TSocksAuthState auth_state = socksAuthBegin;
  std::string send;
  int error = 0;  // non-zero: the negotiation failed with this code and text
  std::string error_text;
  bool connected = false;  // the server has connected us; `leftover` came after its reply
  std::string leftover;
};

struct SocksConfig {
  std::string level = "5";  // "4", "4A" or "5"
  std::string usercode;
  std::string password;
  TSocksAuthentication authentication = socksNoAuthentication;
  std::string host;   // the destination as the application named it
  uint16_t port = 0;  // the destination port
};

class SocksNegotiation {
 public:
  // Replies are gathered in a buffer of this size; a request must fit in one as well.
  static constexpr int kBufferSize = 128;
  // The longest version 5 reply: a 255-byte domain name and its framing.
  static constexpr int kLongestReply = 4 + 1 + 255 + 2;

  // Empty when the requests for `config` can be built; otherwise why not (a name or password
  // too long for its length byte, or a version 4 request longer than the buffer).
  static std::string RequestTooLong(const SocksConfig& config);

  // A new negotiation: waiting for the TCP connection to the server.
  void Start(const SocksConfig& config);
  void Stop() { state_ = SocksState::PassThrough; }
  SocksState State() const { return state_; }
  bool Version4() const { return !config_.level.empty() && config_.level[0] == '4'; }

  // Version 5: the greeting to send once the TCP connection is up.
  std::string Greeting() const;
  // Version 4 and 4A: the connect request to send once the TCP connection is up; `address` is
  // the destination in network order for version 4 (4A sends 0.0.0.1 and the name).
  std::string Socks4ConnectRequest(uint32_t address);

  // How many bytes the next read may take from the network.
  int WantBytes() const;
  // Takes bytes of the server's reply.
  SocksStep Feed(std::string_view bytes);

  // The bound address and port a version 5 server reported.
  const std::string& BoundAddr() const { return bound_addr_; }
  const std::string& BoundPort() const { return bound_port_; }

 private:
  SocksStep Fail(int code, std::string text);
  SocksStep OnMethodReply();
  SocksStep OnAuthReply();
  SocksStep OnSocks4Reply();
  SocksStep OnSocks5Reply();
  std::string Socks5ConnectRequest();
  std::string AuthRequest() const;

  SocksConfig config_;
  SocksState state_ = SocksState::PassThrough;
  unsigned char offered_method_ = 0;
  std::string reply_;
  std::string bound_addr_;
  std::string bound_port_;
};
