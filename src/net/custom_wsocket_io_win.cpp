// TCustomWSocket: the send queue, receiving, and the readiness events.
#include <winsock2.h>

#include "net/custom_wsocket.h"
#include "net/winsock_library_win.h"

void TCustomWSocket::HandleSelectMessage(WPARAM wparam, LPARAM lparam) {
  const TSocket handle = static_cast<TSocket>(wparam);
  if (handle != handle_ || paused_) return;
  const WORD events = WSAGETSELECTEVENT(lparam);
  const auto error = static_cast<uint16_t>(WSAGETSELECTERROR(lparam));
  // A handler may close the socket (or open a new one) between two of these steps; what is
  // left of the message then belongs to a handle that is gone.
  if ((events & FD_CONNECT) && handle == handle_) HandleConnectEvent(error);
  if ((events & FD_READ) && handle == handle_) HandleReadEvent(error);
  if ((events & FD_WRITE) && handle == handle_) HandleWriteEvent(error);
  if ((events & FD_ACCEPT) && handle == handle_) HandleAcceptEvent(error);
  if ((events & FD_CLOSE) && handle == handle_) HandleCloseEvent(error);
}

void TCustomWSocket::HandleConnectEvent(uint16_t error) {
  if (state_ == wsConnected) return;
  ChangeState(wsConnected);
  NotifyConnectedStage(error);
  if (error != 0 && state_ != wsClosed) Close();
}

void TCustomWSocket::HandleReadEvent(uint16_t error) {
  if (state_ != wsConnected) {
    ChangeState(wsConnected);
    NotifyConnectedStage(error);
  } else if (error == 0 && ReadEventIsStale()) {
    return;
  }
  if (ReceiveLoop(error, component_options_)) AwaitReadEventsLeftBehind();
}

// The system announces data again after every receive that leaves some behind, so a loop that
// read on while bytes were waiting leaves one message per such pass in the queue. When one of
// them comes and nothing is waiting, and nothing is held above the network either, its bytes
// have all been read: a handler called now would only meet "would block" (or, after the
// peer's close, the end of the stream, which the close event delivers anyway). The receive
// that read them has re-armed the notice, so bytes that come later are announced afresh.
// Asking costs a call to the system; the events of a long loop are answered by one message
// (below).
bool TCustomWSocket::ReadEventIsStale() {
  if (socket_type_ != SOCK_STREAM || HoldsReceivedData()) return false;
  if (recheck_pending_ && recheck_handle_ == handle_) return true;
  // Only while such messages may be queued: for the others the question would cost a call.
  if (announced_again_ == 0) return false;
  --announced_again_;
  u_long waiting = 0;
  return BytesWaiting(waiting) && waiting == 0;
}

// After a long loop the events it left behind are many: rather than ask for each whether bytes
// wait, they are passed over until a message of our own, posted behind them, asks once. Bytes
// that come meanwhile are announced behind that message, or ahead of it, where it reads them.
void TCustomWSocket::AwaitReadEventsLeftBehind() {
  constexpr uint32_t kWorthAMessage = 8;  // it costs about as much as asking three times
  if (announced_again_ < kWorthAMessage || recheck_pending_ || socket_type_ != SOCK_STREAM) {
    return;
  }
  if (handle_ == kInvalidSocket || !window_) return;
  ++recheck_generation_;
  if (!PostMessageA(window_.get(), WM_READ_RECHECK, handle_, recheck_generation_)) return;
  recheck_pending_ = true;
  recheck_handle_ = handle_;
  announced_again_ = 0;
}

void TCustomWSocket::HandleReadRecheck(WPARAM wparam, LPARAM lparam) {
  // One of an earlier connection (the generation moves on with every message posted) changes
  // nothing.
  if (!recheck_pending_ || static_cast<uint32_t>(lparam) != recheck_generation_) return;
  recheck_pending_ = false;
  if (static_cast<TSocket>(wparam) != handle_ || paused_ || state_ != wsConnected) return;
  if (!HoldsReceivedData()) {
    u_long waiting = 0;
    if (!BytesWaiting(waiting) || waiting == 0) return;
  }
  if (ReceiveLoop(0, component_options_)) AwaitReadEventsLeftBehind();
}

// A Send that the system takes whole announces its OnDataSent with a message of our own, which
// costs two calls to the system (the post and the fetch): as much again as the send itself. A
// handler that sends from OnDataSent, as a bulk sender does, is therefore called again from
// here while its sends go through at once, up to kDataSentRounds times; then the message goes
// through the queue after all, so that messages which came meanwhile wait for no more than a
// few sends. Every way out of a round that owes the message posts it (DataSentRound).
void TCustomWSocket::HandleWriteEvent(uint16_t error) {
  constexpr int kDataSentRounds = 16;
  const TSocket handle = handle_;
  for (int round = 1;; ++round) {
    TryToSend();
    if (!all_sent_) return;
    DataSentRound notice(*this);
    NotifyDataSent(error);
    if (!notice.owed || round == kDataSentRounds || handle_ != handle || paused_) return;
    notice.owed = false;
    error = 0;
  }
}

TCustomWSocket::DataSentRound::DataSentRound(TCustomWSocket& socket)
    : socket_(socket), outer_(socket.data_sent_owed_) {
  socket.data_sent_owed_ = &owed;
}

TCustomWSocket::DataSentRound::~DataSentRound() {
  socket_.data_sent_owed_ = outer_;
  if (owed) socket_.PostDataSent();
}

void TCustomWSocket::PostDataSent() {
  if (handle_ != kInvalidSocket) {
    PostMessageA(window_.get(), WM_ASYNCSELECT, handle_, MAKELONG(FD_WRITE, 0));
  }
}

void TCustomWSocket::HandleAcceptEvent(uint16_t error) { NotifySessionAvailable(error); }

void TCustomWSocket::HandleCloseEvent(uint16_t error) {
  if (state_ == wsConnecting) return;
  const TSocket handle = handle_;
  ReceiveLoop(0, component_options_ & ~wsoNoReceiveLoop);
  if (handle_ != handle) return;  // a data handler closed it; that close reported itself
  if (!close_invoked_) {
    close_invoked_ = true;
    NotifySessionClosed(error);
  }
  if (state_ != wsClosed) Close();
}

bool TCustomWSocket::ReceiveLoop(uint16_t error, TWSocketOptions options) {
  const TSocket handle = handle_;
  for (;;) {
    last_error_ = 0;
    try {
      const int32_t read_before = read_count_;
      drained_ = false;
      const bool handled = NotifyDataAvailable(error);
      if (!handled) {
        char scratch[1024];
        if (handle_ == handle && DoRecv(scratch, sizeof(scratch), 0) < 0 &&
            ErrorFromSystem() == WSAEWOULDBLOCK) {
          last_error_ = 0;
          break;
        }
      }
      if (options & wsoNoReceiveLoop) break;
      if (last_error_ != 0) {
        if (last_error_ == -1) last_error_ = 0;
        break;
      }
      if (handle_ != handle) break;
      if (drained_) return true;
      u_long waiting = 0;
      if (!BytesWaiting(waiting)) {
        last_error_ = ErrorFromSystem();
        break;
      }
      if (waiting == 0) return true;
      // A handler that leaves the data where it is would make this loop spin for ever.
      if (handled && read_count_ == read_before) break;
      ++announced_again_;
    } catch (const std::exception& exception) {
      HandleBackgroundException(exception);
      break;
    }
  }
  return false;
}

void TCustomWSocket::DeleteBufferedData() { send_queue_.clear(); }

void TCustomWSocket::QueueSendData(const void* data, int32_t len) {
  if (len <= 0 || data == nullptr) return;
  // Datagrams go out a chunk at a time. A stream has no boundaries to keep, and a chunk as big
  // as one send spares an allocation per 1460 bytes and the copy that gathers them.
  const int chunk_size =
      socket_type_ == SOCK_STREAM ? static_cast<int>(kSendGatherSize) : chunk_size_;
  if (send_queue_.empty()) send_queue_.push_back(std::make_unique<TBuffer>(chunk_size));
  const char* bytes = static_cast<const char*>(data);
  int32_t stored = send_queue_.back()->Write(bytes, len);
  while (stored < len) {
    send_queue_.push_back(std::make_unique<TBuffer>(chunk_size));
    stored += send_queue_.back()->Write(bytes + stored, len - stored);
  }
}

int32_t TCustomWSocket::Send(const void* data, int32_t len) {
  if (state_ != wsConnected && state_ != wsSocksConnected) {
    ws::WSASetLastError(WSAENOTCONN);
    SocketError("Send");
    return -1;
  }
  all_sent_ = false;
  if (len <= 0) {
    len = 0;
  } else {
    QueueSendData(data, len);
  }
  TryToSend();
  if (all_sent_) {
    if (data_sent_owed_) {
      *data_sent_owed_ = true;  // HandleWriteEvent calls OnDataSent again, or posts
    } else {
      PostDataSent();
    }
  }
  return len;
}

int32_t TCustomWSocket::SendText(const std::string& text) {
  if (text.empty()) return 0;
  return Send(text.data(), static_cast<int32_t>(text.size()));
}

void TCustomWSocket::TryToSend() {
  if (handle_ == kInvalidSocket) return;
  if (send_queue_.empty()) {
    // Nothing queued means nothing unsent; Flush would otherwise wait for ever.
    all_sent_ = true;
    return;
  }
  // An OnSendData handler that sends again lands here while the bytes just sent are still at
  // the queue's head; the outer loop sends what it queued.
  if (in_try_to_send_) return;
  in_try_to_send_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_try_to_send_};
  const TSocket handle = handle_;
  for (;;) {
    const char* data = nullptr;
    const int len = PeekQueued(data);
    if (len <= 0) {
      all_sent_ = true;
      return;
    }
    const int count = RawSend(data, len);
    if (handle_ != handle || send_queue_.empty()) return;  // OnSendData closed the socket
    if (count == 0) return;
    if (count < 0) {
      const int error = ErrorFromSystem();
      if (error == WSAEWOULDBLOCK) return;
      if (error == WSAEINVAL || error == WSAENOTSOCK || error == WSAECONNABORTED ||
          error == WSAECONNRESET || error == WSAENOTCONN) {
        close_invoked_ = true;
        Close();
        NotifySessionClosed(static_cast<uint16_t>(error));
        return;
      }
      return SocketError("TryToSend failed");
    }
    RemoveQueued(count);
    // A send that took only part goes on: the system re-arms the write event only after a
    // send that would block, and a large gathered send is often taken in part.
  }
}

int TCustomWSocket::PeekQueued(const char*& data) {
  while (send_queue_.size() > 1 && send_queue_.front()->Peek(data) <= 0) send_queue_.pop_front();
  const int first = send_queue_.front()->Peek(data);
  if (send_queue_.size() == 1 || first <= 0 || first >= static_cast<int>(kSendGatherSize)) {
    return first;
  }
  // A stream socket takes several chunks in one call: the system's cost is per call, and a
  // call per 1460 bytes made sending several times slower than a plain loop. Datagrams keep
  // their chunk boundaries.
  if (socket_type_ != SOCK_STREAM) return first;
  send_staging_.clear();
  for (const auto& chunk : send_queue_) {
    const char* bytes = nullptr;
    const int count = chunk->Peek(bytes);
    if (count > 0) send_staging_.append(bytes, static_cast<std::size_t>(count));
    if (send_staging_.size() >= kSendGatherSize) break;
  }
  data = send_staging_.data();
  return static_cast<int>(send_staging_.size());
}

void TCustomWSocket::RemoveQueued(int count) {
  while (count > 0 && !send_queue_.empty()) {
    count -= send_queue_.front()->Remove(count);
    const char* rest = nullptr;
    if (send_queue_.size() > 1 && send_queue_.front()->Peek(rest) <= 0) send_queue_.pop_front();
  }
}

int TCustomWSocket::RawSend(const char* data, int len) {
  int count;
  if (socket_type_ == SOCK_DGRAM) {
    count = ws::sendto(handle_, data, len, send_flags_, reinterpret_cast<const sockaddr*>(&Sin()),
                       sizeof(sockaddr_in));
  } else {
    count = ws::send(handle_, data, len, send_flags_);
  }
  if (count > 0 && OnSendData) OnSendData(this, count);
  return count;
}

int32_t TCustomWSocket::SendTo(const sockaddr_in& to, int to_len, const void* data, int32_t len) {
  const int count = ws::sendto(handle_, static_cast<const char*>(data), len, send_flags_,
                               reinterpret_cast<const sockaddr*>(&to), to_len);
  if (count > 0 && OnSendData) OnSendData(this, count);
  if (all_sent_ && socket_type_ == SOCK_DGRAM) {
    PostMessageA(window_.get(), WM_ASYNCSELECT, handle_, MAKELONG(FD_WRITE, 0));
  }
  return count;
}

void TCustomWSocket::Flush() {
  while (handle_ != kInvalidSocket && !all_sent_) {
    TryToSend();
    PumpMessages();
  }
}

int TCustomWSocket::DoRecv(char* buffer, int size, int flags) {
  const int count = ws::recv(handle_, buffer, size, flags);
  if (count <= 0) {
    known_waiting_ = 0;  // would block, failed, or the end of the stream
  } else if ((flags & MSG_PEEK) == 0) {
    const auto read = static_cast<unsigned long>(count);
    known_waiting_ = read < known_waiting_ ? known_waiting_ - read : 0;
    // A stream gives as much as it holds, up to the size asked: less means it is empty now.
    drained_ = socket_type_ == SOCK_STREAM && count < size;
    if (drained_) known_waiting_ = 0;
  }
  return count;
}

// How many bytes wait: the system's count, or, on a stream while some of the bytes it last
// counted are still unread, what is left of them. Bytes leave a stream only through a receive,
// and every receive of this socket comes here (DoRecv), so that rest is there; not asking
// again saves a call to the system per pass of a loop that reads a long backlog. Two things
// take bytes otherwise: a reset by the peer, and a handler that calls the system's receive on
// HSocket itself. The handler is then called once more and its Receive reports the reset, or
// would-block, which ends the loop.
bool TCustomWSocket::BytesWaiting(u_long& waiting) {
  if (socket_type_ == SOCK_STREAM && known_waiting_ > 0) {
    waiting = known_waiting_;
    return true;
  }
  if (ws::ioctlsocket(handle_, FIONREAD, &waiting) == SOCKET_ERROR) {
    known_waiting_ = 0;
    return false;
  }
  known_waiting_ = waiting;
  return true;
}

int TCustomWSocket::DoRecvFrom(char* buffer, int size, int flags, sockaddr_in* from,
                               int* from_len) {
  return ws::recvfrom(handle_, buffer, size, flags, reinterpret_cast<sockaddr*>(from), from_len);
}

int32_t TCustomWSocket::Receive(void* buffer, int32_t size) {
  const int count = DoRecv(static_cast<char*>(buffer), size, 0);
  if (count < 0) {
    last_error_ = ErrorFromSystem();
  } else {
    read_count_ += count;
  }
  return count;
}

int32_t TCustomWSocket::ReceiveFrom(void* buffer, int32_t size, sockaddr_in& from, int& from_len) {
  const int count = DoRecvFrom(static_cast<char*>(buffer), size, 0, &from, &from_len);
  if (count < 0) {
    last_error_ = ErrorFromSystem();
  } else {
    read_count_ += count;
  }
  return count;
}

std::string TCustomWSocket::ReceiveText() {
  int32_t waiting = RcvdCount();
  if (waiting < 0) return std::string();
  if (waiting == 0) waiting = 255;
  std::string text(static_cast<std::size_t>(waiting), '\0');
  const int32_t count = Receive(text.data(), waiting);
  if (count <= 0) return std::string();
  text.resize(static_cast<std::size_t>(count));
  return text;
}

int32_t TCustomWSocket::GetRcvdCount() {
  u_long waiting = 0;
  if (handle_ == kInvalidSocket || ws::ioctlsocket(handle_, FIONREAD, &waiting) == SOCKET_ERROR) {
    if (handle_ == kInvalidSocket) ws::WSASetLastError(WSAENOTSOCK);
    SocketError("ioctlSocket");
    return -1;
  }
  return static_cast<int32_t>(waiting);
}

void TCustomWSocket::WaitUntilClosed() {
  while (handle_ != kInvalidSocket && state_ != wsClosed) {
    PumpMessages();
    if (handle_ == kInvalidSocket) break;
    u_long waiting = 0;
    if (ws::ioctlsocket(handle_, FIONREAD, &waiting) == SOCKET_ERROR) break;
    if (waiting > 0) NotifyDataAvailable(0);
    if (handle_ == kInvalidSocket) break;
    char probe;
    if (DoRecv(&probe, 0, 0) < 0) {
      const int error = ErrorFromSystem();
      if (error != WSAEWOULDBLOCK) {
        last_error_ = error;
        break;
      }
    }
    PumpMessages();
  }
}

std::string TCustomWSocket::GetPeerAddr() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof(peer);
  if (ws::getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerAddr");
    return "error";
  }
  return DottedAddressText(peer.sin_addr.s_addr);
}

std::string TCustomWSocket::GetPeerPort() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof(peer);
  if (ws::getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerPort");
    return "error";
  }
  return std::to_string(ws::ntohs(peer.sin_port));
}

int TCustomWSocket::GetPeerSockAddr(sockaddr_in& addr, int& len) {
  if (state_ != wsConnected) return -1;
  return ws::getpeername(handle_, reinterpret_cast<sockaddr*>(&addr), &len);
}

int TCustomWSocket::GetSockAddr(sockaddr_in& addr, int& len) {
  return ws::getsockname(handle_, reinterpret_cast<sockaddr*>(&addr), &len);
}

std::string TCustomWSocket::GetBoundAddr() {
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int len = sizeof(local);
  if (GetSockAddr(local, len) != 0) return "error";
  return DottedAddressText(local.sin_addr.s_addr);
}

std::string TCustomWSocket::GetBoundPort() {
  if (state_ != wsBound && state_ != wsConnected && state_ != wsListening) return "error";
  sockaddr_in local{};
  int len = sizeof(local);
  if (GetSockAddr(local, len) != 0) return "error";
  return std::to_string(ws::ntohs(local.sin_port));
}
