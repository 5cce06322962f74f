// THttpCli: looking the host up, connecting, and sending the request header and body.
#include "net/http/http_cli_win.h"
#include "net/http/http_date.h"
#include "net/socket/socket_error_text.h"

namespace {

constexpr std::int32_t kSendPieceSize = 8193;

std::string ErrorText(int error) {
  return SocketErrorText(error) + " (Error #" + std::to_string(error) + ")";
}

}  // namespace

void THttpCli::StartConnection() {
  NoteProgress();
  if (connected_ && CtrlSocket->State() == wsConnected) {
    reused_connection_ = true;
    ConnectionMade();  // the connection kept alive carries the next request
    return;
  }
  if (socks_.Used() && socks_.level != "4") {
    // SOCKS 4A and 5 carry the host name to the SOCKS server, which resolves it: a name that
    // only the SOCKS server's side knows must not fail here first. (A repetition with
    // credentials starts from the ready state, which a connection must leave.)
    SetState(hsNotConnected);
    ConnectSocket(connect_host_);
    return;
  }
  SetState(hsDnsLookup);
  try {
    CtrlSocket->SetLocalAddr(LocalAddr);
    CtrlSocket->DnsLookup(connect_host_);
  } catch (const std::exception& error) {
    response_status_ = 404;
    response_reason_ = error.what();
    connected_ = false;
    SetState(hsReady);
  }
}

void THttpCli::SocketDnsLookupDone(std::uint16_t error) {
  if (state_ != hsDnsLookup) return;  // cancelled by Abort, or a late answer
  if (error) {
    error_code_ = error;
    response_status_ = 404;
    response_reason_ = "can't resolve hostname to IP address";
    SocketSessionClosed(error);
    return;
  }
  SetState(hsDnsLookupDone);
  ConnectSocket(CtrlSocket->DnsResult());
}

void THttpCli::ConnectSocket(const std::string& addr) {
  auth_.ForgetFinished();
  reused_connection_ = false;
  TWSocket& socket = *CtrlSocket;
  open_key_ = ConnectionKeyOf({target_, via_proxy_, connect_host_, connect_port_, ""});
  open_socks_ = socks_;
  tunnel_ = false;
  layer_error_ = 0;
  layer_error_text_.clear();
  const auto failed = [this, &socket](const std::string& what) {
    // A SOCKS request that cannot be built is refused before any socket call: its own code
    // and text then tell why.
    const int last_error = layer_error_ ? layer_error_ : socket.LastError();
    error_code_ = static_cast<std::uint16_t>(last_error);
    response_status_ = 404;
    if (layer_error_) {
      response_reason_ = "can't connect: " + layer_error_text_;
    } else if (last_error) {
      response_reason_ = "can't connect: " + ErrorText(last_error);
    } else {
      response_reason_ = what.empty() ? "can't connect" : "can't connect: " + what;
    }
    // The socket's own close report would end the request a second time.
    socket.OnSessionClosed = nullptr;
    socket.Close();
    socket.OnSessionClosed = [this](TObject*, std::uint16_t e) { SocketSessionClosed(e); };
    SocketSessionClosed(static_cast<std::uint16_t>(last_error));
  };
  try {
    socket.SetAddr(addr);
    socket.SetLocalAddr(LocalAddr);
    socket.SetPort(connect_port_);
    socket.SetProto("tcp");
    // The socket forgets these at every close; each connection sets them anew.
    socket.SetSocksServer(socks_.server);
    socket.SetSocksPort(socks_.port);
    socket.SetSocksLevel(socks_.level);
    socket.SetSocksUsercode(socks_.usercode);
    socket.SetSocksPassword(socks_.password);
    socket.SetSocksAuthentication(socks_.authentication);
    // https straight to the server: TLS from the start. Through a proxy it starts in the tunnel.
    socket.SetTlsServerName(target_.protocol == "https" && !via_proxy_ ? target_.host : "");
    socket.Connect();
  } catch (const std::exception& error) {
    failed(error.what());
    return;
  }
  // With OnError assigned a failed call reports there and returns instead of raising.
  if (socket.State() != wsConnecting && socket.State() != wsConnected) failed("");
}

// A failed SOCKS negotiation: its code and text become the request's failure (the socket's
// connect and close reports that follow carry the same code).
void THttpCli::SocketSocksError(std::int32_t error, const std::string& message) {
  layer_error_ = error;
  layer_error_text_ = message + " (Error #" + std::to_string(error) + ")";
  if (OnSocksError) OnSocksError(this, error, message);
}

void THttpCli::SocketSessionConnected(std::uint16_t error) {
  if (error) {
    error_code_ = error;
    response_status_ = 404;
    response_reason_ = layer_error_ == error ? layer_error_text_ : ErrorText(error);
    if (OnSessionConnected) OnSessionConnected(this);
    return;  // the socket's close follows and ends the request
  }
  if (state_ == hsAborting || state_ == hsReady) return;
  ConnectionMade();
}

void THttpCli::ConnectionMade() {
  relocation_pending_ = false;
  connected_ = true;
  NoteProgress();
  SetState(hsConnected);
  if (OnSessionConnected) OnSessionConnected(this);
  line_handler_ = LineHandler::kHeader;
  try {
    if (via_proxy_ && target_.protocol == "https" && !tunnel_) {
      SendConnect();
      return;
    }
    SendRequest();
  } catch (const std::exception& e) {
    FailRequest(0, e.what());
  }
}

void THttpCli::SendRequest() {
  SetState(hsWaitingHeader);
  SendRequestHeader(HttpMethod(request_type_));
  if ((request_type_ == rqPost || request_type_ == rqPut) && !auth_.SendingNtlmNegotiate()) {
    if (OnSendBegin) OnSendBegin(this);
    sending_ = true;
    SendBodyPiece();
  }
}

// https through an HTTP proxy: a tunnel to the server first. The proxy's answer is read as any
// header (its lines also go to OnDataPush); a 2xx opens the tunnel and TLS starts in it, any
// other answer is the request's (a 407 is answered with the proxy's credentials).
void THttpCli::SendConnect() {
  SetState(hsWaitingProxyConnect);
  const std::string authority = target_.host + ":" + ServerPort(target_, true);
  SendCommand("CONNECT " + authority + " HTTP/" + request_ver_);
  SendCommand("Host: " + authority);
  if (!Agent.empty()) SendCommand("User-Agent: " + Agent);
  if (!ProxyConnection.empty()) SendCommand("Proxy-Connection: " + ProxyConnection);
  const std::string authorization =
      auth_.AuthorizationLine({}, ProxyCredentials(), LocalHostNameOrEmpty());
  // Only the proxy's: the server's credentials never go to the proxy.
  if (authorization.rfind("Proxy-Authorization:", 0) == 0) SendCommand(authorization);
  SendCommand("");
  send_piece_.clear();
  CtrlSocket->Send(nullptr, 0);
}

void THttpCli::TunnelOpened() {
  tunnel_ = true;
  auth_.ProxyAccepted();
  receive_.Clear();
  ResetResponse(true);
  close_after_response_ = request_ver_ == "1.0";
  line_handler_ = LineHandler::kHeader;
  CtrlSocket->StartTls(target_.host);
}

void THttpCli::SocketTlsConnected(std::uint16_t error) {
  // A failure closes the connection with its code, which ends the request.
  if (error || !connected_ || state_ != hsWaitingProxyConnect) return;
  SendRequest();
}

std::string THttpCli::LocalHostNameOrEmpty() {
  try {
    return GetLocalHostName();
  } catch (const std::exception&) {
    return "";  // the workstation name is optional in the NTLM answer
  }
}

// A header line through the command path: the handler may change it; CR LF ends it.
void THttpCli::SendCommand(std::string line) {
  if (OnCommand) OnCommand(this, line);
  line += "\r\n";
  CtrlSocket->QueueSendData(line.data(), static_cast<std::int32_t>(line.size()));
}

void THttpCli::SendRequestHeader(const std::string& method) {
  if (OnRequestHeaderBegin) OnRequestHeaderBegin(this);
  HttpRequestHeaderFields f;
  f.method = method;
  f.uri = RequestUri(target_, via_proxy_ && !tunnel_);  // inside a tunnel, the server's own form
  f.version = request_ver_;
  f.sender = Sender;
  f.accept = Accept;
  f.referer = Reference;
  f.connection = Connection;
  f.proxy_connection = ProxyConnection;
  f.accept_language = AcceptLanguage;
  f.content_type = ContentTypePost;
  f.agent = Agent;
  f.host = target_.host;
  f.no_cache = NoCache;
  if (SendStream) {
    f.content_length =
        auth_.SendingNtlmNegotiate() ? 0 : SendStream->Size() - SendStream->Position();
  }
  if (ModifiedSince != 0) f.modified_since = RFC1123Date(ModifiedSince);
  const std::string workstation = LocalHostNameOrEmpty();
  f.authorization = auth_.AuthorizationLine(ServerCredentials(), ProxyCredentials(), workstation);
  f.cookie = Cookie;
  const bool range_from_answer = received_range_ && received_range_->first == ContentRangeBegin &&
                                 received_range_->second == ContentRangeEnd;
  if (!range_from_answer) {
    f.range_begin = ContentRangeBegin;
    f.range_end = ContentRangeEnd;
  }
  received_range_.reset();
  ContentRangeBegin.clear();
  ContentRangeEnd.clear();

  std::vector<std::string> lines = BuildRequestHeader(f);
  accept_ranges_.clear();
  if (OnBeforeHeaderSend) OnBeforeHeaderSend(this, method, lines);
  for (std::string& line : lines) {
    if (OnCommand) OnCommand(this, line);
    if (line.empty()) continue;  // a handler may drop a line
    line += "\r\n";
    CtrlSocket->QueueSendData(line.data(), static_cast<std::int32_t>(line.size()));
  }
  if (OnRequestHeaderEnd) OnRequestHeaderEnd(this);
  SendCommand("");
  CtrlSocket->Send(nullptr, 0);
}

void THttpCli::SocketDataSent(std::uint16_t error) {
  NoteProgress();
  if (sending_ && !error) SendBodyPiece();
}

void THttpCli::SendBodyPiece() {
  send_piece_.resize(kSendPieceSize);
  const std::int32_t count = SendStream ? SendStream->Read(send_piece_.data(), kSendPieceSize) : 0;
  if (count <= 0) {
    sending_ = false;
    if (OnSendEnd) OnSendEnd(this);
    return;
  }
  bytes_sent_ += count;
  if (OnSendData) OnSendData(this, send_piece_.data(), count);
  CtrlSocket->Send(send_piece_.data(), count);
}
