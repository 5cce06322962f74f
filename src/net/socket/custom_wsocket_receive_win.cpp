// TCustomWSocket: receiving: the receive loop, the read events, and the bytes taken ahead.
#include <winsock2.h>

#include <algorithm>
#include <cstring>

#include "net/socket/custom_wsocket_win.h"
#include "net/socket/winsock_library_win.h"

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
  if (recheck_pending_ && recheck_handle_ == socket_.get()) return true;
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
  if (PostReadRecheck()) announced_again_ = 0;
}

bool TCustomWSocket::PostReadRecheck() {
  if (!socket_ || !window_) return false;
  ++recheck_generation_;
  if (!PostMessageA(window_.get(), WM_READ_RECHECK, socket_.get(), recheck_generation_))
    return false;
  recheck_pending_ = true;
  recheck_handle_ = socket_.get();
  return true;
}

void TCustomWSocket::HandleReadRecheck(WPARAM wparam, LPARAM lparam) {
  // One of an earlier connection (the generation moves on with every message posted) changes
  // nothing.
  if (!recheck_pending_ || static_cast<uint32_t>(lparam) != recheck_generation_) return;
  recheck_pending_ = false;
  if (static_cast<TSocket>(wparam) != socket_.get() || paused_ || state_ != wsConnected) return;
  if (!HoldsReceivedData()) {
    u_long waiting = 0;
    if (!BytesWaiting(waiting) || waiting == 0) return;
  }
  if (ReceiveLoop(0, component_options_)) AwaitReadEventsLeftBehind();
}

bool TCustomWSocket::ReceiveLoop(uint16_t error, TWSocketOptions options, bool to_the_end) {
  struct Running {
    TCustomWSocket& socket;
    ~Running() {
      --socket.receive_loops_;
      socket.AnnounceBytesAhead();
    }
  } running{*this};
  ++receive_loops_;
  return ReceivePasses(error, options, to_the_end);
}

bool TCustomWSocket::ReceivePasses(uint16_t error, TWSocketOptions options, bool to_the_end) {
  const uint32_t connection = connection_serial_;
  for (;;) {
    last_error_ = 0;
    try {
      const int32_t read_before = read_count_;
      const uint64_t consumed_before = consumed_;
      last_receive_ = ReceiveOutcome::kOther;
      const bool handled = NotifyDataAvailable(error);
      if (!handled) {
        char scratch[1024];
        if (connection_serial_ == connection && DoRecv(scratch, sizeof(scratch), 0) < 0 &&
            ErrorFromSystem() == WSAEWOULDBLOCK) {
          last_error_ = 0;
          break;
        }
      }
      // A handler that paused the socket wants no more calls until it resumes; at the peer's
      // close what is left must be read now all the same.
      if ((options & wsoNoReceiveLoop) || (paused_ && !to_the_end)) break;
      if (last_error_ != 0) {
        if (last_error_ == -1) last_error_ = 0;
        break;
      }
      if (connection_serial_ != connection) break;
      if (last_receive_ == ReceiveOutcome::kEmptied) return true;
      // A receive that filled the handler's buffer re-armed the read event: bytes left behind
      // are announced by a message the system has just posted, which brings the next pass
      // after whatever else was queued. Asking how many wait would cost a trip to the
      // wineserver as well. After the peer's close no announcement comes: read to the end.
      if (last_receive_ == ReceiveOutcome::kFilled && !to_the_end) return false;
      u_long waiting = 0;
      if (!BytesWaiting(waiting)) {
        last_error_ = ErrorFromSystem();
        break;
      }
      if (waiting == 0) return true;
      // A handler that leaves the data where it is would make this loop spin for ever.
      if (handled && read_count_ == read_before && consumed_ == consumed_before) break;
      // The system posted an event for what its receive left; bytes held ahead make none.
      if (BytesAhead() == 0) ++announced_again_;
    } catch (const std::exception& exception) {
      HandleBackgroundException(exception);
      break;
    }
  }
  return false;
}

int TCustomWSocket::DoRecv(char* buffer, int size, int flags) {
  if (socket_type_ == SOCK_STREAM && size > 0) return ReceiveFromStream(buffer, size, flags);
  const int count = SystemReceive(buffer, size, flags);
  if (count > 0 && !(flags & MSG_PEEK)) consumed_ += static_cast<uint64_t>(count);
  return count;
}

// Every receive that leaves bytes in the system makes it post a read event, and every event
// costs a trip to the wineserver to fetch, besides the two of the receive itself. So a
// handler's receive of less than kReceiveAhead bytes takes up to that many from the system,
// and the next receives are served from them: the receive loop goes on while they last (a
// pass ends only with wsoNoReceiveLoop, which therefore takes nothing ahead).
int TCustomWSocket::ReceiveFromStream(char* buffer, int size, int flags) {
  if (!socket_) ForgetBytesAhead();  // of a connection that has ended
  if (ahead_start_ == ahead_end_) {
    if (size >= static_cast<int>(kReceiveAhead) || (component_options_ & wsoNoReceiveLoop) ||
        (flags & ~MSG_PEEK)) {
      const int count = SystemReceive(buffer, size, flags);
      if (count > 0 && !(flags & MSG_PEEK)) {
        consumed_ += static_cast<uint64_t>(count);
        last_receive_ = StreamOutcome(count, size);
      }
      return count;
    }
    if (!ahead_) ahead_ = std::make_unique<char[]>(kReceiveAhead);
    const int count = SystemReceive(ahead_.get(), static_cast<int>(kReceiveAhead), 0);
    if (count <= 0) return count;
    ahead_start_ = 0;
    ahead_end_ = static_cast<uint32_t>(count);
    ahead_outcome_ = StreamOutcome(count, static_cast<int>(kReceiveAhead));
    announced_since_ahead_ = false;
  }
  const uint32_t count = std::min(static_cast<uint32_t>(size), ahead_end_ - ahead_start_);
  std::memcpy(buffer, ahead_.get() + ahead_start_, count);
  if (!(flags & MSG_PEEK)) {
    ahead_start_ += count;
    consumed_ += count;
    last_receive_ = ReceiveOutcome::kOther;
    // What the receive that took them said of the system, unless a read event was handled
    // since (the loop was left while bytes were held, or a handler ran a message loop): that
    // event may have announced bytes no receive has re-armed for, and the loop asks.
    if (ahead_start_ == ahead_end_ && !announced_since_ahead_) last_receive_ = ahead_outcome_;
  }
  unannounced_ahead_ = ahead_start_ < ahead_end_;
  AnnounceBytesAhead();
  return static_cast<int>(count);
}

// A stream gives as much as it holds, up to the size asked: less means it is empty now.
TCustomWSocket::ReceiveOutcome TCustomWSocket::StreamOutcome(int count, int size) {
  if (count < size) {
    known_waiting_ = 0;
    return ReceiveOutcome::kEmptied;
  }
  return ReceiveOutcome::kFilled;
}

int TCustomWSocket::SystemReceive(char* buffer, int size, int flags) {
  const int count = ws::recv(socket_.get(), buffer, size, flags);
  if (count <= 0) {
    known_waiting_ = 0;  // would block, failed, or the end of the stream
  } else if ((flags & MSG_PEEK) == 0) {
    const auto read = static_cast<unsigned long>(count);
    known_waiting_ = read < known_waiting_ ? known_waiting_ - read : 0;
  }
  return count;
}

// They belong to the connection of the handle: every new handle forgets them
// (ForgetReceiveState), and a closed socket has none.
uint32_t TCustomWSocket::BytesAhead() const {
  return socket_.valid() ? ahead_end_ - ahead_start_ : 0;
}

void TCustomWSocket::ForgetBytesAhead() {
  ahead_start_ = ahead_end_ = 0;
  unannounced_ahead_ = false;
}

// Bytes held ahead are announced by no system event. When a receive leaves some and no
// receive loop goes on to read them (it ended: a handler that read part and stopped, an error,
// a receive made outside a loop), a message of our own brings the next pass, as the system's
// event does for bytes left in it. A handler that reads nothing is not called again for them
// until something new comes, as for those.
void TCustomWSocket::AnnounceBytesAhead() {
  if (receive_loops_ > 0 || !unannounced_ahead_) return;
  unannounced_ahead_ = false;
  if (BytesAhead() > 0 && !paused_ && !recheck_pending_) PostReadRecheck();
}

void TCustomWSocket::ForgetReceiveState() {
  announced_again_ = 0;
  known_waiting_ = 0;
  recheck_pending_ = false;
  ForgetBytesAhead();
  ahead_.reset();  // a socket may wait long for its next connection
  ++connection_serial_;
}

// How many bytes wait: the system's count, or, on a stream while some of the bytes it last
// counted are still unread, what is left of them. Bytes leave a stream only through a receive,
// and every receive of this socket comes here (DoRecv), so that rest is there; not asking
// again saves a call to the system per pass of a loop that reads a long backlog. Two things
// take bytes otherwise: a reset by the peer, and a handler that calls the system's receive on
// HSocket itself. The handler is then called once more and its Receive reports the reset, or
// would-block, which ends the loop.
bool TCustomWSocket::BytesWaiting(u_long& waiting) {
  if (BytesAhead() > 0) {
    waiting = BytesAhead();
    return true;
  }
  if (socket_type_ == SOCK_STREAM && known_waiting_ > 0) {
    waiting = known_waiting_;
    return true;
  }
  if (ws::ioctlsocket(socket_.get(), FIONREAD, &waiting) == SOCKET_ERROR) {
    known_waiting_ = 0;
    return false;
  }
  known_waiting_ = waiting;
  return true;
}

int TCustomWSocket::DoRecvFrom(char* buffer, int size, int flags, sockaddr_in* from,
                               int* from_len) {
  // A stream has no sender per receive (the system leaves `from` alone): what was taken
  // ahead comes first.
  if (BytesAhead() > 0) return DoRecv(buffer, size, flags);
  const int count =
      ws::recvfrom(socket_.get(), buffer, size, flags, reinterpret_cast<sockaddr*>(from), from_len);
  if (count > 0 && !(flags & MSG_PEEK)) consumed_ += static_cast<uint64_t>(count);
  return count;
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
  if (!socket_ || ws::ioctlsocket(socket_.get(), FIONREAD, &waiting) == SOCKET_ERROR) {
    if (!socket_) ws::WSASetLastError(WSAENOTSOCK);
    SocketError("ioctlSocket");
    return -1;
  }
  return static_cast<int32_t>(waiting + BytesAhead());
}

void TCustomWSocket::WaitUntilClosed() {
  while (socket_.valid() && state_ != wsClosed) {
    PumpMessages();
    if (!socket_) break;
    u_long waiting = 0;
    if (ws::ioctlsocket(socket_.get(), FIONREAD, &waiting) == SOCKET_ERROR) break;
    if (waiting > 0 || BytesAhead() > 0) NotifyDataAvailable(0);
    if (!socket_) break;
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
