// THttpCli: an event-driven HTTP/1.0 and HTTP/1.1 client over one TWSocket connection.
//
// A request runs asynchronously (StartRequest returns at once, OnRequestDone reports the end)
// or synchronously (Get, Head, Post, Put return when it has ended, dispatching the thread's
// window messages meanwhile, so windows repaint and timers fire). The body goes to DocStream
// and OnDocData piece by piece as it arrives. Relocations are followed (at most
// kMaxRelocations per request), Basic and NTLM challenges of the server and of an HTTP proxy
// are answered once each, a kept-alive connection is reused by the next request to the same
// place. With a SOCKS server set, every connection of the client (the first, the ones after a
// close, those of relocations) goes through it; with SOCKS 4A and 5 the host name is handed to
// the SOCKS server unresolved, since resolving names is its job there. An https URL goes over
// TLS (the socket's layer, the system's Schannel and certificate checks): straight to the
// server, through SOCKS, or through the HTTP proxy's CONNECT tunnel; a relocation from https to
// http is refused (httpErrRelocation), and nothing falls back to plain HTTP.
//
// Connect and idle time-outs (ConnectTimeout, IdleTimeout, in milliseconds, 0 for none) end a
// request that waits too long for its connection or, once connected, for the next byte in
// either direction: error code httpErrConnectTimeout or httpErrIdleTimeout, with their
// own reason texts.
//
// Failures of the exchange set ResponseStatus (404 for the client's own failures) and
// ResponseReason and end the request; an answer that cannot be read (a status line other than
// HTTP/1.0 or 1.1, a header past kMaxHeaderLines or kMaxHeaderBytes or holding a control
// character, broken chunks) or that the connection cut short is such a failure, with a code
// of THttpErrorCode passed to OnRequestDone. Credentials go only to the origin they were given
// for (URL credentials for that request only), proxy credentials only to the HTTP proxy;
// Location is followed for 301, 302, 303, 307 and 308; the synchronous calls then raise
// EHttpException with a final status of 400 or more (except 401 and 407). Misuse raises
// EHttpException at once: code 1 busy, 2 nothing to post or put, 5 unsupported HTTP version.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/tobject.h"
#include "base/win/scoped_handle_win.h"
#include "net/http/http_auth.h"
#include "net/http/http_chunk.h"
#include "net/http/http_error.h"
#include "net/http/http_receive_buffer.h"
#include "net/http/http_request.h"
#include "net/http/http_target.h"
#include "net/http/request_plan.h"
#include "net/socket/wsocket_win.h"

enum THttpState : std::uint8_t {
  hsReady,
  hsNotConnected,
  hsConnected,
  hsDnsLookup,
  hsDnsLookupDone,
  hsWaitingHeader,
  hsWaitingBody,
  hsBodyReceived,
  hsWaitingProxyConnect,
  hsClosing,
  hsAborting
};

enum THttpCliOption : std::uint8_t { httpoNoBasicAuth = 1, httpoNoNTLMAuth = 2 };
using THttpCliOptions = std::uint8_t;  // a set of THttpCliOption bits

using TOnCommand = std::function<void(TObject* Sender, std::string& S)>;
using TDocDataEvent = std::function<void(TObject* Sender, const void* Buffer, std::int32_t Len)>;
using THttpRequestDone =
    std::function<void(TObject* Sender, THttpRequest RqType, std::uint16_t ErrCode)>;
using TCookieRcvdEvent =
    std::function<void(TObject* Sender, const std::string& Data, bool& Accept)>;
using TBeforeHeaderSendEvent = std::function<void(TObject* Sender, const std::string& Method,
                                                  std::vector<std::string>& Headers)>;

// Private messages of the client's hidden window.
constexpr UINT WM_HTTP_REQUEST_DONE = WM_USER + 1;  // 1025
constexpr UINT WM_HTTP_SET_READY = WM_USER + 2;     // 1026
constexpr UINT WM_HTTP_LOGIN = WM_USER + 3;         // 1027: start the connection step

// ResponseReason's texts for the time-outs (httpErrConnectTimeout, httpErrIdleTimeout).
constexpr const char* kHttpConnectTimeoutReason = "Connection timed out (connect time-out)";
constexpr const char* kHttpIdleTimeoutReason = "Connection timed out (idle time-out)";

class THttpCli : public TObject {
 public:
  THttpCli();
  ~THttpCli() override;

  // --- Published properties ----------------------------------------------------------------
  std::string URL, LocalAddr = "0.0.0.0", Proxy, ProxyPort = "80", Sender;
  std::string Agent = "Mozilla/4.0 (compatible; HttpCli)";
  std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  std::string AcceptLanguage, Reference, Connection, ProxyConnection;
  std::string Username, Password, ProxyUsername, ProxyPassword;
  bool NoCache = false;
  double ModifiedSince = 0;  // days since 30 December 1899; 0 for none
  std::string Cookie;
  std::string ContentTypePost = "application/x-www-form-urlencoded";
  std::string ContentRangeBegin, ContentRangeEnd;
  bool FollowRelocation = true;
  THttpCliOptions Options = 0;

  const std::string& AcceptRanges() const { return accept_ranges_; }
  bool MultiThreaded() const { return CtrlSocket->MultiThreaded(); }
  void SetMultiThreaded(bool value) { CtrlSocket->SetMultiThreaded(value); }
  const std::string& RequestVer() const { return request_ver_; }
  // Only "1.0" and "1.1"; anything else raises "Insupported HTTP version" (code 5).
  void SetRequestVer(const std::string& value);

  // SOCKS settings, applied to the socket before each connection it makes (the socket itself
  // forgets server, port and level at every close). SetSocksLevel takes "4", "4A" ("4a") or
  // "5" and raises ESocketException "Invalid socks level. Must be 4, 4A or 5." otherwise.
  const std::string& SocksServer() const { return socks_.server; }
  void SetSocksServer(const std::string& value);
  const std::string& SocksPort() const { return socks_.port; }
  void SetSocksPort(const std::string& value);
  const std::string& SocksLevel() const { return socks_.level; }
  void SetSocksLevel(const std::string& value);
  const std::string& SocksUsercode() const { return socks_.usercode; }
  void SetSocksUsercode(const std::string& value) { socks_.usercode = value; }
  const std::string& SocksPassword() const { return socks_.password; }
  void SetSocksPassword(const std::string& value) { socks_.password = value; }
  TSocksAuthentication SocksAuthentication() const { return socks_.authentication; }
  void SetSocksAuthentication(TSocksAuthentication value) { socks_.authentication = value; }

  // Time limits in milliseconds, 0 for none: for a connection to be made (the name's lookup
  // included), and once connected for the next byte received or sent. A new value counts
  // from the next check.
  std::int32_t ConnectTimeout() const { return connect_timeout_ms_; }
  void SetConnectTimeout(std::int32_t ms) { connect_timeout_ms_ = ms < 0 ? 0 : ms; }
  std::int32_t IdleTimeout() const { return idle_timeout_ms_; }
  void SetIdleTimeout(std::int32_t ms) { idle_timeout_ms_ = ms < 0 ? 0 : ms; }

  // --- Public properties -------------------------------------------------------------------
  TStream* DocStream = nullptr;   // the caller's; receives the body
  TStream* SendStream = nullptr;  // the caller's; the body of a POST or PUT, from its position
  const std::vector<std::string>& ResponseHeader() const { return response_header_; }
  const std::vector<std::string>& AuthChallenges() const { return auth_challenges_; }
  std::int64_t ReceivedBytes() const { return received_bytes_; }
  int ResponseStatus() const { return response_status_; }
  const std::string& ResponseReason() const { return response_reason_; }
  const std::string& ResponseVer() const { return response_ver_; }
  std::int64_t ContentLength() const { return content_length_; }
  const std::string& ContentType() const { return content_type_; }
  const std::string& TransferEncoding() const { return transfer_encoding_; }
  const std::string& Location() const { return location_; }
  const std::string& DocName() const { return doc_name_; }
  THttpState State() const { return state_; }
  THttpRequest RequestType() const { return request_type_; }
  // The line handed to OnDataPush (a proxy's answer to CONNECT).
  const std::string& DataPushLine() const { return data_push_line_; }
  TWSocket& Socket() { return *CtrlSocket; }

  // --- Events ------------------------------------------------------------------------------
  TNotifyEvent OnSessionConnected, OnSessionClosed, OnHeaderData, OnHeaderBegin, OnHeaderEnd,
      OnRequestHeaderBegin, OnRequestHeaderEnd, OnDocBegin, OnDocEnd, OnSendBegin, OnSendEnd,
      OnStateChange, OnLocationChange, OnDataPush2, OnSocketError;
  TOnCommand OnCommand;
  TDocDataEvent OnDocData, OnSendData;
  THttpRequestDone OnRequestDone;
  TCookieRcvdEvent OnCookie;
  TDataAvailable OnDataPush;
  TBeforeHeaderSendEvent OnBeforeHeaderSend;
  TSessionConnected OnSocksConnected;
  TSocksErrorEvent OnSocksError;

  // --- Operations --------------------------------------------------------------------------
  void Get() { RunRequest(rqGet); }
  void Head() { RunRequest(rqHead); }
  void Post() { RunRequest(rqPost); }
  void Put() { RunRequest(rqPut); }
  void Close() { RunRequest(rqClose); }
  void GetASync() { StartRequest(rqGet); }
  void HeadASync() { StartRequest(rqHead); }
  void PostASync() { StartRequest(rqPost); }
  void PutASync() { StartRequest(rqPut); }
  void CloseAsync() { StartRequest(rqClose); }
  // Runs the request and returns when it has ended.
  void RunRequest(THttpRequest rq);
  void StartRequest(THttpRequest rq);
  // Ends the request under way at once ("Connection aborted on request", error code 3).
  void Abort();

 private:
  std::function<void(TObject*, std::uint16_t)> Guarded(void (THttpCli::*handler)(std::uint16_t));
  LRESULT WindowMessage(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
  void WindowMessageFailed();
  void HandleWindowMessage(UINT msg, WPARAM wparam);
  void PostToSelf(UINT msg);
  void SetState(THttpState state);
  void EnterReady();
  void ResetResponse(bool keep_doc_name);
  void CutBackStreams();
  void WaitUntilDone();
  void StartClose();

  // Connecting and sending.
  void StartConnection();
  void ConnectSocket(const std::string& addr);
  void SocketSocksError(std::int32_t error, const std::string& message);
  void SocketDnsLookupDone(std::uint16_t error);
  void SocketSessionConnected(std::uint16_t error);
  void ConnectionMade();
  void SendRequest();
  void SendConnect();
  void TunnelOpened();
  void SocketTlsConnected(std::uint16_t error);
  static std::string LocalHostNameOrEmpty();
  void SendCommand(std::string line);
  void SendRequestHeader(const std::string& method);
  void SocketDataSent(std::uint16_t error);
  void SendBodyPiece();

  // Receiving.
  void SocketDataAvailable(std::uint16_t error);
  bool ReceiveOnce(std::uint16_t error);
  bool ReceiveBody();
  void HeaderLine(std::string_view line);
  void FirstLine(std::string_view line);
  void HeaderField(std::string_view line);
  void HeaderEnd();
  void DeliverHeldBody();
  std::size_t BodyData(std::string_view data);
  void DocumentPiece(std::string_view data);
  void EndDocument();
  void FinishResponse();
  void StartRelocation();
  void RelocationAfterClose();
  void SocketSessionClosed(std::uint16_t error);
  void FailRequest(std::uint16_t error, const std::string& reason);
  void AbortWith(std::uint16_t error, const std::string& reason);

  // Time-outs: a timer of the hidden window runs while a request does.
  void StartTimeoutTimer();
  void NoteProgress();
  void CheckTimeouts();
  std::int32_t connect_timeout_ms_ = 30000;
  std::int32_t idle_timeout_ms_ = 60000;
  std::uint64_t last_progress_ = 0;  // GetTickCount64 of the last step or byte
  bool timeout_timer_ = false;
  std::string IncompleteAnswer(std::uint16_t error) const;
  void MoveCredentialsTo(const HttpTarget& next);
  HttpCredentials ServerCredentials() const;
  HttpCredentials ProxyCredentials() const;

  std::unique_ptr<TWSocket> CtrlSocket;
  ScopedWindow window_;

  std::string request_ver_ = "1.0";
  std::string accept_ranges_;
  std::vector<std::string> response_header_;
  std::vector<std::string> auth_challenges_;
  std::int64_t received_bytes_ = 0;
  int response_status_ = 0;
  std::string response_reason_;
  std::string response_ver_;
  std::int64_t content_length_ = -1;
  std::string content_type_;
  std::string transfer_encoding_;
  std::string location_;
  std::string doc_name_;
  THttpState state_ = hsReady;
  THttpRequest request_type_ = httpNone;
  std::string data_push_line_;

  struct SocksSettings {
    std::string server, port, level = "5", usercode, password;
    TSocksAuthentication authentication = socksNoAuthentication;
    bool operator==(const SocksSettings&) const = default;
    bool Used() const { return !server.empty(); }
  };
  SocksSettings socks_;
  SocksSettings open_socks_;      // of the connection now open
  std::int32_t layer_error_ = 0;  // the SOCKS or TLS failure of the connection being made
  std::string layer_error_text_;

  // The request under way.
  HttpTarget target_;       // the server and path
  HttpTarget next_target_;  // where a pending relocation goes
  bool via_proxy_ = false;
  std::string connect_host_, connect_port_;  // the server's, or the proxy's
  HttpConnectionKey open_key_;               // of the connection now open
  std::uint16_t error_code_ = 0;
  // The server's credentials of this request (Username and Password, or the URL's) and the
  // origin they were given for: no other origin is ever sent them.
  HttpCredentials credentials_;
  std::string credentials_origin_;
  // The range the last answer's Content-Range put in ContentRangeBegin and ContentRangeEnd:
  // a stranger's values, never sent back as our Range.
  std::optional<std::pair<std::string, std::string>> received_range_;
  std::int64_t bytes_sent_ = 0;
  bool sending_ = false;
  bool close_after_response_ = false;
  bool relocation_pending_ = false;
  int relocations_ = 0;
  bool connected_ = false;
  bool tunnel_ = false;  // the connection is a proxy's tunnel to the server, TLS inside
  bool request_done_ = true;
  bool login_pending_ = false;      // a start of the connection step is posted
  bool reused_connection_ = false;  // the request went on a connection kept alive
  unsigned request_serial_ = 0;     // posted messages of an earlier request are ignored

  // The response under way.
  enum class LineHandler { kNone, kHeader, kBody };
  LineHandler line_handler_ = LineHandler::kNone;
  int header_lines_ = 0;
  bool failed_ = false;           // the request has ended with a failure of its own
  int answer_lines_ = 0;          // header lines of this answer, interim ones included
  std::size_t answer_bytes_ = 0;  // and their bytes
  bool header_begun_ = false;
  bool receiving_header_ = false;
  int body_pieces_ = 0;
  bool document_ended_ = false;
  HttpChunkDecoder chunk_;
  HttpReceiveBuffer receive_;
  HttpAuthentication auth_;
  std::vector<char> send_piece_;
  static constexpr std::int32_t kBodyPieceSize = 65536;
  std::vector<char> body_piece_;  // body bytes received past the header, handed on from here
};
