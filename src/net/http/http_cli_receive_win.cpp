// THttpCli: reading the answer (header lines, body, chunks), relocations and the close of the
// connection.
#include <algorithm>

#include "base/ascii_case.h"
#include "net/http/http_cli_win.h"
#include "net/http/http_header.h"
#include "net/socket/socket_error_text.h"

namespace {

constexpr char kRelocationLimitNote[] = " (relocation not followed: limit of 20 reached)";

}  // namespace

void THttpCli::SocketDataAvailable(std::uint16_t error) {
  NoteProgress();
  // While a body streams in, receives follow each other until one gets nothing: each round
  // through the socket's notification costs more than the data handling.
  const unsigned serial = request_serial_;
  while (ReceiveOnce(error)) {
    if (serial != request_serial_ || !connected_ || state_ != hsWaitingBody || document_ended_) {
      return;
    }
  }
}

// One receive and the handling of what it brought; true when it brought something.
bool THttpCli::ReceiveOnce(std::uint16_t error) {
  TWSocket& socket = *CtrlSocket;
  if (state_ == hsWaitingBody && receive_.Held().empty() && request_type_ != rqHead &&
      !document_ended_ && !request_done_ &&
      (content_length_ < 0 || received_bytes_ < content_length_)) {
    return ReceiveBody();
  }
  bool filled = false;
  if (receive_.Full()) {
    char probe[HttpReceiveBuffer::kOverflowProbe];
    const std::int32_t count = socket.Receive(probe, sizeof probe);
    if (count <= 0 || !receive_.TakeOverflow({probe, static_cast<std::size_t>(count)})) {
      return false;
    }
  } else {
    char* space = receive_.FreeSpace();
    const auto wanted = static_cast<std::int32_t>(receive_.FreeCount());
    const std::int32_t count = socket.Receive(space, wanted);
    if (count <= 0) return false;
    receive_.Commit(static_cast<std::size_t>(count));
    filled = true;  // more may be waiting: the loop ends with a receive that gets nothing
  }
  if (state_ == hsReady || request_done_) {
    receive_.Clear();  // nothing asked for it
    return false;
  }

  const unsigned serial = request_serial_;
  while (state_ != hsWaitingBody) {
    const std::optional<std::string_view> line = receive_.TakeLine();
    if (!line) return filled;
    if (state_ == hsWaitingProxyConnect) {
      data_push_line_ = std::string(*line);
      if (OnDataPush) OnDataPush(this, error);
      if (serial != request_serial_ || !connected_ || state_ != hsWaitingProxyConnect) {
        return false;
      }
    }
    if (state_ == hsWaitingHeader || state_ == hsWaitingProxyConnect) {
      if (line_handler_ == LineHandler::kHeader) {
        HeaderLine(*line);
      } else {
        PostToSelf(WM_HTTP_SET_READY);
      }
    } else {
      data_push_line_ = std::string(*line);
      if (OnDataPush) OnDataPush(this, error);
    }
    // A handler may have ended the request or closed the connection.
    if (serial != request_serial_ || !connected_ || state_ == hsReady) return false;
  }

  if (request_type_ == rqHead) {
    receive_.Clear();
    socket.Abort();
    return false;
  }
  DeliverHeldBody();
  return filled;
}

// Body bytes once nothing is held: received straight into the body piece buffer and handed on
// from there. Pieces eight times the header buffer's size take an eighth of the receives,
// each of which costs a round trip through the system (under Wine, through its server).
bool THttpCli::ReceiveBody() {
  body_piece_.resize(kBodyPieceSize);
  std::int64_t wanted = kBodyPieceSize;
  // A document of known length takes no byte past its end.
  if (content_length_ >= 0) wanted = std::min(wanted, content_length_ - received_bytes_);
  const std::int32_t count =
      CtrlSocket->Receive(body_piece_.data(), static_cast<std::int32_t>(wanted));
  if (count <= 0) return false;
  const std::string_view data(body_piece_.data(), static_cast<std::size_t>(count));
  const std::size_t used = BodyData(data);
  if (used < data.size()) {
    // What follows the end of a chunked document stays for the line handling, as it would
    // have in the receive buffer (as much of it as fits there).
    const std::string_view rest = data.substr(used);
    const std::size_t kept = std::min(rest.size(), receive_.FreeCount());
    std::copy_n(rest.data(), kept, receive_.FreeSpace());
    receive_.Commit(kept);
  }
  if (!document_ended_ && state_ == hsWaitingBody && content_length_ >= 0 &&
      received_bytes_ >= content_length_) {
    EndDocument();
  }
  return true;
}

void THttpCli::DeliverHeldBody() {
  std::string_view held = receive_.Held();
  while (!held.empty() && !document_ended_ && state_ == hsWaitingBody) {
    if (content_length_ >= 0) {
      held = held.substr(0, static_cast<std::size_t>(content_length_ - received_bytes_));
    }
    const std::size_t used = BodyData(held);
    receive_.Consume(used);
    held = receive_.Held();
    if (used == 0) break;
  }
  if (!document_ended_ && state_ == hsWaitingBody && content_length_ >= 0 &&
      received_bytes_ >= content_length_) {
    EndDocument();
  }
}

// One piece of body data; returns how much of it was taken (a chunked body leaves what follows
// its end).
std::size_t THttpCli::BodyData(std::string_view data) {
  if (body_pieces_++ == 0) {
    chunk_.Reset();
    if (OnDocBegin) OnDocBegin(this);
  }
  if (!IsChunkedCoding(transfer_encoding_)) {
    DocumentPiece(data);
    if (content_length_ >= 0 && received_bytes_ >= content_length_) EndDocument();
    return data.size();
  }
  std::size_t used = 0;
  while (used < data.size() && !chunk_.Finished()) {
    std::string_view piece;
    used += chunk_.Decode(data.substr(used), piece);
    DocumentPiece(piece);
  }
  if (chunk_.state() == HttpChunkDecoder::State::kError) {
    // The framing is lost: neither the document nor this connection can be trusted further.
    FailRequest(httpErrBadAnswer,
                "Malformed chunked body after " + std::to_string(received_bytes_) + " bytes");
    return used;
  }
  if (chunk_.Finished()) EndDocument();
  return used;
}

void THttpCli::DocumentPiece(std::string_view data) {
  if (data.empty()) return;
  const auto count = static_cast<std::int32_t>(data.size());
  received_bytes_ += count;
  if (DocStream && DocStream->Write(data.data(), count) != count) {
    throw EHttpException("The document could not be written", 404);
  }
  if (OnDocData) OnDocData(this, data.data(), count);
}

void THttpCli::EndDocument() {
  if (document_ended_) return;
  document_ended_ = true;
  line_handler_ = LineHandler::kNone;
  SetState(hsBodyReceived);
  if (OnDocEnd) OnDocEnd(this);
  FinishResponse();
}

// The answer is complete: follow a relocation, or end the request (after the close when the
// connection is not kept).
void THttpCli::FinishResponse() {
  if (relocation_pending_) {
    StartRelocation();
  } else if (close_after_response_) {
    CtrlSocket->CloseLater();
  } else {
    PostToSelf(WM_HTTP_SET_READY);
  }
}

void THttpCli::HeaderLine(std::string_view line) {
  if (!header_begun_) {
    header_begun_ = true;
    receiving_header_ = true;
    if (OnHeaderBegin) OnHeaderBegin(this);
  }
  ++answer_lines_;
  answer_bytes_ += line.size() + 2;
  if (answer_lines_ > kMaxHeaderLines || answer_bytes_ > kMaxHeaderBytes) {
    FailRequest(httpErrBadAnswer, "Answer header too long (more than " +
                                      std::to_string(kMaxHeaderLines) + " lines or " +
                                      std::to_string(kMaxHeaderBytes) + " bytes)");
    return;
  }
  if (HasControlCharacter(line)) {
    FailRequest(httpErrBadAnswer, "Control character in the answer header");
    return;
  }
  if (header_lines_ == 0) {
    FirstLine(line);
    return;
  }
  if (line.empty()) {
    HeaderEnd();
    return;
  }
  ++header_lines_;
  HeaderField(line);
  if (OnHeaderData) OnHeaderData(this);
}

void THttpCli::FirstLine(std::string_view line) {
  const HttpFirstLine first = ParseFirstLine(line);
  if (first.kind != HttpFirstLineKind::kStatus) {
    // HTTP/0.9, HTTP/2, ICY and the like: nothing says where such an answer ends or whether
    // it succeeded, so it is not taken for one.
    response_header_.emplace_back(line.substr(0, 100));
    if (first.kind == HttpFirstLineKind::kOther && OnDataPush2) OnDataPush2(this);
    FailRequest(httpErrBadAnswer, "Invalid status line: " + std::string(line.substr(0, 100)));
    return;
  }
  ++header_lines_;
  response_header_.emplace_back(line);
  response_ver_ = first.version;
  response_status_ = first.status;
  response_reason_ = first.reason;
  // An HTTP/1.0 server closes after its answer unless it says keep-alive.
  if (response_ver_ == "1.0") close_after_response_ = true;
  if (OnHeaderData) OnHeaderData(this);
}

void THttpCli::HeaderField(std::string_view line) {
  response_header_.emplace_back(line);
  std::string name;
  std::string_view value;
  if (!SplitHeaderLine(line, name, value)) return;
  if (name == "location") {
    if (request_type_ == rqPut) {
      location_ = std::string(value);
    } else if (FollowRelocation && IsFollowedRelocation(response_status_)) {
      next_target_ = RelocationTarget(target_, value);
      if (target_.protocol == "https" && next_target_.protocol != "https") {
        // What was asked for over TLS does not continue in the clear.
        FailRequest(httpErrRelocation,
                    "Relocation from https to " + AbsoluteUrl(next_target_) + " refused");
        return;
      }
      location_ = AbsoluteUrl(next_target_);
      if (relocations_ < kMaxRelocations) {
        relocation_pending_ = true;
      } else {
        response_reason_ += kRelocationLimitNote;
      }
    }
  } else if (name == "content-length") {
    content_length_ = ParseContentLength(value);
  } else if (name == "transfer-encoding") {
    transfer_encoding_ = std::string(value);
  } else if (name == "content-range") {
    if (ParseContentRange(value, ContentRangeBegin, ContentRangeEnd)) {
      received_range_.emplace(ContentRangeBegin, ContentRangeEnd);
    }
  } else if (name == "accept-ranges") {
    accept_ranges_ = std::string(value);
  } else if (name == "content-type") {
    content_type_ = AsciiLowerCase(value);
  } else if (name == "www-authenticate" || name == "proxy-authenticate") {
    auth_challenges_.emplace_back(value);
  } else if (name == "set-cookie") {
    bool accept = true;
    if (OnCookie) OnCookie(this, std::string(value), accept);
  } else if (name == "connection" || name == "proxy-connection") {
    const HttpConnectionDirective directive = ParseConnectionValue(value);
    if (directive == HttpConnectionDirective::kClose) close_after_response_ = true;
    if (directive == HttpConnectionDirective::kKeepAlive) close_after_response_ = false;
  }
}

void THttpCli::HeaderEnd() {
  if (response_ver_ == "1.1" && response_status_ == 100) {
    // An interim answer: the real status line follows.
    response_header_.clear();
    header_lines_ = 0;
    return;
  }
  receiving_header_ = false;
  if (state_ == hsWaitingProxyConnect && response_status_ >= 200 && response_status_ < 300) {
    if (OnHeaderEnd) OnHeaderEnd(this);
    TunnelOpened();
    return;
  }
  // A chunked body ends with its last chunk: a Content-Length beside it would cut the body
  // and leave the rest of the chunks to be read as the next answer.
  if (IsChunkedCoding(transfer_encoding_)) content_length_ = -1;
  if (OnHeaderEnd) OnHeaderEnd(this);

  if (!ResponseHasBody(response_status_, content_length_, request_type_ == rqHead)) {
    line_handler_ = LineHandler::kNone;
    if (request_type_ == rqHead) receive_.Clear();
    FinishResponse();
    return;
  }
  doc_name_ = DocNameForContentType(doc_name_, content_type_);
  SetState(hsWaitingBody);
  line_handler_ = LineHandler::kBody;
}

void THttpCli::StartRelocation() {
  ++relocations_;
  MoveCredentialsTo(next_target_);
  const bool same_connection = !close_after_response_ && connected_ &&
                               ((via_proxy_ && !tunnel_) ||
                                (next_target_.host == target_.host &&
                                 ServerPort(next_target_, false) == ServerPort(target_, false))) &&
                               next_target_.protocol == target_.protocol;
  if (!same_connection) {
    CtrlSocket->CloseLater();  // the close continues with RelocationAfterClose
    return;
  }
  relocation_pending_ = false;
  if (OnLocationChange) OnLocationChange(this);
  CutBackStreams();
  const std::string location = location_;
  ResetResponse(true);
  location_ = location;
  target_ = next_target_;
  doc_name_ = DocNameFromPath(target_.path);
  if (request_type_ == rqPost) request_type_ = rqGet;
  PostToSelf(WM_HTTP_LOGIN);
}

void THttpCli::RelocationAfterClose() {
  relocation_pending_ = false;
  connected_ = false;
  target_ = next_target_;
  if (!via_proxy_) {
    connect_host_ = target_.host;
    connect_port_ = ServerPort(target_, false);
  }
  doc_name_ = DocNameFromPath(target_.path);
  if (request_type_ == rqPost) request_type_ = rqGet;
  if (OnLocationChange) OnLocationChange(this);
  CutBackStreams();
  const std::string location = location_;
  ResetResponse(true);
  location_ = location;
  receive_.Clear();
  PostToSelf(WM_HTTP_LOGIN);
}

void THttpCli::SocketSessionClosed(std::uint16_t error) {
  if (reused_connection_ && state_ == hsWaitingHeader && !header_begun_ &&
      (request_type_ == rqGet || request_type_ == rqHead)) {
    // A kept-alive connection that the server closed (idle, or right after an answer that
    // did not say so) before a single byte of the answer: the request goes once more on a
    // new connection. Only requests that can be repeated without harm.
    reused_connection_ = false;
    connected_ = false;
    receive_.Clear();
    PostToSelf(WM_HTTP_LOGIN);
    return;
  }
  if (error) error_code_ = error;
  if (error && response_status_ == 0 && !header_begun_ && state_ != hsAborting) {
    // Closed with an error before any answer (a SOCKS failure without a connect report, a
    // reset): a failure, not an empty success.
    response_status_ = 404;
    response_reason_ = layer_error_ == error
                           ? layer_error_text_
                           : SocketErrorText(error) + " (Error #" + std::to_string(error) + ")";
  }
  const std::string incomplete = IncompleteAnswer(error);
  if (!incomplete.empty()) {
    response_status_ = 404;
    response_reason_ = incomplete;
    error_code_ = error ? error : static_cast<std::uint16_t>(httpErrIncomplete);
    relocation_pending_ = false;
    login_pending_ = false;
    auth_challenges_.clear();  // a broken answer starts no round with credentials
  }
  connected_ = false;
  if (receiving_header_) {
    receiving_header_ = false;
    if (OnHeaderEnd) OnHeaderEnd(this);
  }
  if (body_pieces_ > 0 && !document_ended_) {
    document_ended_ = true;
    if (OnDocEnd) OnDocEnd(this);
  }
  if (relocation_pending_ && state_ != hsAborting && !error) {
    RelocationAfterClose();
    return;
  }
  if (login_pending_ && state_ != hsAborting) {
    // The request was to go once more on this connection (a relocation, an answer with
    // credentials), and the server closed it meanwhile without saying so before: the
    // pending start makes a new connection instead of the request ending unanswered.
    receive_.Clear();
    return;
  }
  if (OnSessionClosed) OnSessionClosed(this);
  if (state_ != hsReady) PostToSelf(WM_HTTP_SET_READY);
}

// What a close (with `error`, 0 for none) leaves unfinished of the answer under way, as the
// failure's text; "" when the answer was complete or none was due.
std::string THttpCli::IncompleteAnswer(std::uint16_t error) const {
  if (failed_) return "";
  const std::string cause = error ? "Connection lost (" + SocketErrorText(error) + ", Error #" +
                                        std::to_string(error) + ")"
                                  : std::string("Connection closed");
  switch (state_) {
    case hsConnected:
    case hsWaitingHeader:
    case hsWaitingProxyConnect:
      if (login_pending_ || (header_begun_ && !receiving_header_)) return "";
      if (error && response_status_ == 404) return "";  // failed already, with its own text
      return cause + (header_begun_ ? " in the middle of the answer header" : " before any answer");
    case hsWaitingBody:
      if (document_ended_) return "";
      if (content_length_ >= 0) {
        return cause + " after " + std::to_string(received_bytes_) + " of " +
               std::to_string(content_length_) + " bytes of the document";
      }
      if (IsChunkedCoding(transfer_encoding_)) {
        return cause + " before the last chunk of the document (" +
               std::to_string(received_bytes_) + " bytes)";
      }
      // Without a length the close ends the document, unless the connection broke.
      return error ? cause + " during the document (" + std::to_string(received_bytes_) + " bytes)"
                   : "";
    default:
      return "";
  }
}
