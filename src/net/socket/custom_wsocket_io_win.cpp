// TCustomWSocket: the readiness events, the send queue, and the addresses of a connection.
#include <winsock2.h>

#include "net/socket/custom_wsocket_win.h"
#include "net/socket/winsock_library_win.h"

void TCustomWSocket::HandleSelectMessage(WPARAM wparam, LPARAM lparam) {
  const TSocket handle = static_cast<TSocket>(wparam);
  const WORD events = WSAGETSELECTEVENT(lparam);
  if (handle == socket_.get() && (events & FD_READ)) book_.ReadEventCame();
  if (handle != socket_.get() || paused_) return;
  const auto error = static_cast<uint16_t>(WSAGETSELECTERROR(lparam));
  // A handler may close the socket (or open a new one, which may get the same handle value)
  // between two of these steps; what is left of the message then belongs to a connection
  // that is gone.
  const uint32_t connection = book_.Connection();
  const auto same = [&] { return book_.Connection() == connection; };
  if ((events & FD_CONNECT) && same()) HandleConnectEvent(error);
  if ((events & FD_READ) && same()) HandleReadEvent(error);
  if ((events & FD_WRITE) && same()) HandleWriteEvent(error);
  if ((events & FD_ACCEPT) && same()) HandleAcceptEvent(error);
  if ((events & FD_CLOSE) && same()) HandleCloseEvent(error);
}

void TCustomWSocket::HandleConnectEvent(uint16_t error) {
  if (state_ == wsConnected) return;
  ChangeState(wsConnected);
  NotifyConnectedStage(error);
  if (error != 0 && state_ != wsClosed) Close();
}

// A Send that the system takes whole announces its OnDataSent with a message of our own, which
// costs two calls to the system (the post and the fetch): as much again as the send itself. A
// handler that sends from OnDataSent, as a bulk sender does, is therefore called again from
// here for each such Send, up to kDataSentRounds times in all; then the notices still owed go
// through the queue after all, so that messages which came meanwhile wait for no more than a
// few sends. Every other way out posts them too (DataSentRound), and so does a message loop
// run inside the handler (PumpMessages), which may be waiting for them.
void TCustomWSocket::HandleWriteEvent(uint16_t error) {
  constexpr int kDataSentRounds = 16;
  // Before the connection is made there is nothing to send; an event of a closed connection
  // whose handle the new one got again would otherwise end here.
  if (state_ == wsConnecting) return;
  const uint32_t connection = book_.Connection();
  int notices = 1;  // this event's
  for (int round = 0; notices > 0; ++round) {
    if (round == kDataSentRounds || book_.Connection() != connection || !socket_ || paused_) {
      for (; notices > 0; --notices) PostDataSent(connection);
      return;
    }
    --notices;
    TryToSend();
    if (!all_sent_) continue;
    DataSentRound round_notices(*this);
    try {
      NotifyDataSent(error);
    } catch (...) {
      for (; notices > 0; --notices) PostDataSent(connection);  // the round posts its own
      throw;
    }
    notices += round_notices.Take();
    error = 0;
  }
}

TCustomWSocket::DataSentRound::DataSentRound(TCustomWSocket& socket)
    : socket_(socket), outer_(socket.data_sent_round_), connection_(socket.book_.Connection()) {
  socket.data_sent_round_ = this;
}

TCustomWSocket::DataSentRound::~DataSentRound() {
  socket_.data_sent_round_ = outer_;
  PostOwed();
}

void TCustomWSocket::DataSentRound::Owe() {
  if (socket_.book_.Connection() == connection_) {
    ++owed_;
  } else {
    socket_.PostDataSent(socket_.book_.Connection());  // a Send on a later connection
  }
}

int TCustomWSocket::DataSentRound::Take() {
  const int owed = owed_;
  owed_ = 0;
  return owed;
}

void TCustomWSocket::DataSentRound::PostOwed() {
  for (; owed_ > 0; --owed_) socket_.PostDataSent(connection_);
}

// For `connection` only: a notice of a connection that has gone is dropped.
void TCustomWSocket::PostDataSent(uint32_t connection) {
  if (connection == book_.Connection() && socket_.valid()) {
    PostMessageA(window_.get(), WM_ASYNCSELECT, socket_.get(), MAKELONG(FD_WRITE, 0));
  }
}

void TCustomWSocket::HandleAcceptEvent(uint16_t error) { NotifySessionAvailable(error); }

void TCustomWSocket::HandleCloseEvent(uint16_t error) {
  if (state_ == wsConnecting) return;
  const uint32_t connection = book_.Connection();
  ReceiveLoop(0, component_options_ & ~wsoNoReceiveLoop, true);
  // A data handler closed it (that close reported itself), and may have connected again.
  if (book_.Connection() != connection) return;
  if (!close_invoked_) {
    close_invoked_ = true;
    NotifySessionClosed(error);
  }
  if (state_ != wsClosed) Close();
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
    if (data_sent_round_) {
      data_sent_round_->Owe();  // HandleWriteEvent calls OnDataSent again, or posts
    } else {
      PostDataSent(book_.Connection());
    }
  }
  return len;
}

int32_t TCustomWSocket::SendText(const std::string& text) {
  if (text.empty()) return 0;
  return Send(text.data(), static_cast<int32_t>(text.size()));
}

void TCustomWSocket::TryToSend() {
  if (!socket_) return;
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
  const uint32_t connection = book_.Connection();
  for (;;) {
    const char* data = nullptr;
    const int len = PeekQueued(data);
    if (len <= 0) {
      all_sent_ = true;
      return;
    }
    const int count = RawSend(data, len);
    // OnSendData closed the socket, or connected it again.
    if (book_.Connection() != connection || send_queue_.empty()) return;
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
    count = ws::sendto(socket_.get(), data, len, send_flags_,
                       reinterpret_cast<const sockaddr*>(&Sin()), sizeof(sockaddr_in));
  } else {
    count = ws::send(socket_.get(), data, len, send_flags_);
  }
  if (count > 0 && OnSendData) OnSendData(this, count);
  return count;
}

int32_t TCustomWSocket::SendTo(const sockaddr_in& to, int to_len, const void* data, int32_t len) {
  const int count = ws::sendto(socket_.get(), static_cast<const char*>(data), len, send_flags_,
                               reinterpret_cast<const sockaddr*>(&to), to_len);
  if (count > 0 && OnSendData) OnSendData(this, count);
  if (all_sent_ && socket_type_ == SOCK_DGRAM) {
    PostMessageA(window_.get(), WM_ASYNCSELECT, socket_.get(), MAKELONG(FD_WRITE, 0));
  }
  return count;
}

void TCustomWSocket::Flush() {
  while (socket_.valid() && !all_sent_) {
    TryToSend();
    PumpMessages();
  }
}

std::string TCustomWSocket::GetPeerAddr() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof(peer);
  if (ws::getpeername(socket_.get(), reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerAddr");
    return "error";
  }
  return DottedAddressText(peer.sin_addr.s_addr);
}

std::string TCustomWSocket::GetPeerPort() {
  if (state_ != wsConnected) return "error";
  sockaddr_in peer{};
  int len = sizeof(peer);
  if (ws::getpeername(socket_.get(), reinterpret_cast<sockaddr*>(&peer), &len) != 0) {
    SocketError("GetPeerPort");
    return "error";
  }
  return std::to_string(ws::ntohs(peer.sin_port));
}

int TCustomWSocket::GetPeerSockAddr(sockaddr_in& addr, int& len) {
  if (state_ != wsConnected) return -1;
  return ws::getpeername(socket_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
}

int TCustomWSocket::GetSockAddr(sockaddr_in& addr, int& len) {
  return ws::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&addr), &len);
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
