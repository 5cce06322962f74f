// TCustomWSocket: receiving: the receive loop, the read events, and the bytes taken ahead.
#include <winsock2.h>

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

// A read event left behind by a pass of the receive loop that read on (see
// ReceiveBookkeeping::ClassifyReadEvent) finds its bytes read when nothing waits, and nothing
// is held above the network either: a handler called now would only meet "would block" (or,
// after the peer's close, the end of the stream, which the close event delivers anyway). The
// receive that read them has re-armed the notice, so bytes that come later are announced
// afresh.
bool TCustomWSocket::ReadEventIsStale() {
  if (socket_type_ != SOCK_STREAM || HoldsReceivedData()) return false;
  switch (book_.ClassifyReadEvent(socket_.get())) {
    case ReceiveBookkeeping::ReadEvent::kStale:
      return true;
    case ReceiveBookkeeping::ReadEvent::kDeliver:
      return false;
    case ReceiveBookkeeping::ReadEvent::kAskSystem:
      break;
  }
  u_long waiting = 0;
  return BytesWaiting(waiting) && waiting == 0;
}

// After a long loop the events it left behind are many: rather than ask for each whether bytes
// wait, they are passed over until a message of our own, posted behind them, asks once. Bytes
// that come meanwhile are announced behind that message, or ahead of it, where it reads them.
void TCustomWSocket::AwaitReadEventsLeftBehind() {
  if (!book_.WorthARecheck(socket_type_ == SOCK_STREAM)) return;
  if (PostReadRecheck()) book_.EventsLeftBehindAnswered();
}

bool TCustomWSocket::PostReadRecheck() {
  if (!socket_ || !window_) return false;
  const uint32_t generation = book_.NextRecheckGeneration();
  if (!PostMessageA(window_.get(), WM_READ_RECHECK, socket_.get(), generation)) return false;
  book_.RecheckPosted(socket_.get());
  return true;
}

void TCustomWSocket::HandleReadRecheck(WPARAM wparam, LPARAM lparam) {
  if (!book_.RecheckArrived(static_cast<uint32_t>(lparam))) return;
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
      socket.book_.LoopEnded();
      socket.AnnounceBytesAhead();
    }
  } running{*this};
  book_.LoopStarted();
  return ReceivePasses(error, options, to_the_end);
}

bool TCustomWSocket::ReceivePasses(uint16_t error, TWSocketOptions options, bool to_the_end) {
  const uint32_t connection = book_.Connection();
  for (;;) {
    last_error_ = 0;
    try {
      const int32_t read_before = read_count_;
      const uint64_t consumed_before = book_.ConsumedTotal();
      book_.PassStarted();
      const bool handled = NotifyDataAvailable(error);
      if (!handled) {
        char scratch[1024];
        if (book_.Connection() == connection && DoRecv(scratch, sizeof(scratch), 0) < 0 &&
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
      if (book_.Connection() != connection) break;
      switch (book_.AfterPass(to_the_end)) {
        case ReceiveBookkeeping::PassEnd::kEmptied:
          return true;
        case ReceiveBookkeeping::PassEnd::kLeftToEvent:
          return false;
        case ReceiveBookkeeping::PassEnd::kAskSystem:
          break;
      }
      u_long waiting = 0;
      if (!BytesWaiting(waiting)) {
        last_error_ = ErrorFromSystem();
        break;
      }
      if (waiting == 0) return true;
      // A handler that leaves the data where it is would make this loop spin for ever.
      if (handled && read_count_ == read_before && book_.ConsumedTotal() == consumed_before) {
        break;
      }
      book_.PassWentOn(socket_.valid());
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
  if (count > 0 && !(flags & MSG_PEEK)) book_.Consumed(count);
  return count;
}

// Every receive that leaves bytes in the system makes it post a read event, and every event
// costs a trip to the wineserver to fetch, besides the two of the receive itself. So a
// handler's receive of less than kReceiveAhead bytes takes up to that many from the system,
// and the next receives are served from them: the receive loop goes on while they last (a
// pass ends only with wsoNoReceiveLoop, which therefore takes nothing ahead).
int TCustomWSocket::ReceiveFromStream(char* buffer, int size, int flags) {
  if (!socket_) book_.ForgetBytesAhead();  // of a connection that has ended
  if (book_.AheadEmpty()) {
    if (!ReceiveBookkeeping::TakesAhead(size, component_options_ & wsoNoReceiveLoop,
                                        flags & ~MSG_PEEK)) {
      const int count = SystemReceive(buffer, size, flags);
      if (count > 0 && !(flags & MSG_PEEK)) book_.StreamReceived(count, size);
      return count;
    }
    const int count = SystemReceive(book_.AheadArea(), static_cast<int>(kReceiveAhead), 0);
    if (count <= 0) return count;
    book_.TookAhead(count);
  }
  const int count = book_.GiveAhead(buffer, size, flags & MSG_PEEK);
  AnnounceBytesAhead();
  return count;
}

int TCustomWSocket::SystemReceive(char* buffer, int size, int flags) {
  const int count = ws::recv(socket_.get(), buffer, size, flags);
  book_.SystemReceived(count, flags & MSG_PEEK);
  return count;
}

void TCustomWSocket::AnnounceBytesAhead() {
  if (book_.ShouldAnnounceAhead(socket_.valid(), paused_)) PostReadRecheck();
}

void TCustomWSocket::ForgetReceiveState() { book_.NewConnection(); }

// How many bytes wait: the system's count, unless the bookkeeping knows without asking (see
// ReceiveBookkeeping::WaitingWithoutAsking); asking again saves a call to the system per pass
// of a loop that reads a long backlog.
bool TCustomWSocket::BytesWaiting(u_long& waiting) {
  if (const auto known = book_.WaitingWithoutAsking(socket_.valid(), socket_type_ == SOCK_STREAM)) {
    waiting = *known;
    return true;
  }
  if (ws::ioctlsocket(socket_.get(), FIONREAD, &waiting) == SOCKET_ERROR) {
    book_.SystemCounted(std::nullopt);
    return false;
  }
  book_.SystemCounted(waiting);
  return true;
}

int TCustomWSocket::DoRecvFrom(char* buffer, int size, int flags, sockaddr_in* from,
                               int* from_len) {
  // A stream has no sender per receive (the system leaves `from` alone): what was taken
  // ahead comes first.
  if (BytesAhead() > 0) return DoRecv(buffer, size, flags);
  const int count =
      ws::recvfrom(socket_.get(), buffer, size, flags, reinterpret_cast<sockaddr*>(from), from_len);
  if (count > 0 && !(flags & MSG_PEEK)) book_.Consumed(count);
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
