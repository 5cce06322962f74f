// TCustomSocksWSocket: when a SOCKS server is set, Connect goes to that server and negotiates
// SOCKS 4, 4A or 5 (with user code and password for 5) before the application sees
// OnSessionConnected; afterwards the connection carries the application's data unchanged.
// Without a SOCKS server the layer does nothing. The server, port and level are cleared by
// every close and must be set again before each Connect.
#pragma once

#include <functional>
#include <string>

#include "net/socket/custom_wsocket_win.h"
#include "net/socket/socks_negotiation.h"

using TSocksErrorEvent =
    std::function<void(TObject* Sender, int32_t Error, const std::string& Msg)>;
using TSocksAuthStateEvent = std::function<void(TObject* Sender, TSocksAuthState AuthState)>;

// A SOCKS request that would not fit its fields, refused before anything is sent.
constexpr int kSocksRequestTooLong = 20014;

class TCustomSocksWSocket : public TCustomWSocket {
 public:
  TCustomSocksWSocket();

  const std::string& SocksServer() const { return socks_server_; }
  virtual void SetSocksServer(const std::string& value);
  const std::string& SocksPort() const { return socks_port_; }
  virtual void SetSocksPort(const std::string& value);
  // "4", "4A" or "5"; "4a" is stored as "4A".
  const std::string& SocksLevel() const { return socks_level_; }
  void SetSocksLevel(const std::string& value);
  const std::string& SocksUsercode() const { return socks_usercode_; }
  void SetSocksUsercode(const std::string& value) { socks_usercode_ = value; }
  const std::string& SocksPassword() const { return socks_password_; }
  void SetSocksPassword(const std::string& value) { socks_password_ = value; }
  TSocksAuthentication SocksAuthentication() const { return socks_authentication_; }
  void SetSocksAuthentication(TSocksAuthentication value) { socks_authentication_ = value; }
  // What a version 5 server reported as the address and port it connected from.
  const std::string& BoundAddrViaSocks() const { return negotiation_.BoundAddr(); }
  const std::string& BoundPortViaSocks() const { return negotiation_.BoundPort(); }

  TSessionConnected OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TSocksAuthStateEvent OnSocksAuthState;

  void Connect() override;
  void Listen() override;

 protected:
  virtual void NotifySocksConnected(uint16_t error);
  virtual void NotifySocksError(int32_t error, const std::string& message);
  void NotifySocksAuthState(TSocksAuthState state);
  bool SocksNegotiating() const { return negotiation_.State() != SocksState::PassThrough; }

  void ResetToDefaults() override;
  int32_t GetRcvdCount() override;
  bool NotifyDataAvailable(uint16_t error) override;
  void NotifyConnectedStage(uint16_t error) override;
  void NotifySessionClosed(uint16_t error) override;
  int DoRecv(char* buffer, int size, int flags) override;
  bool HoldsReceivedData() override {
    return leftover_position_ < leftover_.size() || TCustomWSocket::HoldsReceivedData();
  }

 private:
  void ResetSocks();
  void SendSocks(const std::string& bytes);
  void SocksFail(int code, const std::string& text);
  bool ApplyStep(const SocksStep& step);

  std::string socks_server_;
  std::string socks_port_;
  std::string socks_level_ = "5";
  std::string socks_usercode_;
  std::string socks_password_;
  TSocksAuthentication socks_authentication_ = socksNoAuthentication;
  bool socks_server_assigned_ = false;
  bool socks_port_assigned_ = false;
  SocksNegotiation negotiation_;
  std::string leftover_;
  std::size_t leftover_position_ = 0;
};
