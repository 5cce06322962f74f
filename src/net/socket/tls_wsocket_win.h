// TCustomTlsWSocket: TLS over the connection through the system's Schannel (SSPI). With a
// server name set before Connect, the handshake runs once the connection (through SOCKS, when
// set) is made, and OnSessionConnected comes only after it and the check of the server's
// certificate chain and name by the system's SSL policy; StartTls begins the same on a
// connection already made (a proxy's tunnel) and reports through OnTlsConnected. TLS 1.2 and
// newer only, the name sent as SNI. Afterwards Send, QueueSendData and Receive carry the
// application's bytes, encrypted on the wire. A failure is reported through OnTlsError with a
// code of TTlsError and its text, then the connection closes with that code; nothing goes on
// in the clear. Line mode is not supported over TLS.
#pragma once

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/socket/sync_wsocket_win.h"
#include "net/socket/tls_failure.h"

using TTlsErrorEvent =
    std::function<void(TObject* Sender, std::uint16_t Error, const std::string& Msg)>;

// Re-delivery of decrypted bytes the application has not read yet.
constexpr UINT WM_TLS_DATA_HELD = WM_USER + 21;  // 1045

class TCustomTlsWSocket : public TCustomSyncWSocket {
 public:
  TCustomTlsWSocket() = default;
  ~TCustomTlsWSocket() override;

  // The server's name for SNI and the certificate check; "" for a connection without TLS.
  // Applies to the next Connect.
  const std::string& TlsServerName() const { return server_name_; }
  void SetTlsServerName(const std::string& value) { server_name_ = value; }
  // True once the handshake has succeeded on the connection now open.
  bool TlsActive() const { return state_ == TlsState::kActive; }

  // Starts the handshake with `server_name` on the connection now open.
  void StartTls(const std::string& server_name);

  TTlsErrorEvent OnTlsError;
  TSessionConnected OnTlsConnected;  // after StartTls: 0, or the TTlsError

  void Connect() override;
  int32_t Send(const void* data, int32_t len) override;
  // Hides the plain queue: over TLS the bytes are queued as records.
  void QueueSendData(const void* data, int32_t len);

 protected:
  bool DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  bool NotifyDataAvailable(uint16_t error) override;
  void NotifyConnectedStage(uint16_t error) override;
  int DoRecv(char* buffer, int size, int flags) override;
  int32_t GetRcvdCount() override;
  // Decrypted bytes, or a whole record read along with an earlier one: neither brings an event
  // of the system's again.
  bool HoldsReceivedData() override {
    return plain_start_ < plain_.size() || HoldsWholeRecord() ||
           TCustomSyncWSocket::HoldsReceivedData();
  }

 private:
  enum class TlsState { kOff, kHandshake, kActive, kClosed };
  enum class Step { kMore, kDone, kFailed };

  void ResetTls();
  bool HoldsWholeRecord() const;
  void BeginHandshake(bool from_connect);
  Step HandshakeStep();
  int ReadCipher();
  bool VerifyServer();
  void Fail(std::uint16_t code, std::uint32_t status);
  void SendRaw(const void* data, std::size_t len);
  // Decrypts held records into plain_; false on a broken record (the connection is failed).
  bool DecryptHeld();
  void PostHeld();

  std::string server_name_;
  TlsState state_ = TlsState::kOff;
  bool from_connect_ = false;
  bool have_credentials_ = false;
  bool have_context_ = false;
  bool established_ = false;  // checked and reported open
  bool held_posted_ = false;
  CredHandle credentials_{};
  CtxtHandle context_{};
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> cipher_;  // received records not yet decrypted
  std::vector<char> plain_;   // decrypted bytes not yet read
  std::size_t plain_start_ = 0;
};
