// THttpCli: life cycle, the hidden window and its messages, states, starting, waiting for and
// aborting requests.
#include "net/http/http_cli_win.h"

#include <algorithm>
#include <mutex>

#include "base/win/window_object_win.h"
#include "net/socket/socket_exception.h"
#include "net/socket/socket_text.h"

namespace {

constexpr char kWindowClassName[] = "QuorvelHttpCliWindow";
// Keys, mouse buttons, sent, hot-key and posted messages, and timers (the time-outs').
constexpr DWORD kWakeMask = 0x1C5 | QS_TIMER;
constexpr UINT_PTR kTimeoutTimerId = 1;

void RegisterWindowClass(WNDPROC procedure) {
  static std::once_flag once;
  std::call_once(once, [procedure] {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = kWindowClassName;
    RegisterClassA(&window_class);
  });
}

}  // namespace

THttpCli::THttpCli() : CtrlSocket(std::make_unique<TWSocket>()) {
  RegisterWindowClass(
      &ObjectWindowProc<THttpCli, &THttpCli::WindowMessage, &THttpCli::WindowMessageFailed>);
  window_.reset(CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClassName, "", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, GetModuleHandleA(nullptr), this));
  if (!window_) throw QuorvelError("THttpCli: cannot create its window", GetLastError());

  TWSocket& socket = *CtrlSocket;
  socket.OnSessionConnected = Guarded(&THttpCli::SocketSessionConnected);
  socket.OnDataAvailable = Guarded(&THttpCli::SocketDataAvailable);
  socket.OnSessionClosed = Guarded(&THttpCli::SocketSessionClosed);
  socket.OnDataSent = Guarded(&THttpCli::SocketDataSent);
  socket.OnDnsLookupDone = Guarded(&THttpCli::SocketDnsLookupDone);
  socket.OnError = [this](TObject*) {
    if (OnSocketError) OnSocketError(this);
  };
  socket.OnSocksConnected = [this](TObject*, std::uint16_t error) {
    if (OnSocksConnected) OnSocksConnected(this, error);
  };
  socket.OnSocksError = [this](TObject*, std::int32_t error, const std::string& message) {
    SocketSocksError(error, message);
  };
  socket.OnTlsError = [this](TObject*, std::uint16_t error, const std::string& message) {
    layer_error_ = error;
    layer_error_text_ = message;
  };
  socket.OnTlsConnected = Guarded(&THttpCli::SocketTlsConnected);
}

THttpCli::~THttpCli() {
  // The socket's last events must not reach a half-destroyed client.
  TWSocket& socket = *CtrlSocket;
  socket.OnSessionConnected = nullptr;
  socket.OnDataAvailable = nullptr;
  socket.OnSessionClosed = nullptr;
  socket.OnDataSent = nullptr;
  socket.OnDnsLookupDone = nullptr;
  socket.OnError = nullptr;
  socket.OnSocksConnected = nullptr;
  socket.OnSocksError = nullptr;
  socket.OnTlsError = nullptr;
  socket.OnTlsConnected = nullptr;
  if (window_) DetachWindowObject(window_.get());
}

// A socket event handler that ends the request with the text of an exception escaping it (a
// handler of the caller's, a stream that failed), instead of leaving it to the socket, which
// would only drop the connection and let the request end as if the answer were complete.
std::function<void(TObject*, std::uint16_t)> THttpCli::Guarded(
    void (THttpCli::*handler)(std::uint16_t)) {
  return [this, handler](TObject*, std::uint16_t error) {
    try {
      (this->*handler)(error);
    } catch (const std::exception& e) {
      FailRequest(0, e.what());
    }
  };
}

LRESULT THttpCli::WindowMessage(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_TIMER && wparam == kTimeoutTimerId) {
    CheckTimeouts();  // an exception ends the request (WindowMessageFailed)
    return 0;
  }
  if (msg < WM_HTTP_REQUEST_DONE || msg > WM_HTTP_LOGIN) {
    return DefWindowProcA(window, msg, wparam, lparam);
  }
  // A message of an earlier request (its answer came after an abort, say) is stale.
  if (static_cast<unsigned>(wparam) != request_serial_) return 0;
  HandleWindowMessage(msg, wparam);
  return 0;
}

// Nothing may cross back into the system's dispatcher: the request ends with the text.
void THttpCli::WindowMessageFailed() {
  try {
    throw;
  } catch (const std::exception& error) {
    FailRequest(0, error.what());
  }
}

void THttpCli::HandleWindowMessage(UINT msg, WPARAM) {
  switch (msg) {
    case WM_HTTP_REQUEST_DONE:
      request_done_ = true;
      if (OnRequestDone) OnRequestDone(this, request_type_, error_code_);
      break;
    case WM_HTTP_SET_READY:
      SetState(hsReady);
      break;
    case WM_HTTP_LOGIN:
      if (!login_pending_) break;  // the request ended (aborted) since
      login_pending_ = false;
      StartConnection();
      break;
  }
}

void THttpCli::PostToSelf(UINT msg) {
  if (msg == WM_HTTP_LOGIN) login_pending_ = true;
  PostMessageA(window_.get(), msg, request_serial_, 0);
}

void THttpCli::SetRequestVer(const std::string& value) {
  if (value == request_ver_) return;
  if (value != "1.0" && value != "1.1") throw EHttpException("Insupported HTTP version", 5);
  request_ver_ = value;
}

void THttpCli::SetSocksServer(const std::string& value) { socks_.server = TrimBlanks(value); }

void THttpCli::SetSocksPort(const std::string& value) { socks_.port = TrimBlanks(value); }

void THttpCli::SetSocksLevel(const std::string& value) {
  if (value != "4" && value != "5" && value != "4A" && value != "4a") {
    throw ESocketException("Invalid socks level. Must be 4, 4A or 5.");
  }
  socks_.level = value == "4a" ? "4A" : value;
}

void THttpCli::SetState(THttpState state) {
  if (state == state_) return;
  state_ = state;
  if (OnStateChange) OnStateChange(this);
  if (state_ == hsReady) EnterReady();
}

void THttpCli::EnterReady() {
  bool keep_alive_needed = false;
  const HttpAuthDecision decision =
      auth_.Decide(response_status_, auth_challenges_, ServerCredentials(), ProxyCredentials(),
                   !(Options & httpoNoNTLMAuth), !(Options & httpoNoBasicAuth), keep_alive_needed);
  if (decision != HttpAuthDecision::kRetry) {
    PostToSelf(WM_HTTP_REQUEST_DONE);
    return;
  }
  // The same request once more, now with credentials.
  CutBackStreams();
  receive_.Clear();
  ResetResponse(true);
  if (keep_alive_needed && request_ver_ == "1.0") {
    (auth_.NtlmForServer ? Connection : ProxyConnection) = "Keep-alive";
  }
  PostToSelf(WM_HTTP_LOGIN);
}

void THttpCli::ResetResponse(bool keep_doc_name) {
  response_header_.clear();
  auth_challenges_.clear();
  error_code_ = 0;
  if (!keep_doc_name) doc_name_.clear();
  response_status_ = 0;
  response_reason_.clear();
  received_bytes_ = 0;
  bytes_sent_ = 0;
  sending_ = false;
  header_lines_ = 0;
  answer_lines_ = 0;
  answer_bytes_ = 0;
  failed_ = false;
  header_begun_ = false;
  receiving_header_ = false;
  body_pieces_ = 0;
  document_ended_ = false;
  content_length_ = -1;
  content_type_.clear();
  transfer_encoding_.clear();
  line_handler_ = LineHandler::kNone;
  chunk_.Reset();
}

// Takes what an answer that is not the final one wrote to DocStream back out, and rewinds the
// request body for the repetition.
void THttpCli::CutBackStreams() {
  if (DocStream && received_bytes_ > 0) {
    const std::int64_t keep = DocStream->Position() - received_bytes_;
    DocStream->SetSize(keep);
    DocStream->SetPosition(keep);
  }
  if (SendStream && bytes_sent_ > 0) {
    SendStream->SetPosition(SendStream->Position() - bytes_sent_);
  }
  received_bytes_ = 0;
  bytes_sent_ = 0;
}

void THttpCli::StartRequest(THttpRequest rq) {
  if (rq != rqClose && state_ != hsReady) throw EHttpException("HTTP component is busy", 1);
  if ((rq == rqPost || rq == rqPut) &&
      (!SendStream || SendStream->Position() >= SendStream->Size())) {
    throw EHttpException("HTTP component has nothing to post or put", 2);
  }
  ++request_serial_;
  request_done_ = false;
  login_pending_ = false;
  if (rq == rqClose) {
    StartClose();
    return;
  }

  request_type_ = rq;
  StartTimeoutTimer();
  ResetResponse(false);
  receive_.Clear();
  relocation_pending_ = false;
  relocations_ = 0;
  location_ = URL;
  close_after_response_ = request_ver_ == "1.0";

  const HttpRequestPlan plan = PlanHttpRequest(URL, target_, Proxy, ProxyPort);
  // Credentials in the URL are for this request only; Username and Password stay as set.
  credentials_ = {plan.target.user.empty() ? Username : plan.target.user,
                  plan.target.password.empty() ? Password : plan.target.password};
  const std::string origin = OriginOf(plan.target);
  if (origin != credentials_origin_) auth_.ForgetServer();
  credentials_origin_ = origin;
  target_ = plan.target;
  via_proxy_ = plan.via_proxy;
  connect_host_ = plan.connect_host;
  connect_port_ = plan.connect_port;
  doc_name_ = plan.doc_name;

  const bool open = connected_ && CtrlSocket->State() == wsConnected;
  if (CanReuseConnection(open, open_key_, plan, socks_ == open_socks_)) {
    SetState(hsNotConnected);
    reused_connection_ = true;
    ConnectionMade();  // the kept-alive connection carries this request too
    return;
  }
  if (open) CtrlSocket->Abort();
  connected_ = false;
  SetState(hsNotConnected);
  StartConnection();
}

void THttpCli::StartClose() {
  response_status_ = 200;
  response_reason_ = "OK";
  SetState(hsClosing);
  if (CtrlSocket->State() == wsClosed) {
    PostToSelf(WM_HTTP_SET_READY);
  } else {
    CtrlSocket->CloseLater();
  }
}

void THttpCli::RunRequest(THttpRequest rq) {
  StartRequest(rq);
  WaitUntilDone();
  if (response_status_ >= 400 && response_status_ != 401 && response_status_ != 407) {
    throw EHttpException(response_reason_, response_status_);
  }
}

void THttpCli::WaitUntilDone() {
  while (!request_done_) {
    // Sleeps until a message comes rather than spinning on the time slice, which would take
    // a whole processor for the length of a download. A worker thread wakes for any message.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000,
                              CtrlSocket->MultiThreaded() ? QS_ALLINPUT : kWakeMask);
    CtrlSocket->PumpMessages();
    if (CtrlSocket->QuitRequested()) {
      Abort();
      return;
    }
  }
}

void THttpCli::Abort() {
  if (state_ == hsReady) {
    if (CtrlSocket->State() != wsClosed) CtrlSocket->Abort();
    connected_ = false;
    response_status_ = 200;
    response_reason_ = "OK";
    error_code_ = 0;
    request_done_ = true;
    if (OnStateChange) OnStateChange(this);
    if (OnRequestDone) OnRequestDone(this, request_type_, error_code_);
    return;
  }
  AbortWith(httpErrAborted, "Connection aborted on request");
}

void THttpCli::AbortWith(std::uint16_t error, const std::string& reason) {
  const bool looking_up = state_ == hsDnsLookup;
  SetState(hsAborting);
  if (looking_up) {
    try {
      CtrlSocket->CancelLookup();
    } catch (const std::exception&) {
      // The lookup may have ended meanwhile; the request ends all the same.
    }
  }
  relocation_pending_ = false;
  login_pending_ = false;
  // Answers to credentials of this request must not start another round.
  auth_challenges_.clear();
  response_status_ = 404;
  response_reason_ = reason;
  if (looking_up) {
    SocketSessionClosed(0);
  } else {
    CtrlSocket->Close();
  }
  error_code_ = error;
  SetState(hsReady);
}

void THttpCli::StartTimeoutTimer() {
  NoteProgress();
  std::int32_t shortest = 0;
  for (std::int32_t limit : {connect_timeout_ms_, idle_timeout_ms_}) {
    if (limit > 0 && (shortest == 0 || limit < shortest)) shortest = limit;
  }
  if (shortest == 0) return;
  // A few checks within the shortest limit, never more than 20 a second.
  const UINT period = static_cast<UINT>(std::clamp(shortest / 4, 50, 1000));
  timeout_timer_ = SetTimer(window_.get(), kTimeoutTimerId, period, nullptr) != 0;
}

void THttpCli::NoteProgress() { last_progress_ = GetTickCount64(); }

void THttpCli::CheckTimeouts() {
  if (request_done_ || state_ == hsReady || state_ == hsAborting) {
    if (request_done_ && timeout_timer_) {
      KillTimer(window_.get(), kTimeoutTimerId);
      timeout_timer_ = false;
    }
    return;
  }
  const std::uint64_t silent = GetTickCount64() - last_progress_;
  if (!connected_) {
    if (connect_timeout_ms_ > 0 && silent >= static_cast<std::uint64_t>(connect_timeout_ms_)) {
      AbortWith(httpErrConnectTimeout, kHttpConnectTimeoutReason);
    }
  } else if (idle_timeout_ms_ > 0 && silent >= static_cast<std::uint64_t>(idle_timeout_ms_)) {
    AbortWith(httpErrIdleTimeout, kHttpIdleTimeoutReason);
  }
}

void THttpCli::FailRequest(std::uint16_t error, const std::string& reason) {
  relocation_pending_ = false;
  login_pending_ = false;
  auth_challenges_.clear();
  response_status_ = 404;
  response_reason_ = reason;
  failed_ = true;  // the close that follows must not tell another story
  if (error) error_code_ = error;
  if (CtrlSocket->State() != wsClosed) {
    CtrlSocket->Abort();  // its close ends the request
  }
  connected_ = false;
  if (state_ != hsReady) SetState(hsReady);
}

HttpCredentials THttpCli::ServerCredentials() const {
  if (OriginOf(target_) != credentials_origin_) return {};
  return credentials_;
}

// Proxy credentials go only to the HTTP proxy the caller set, never to a server that asks.
HttpCredentials THttpCli::ProxyCredentials() const {
  if (!via_proxy_ || tunnel_) return {};
  return {ProxyUsername, ProxyPassword};
}

// A relocation: credentials in the new URL belong to its origin; without them, a new origin
// starts without any (the server's exchanges under way are forgotten).
void THttpCli::MoveCredentialsTo(const HttpTarget& next) {
  const std::string origin = OriginOf(next);
  if (!next.user.empty() && !next.password.empty()) {
    credentials_ = {next.user, next.password};
    credentials_origin_ = origin;
  }
  if (origin != OriginOf(target_)) auth_.ForgetServer();
}
