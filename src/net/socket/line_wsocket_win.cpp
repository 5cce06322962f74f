#include "net/socket/line_wsocket_win.h"

#include <winsock2.h>

#include "net/socket/winsock_library_win.h"

void TCustomLineWSocket::SetLineMode(bool value) {
  if (value == line_mode_) return;
  line_mode_ = value;
  if (value) {
    buffer_.Rescan();
  } else {
    buffer_.EndLine();
  }
  if (!buffer_.Empty()) PostMessageA(Handle(), WM_TRIGGER_DATA_AVAILABLE, 0, 0);
}

void TCustomLineWSocket::SetLineEnd(const std::string& value) {
  line_end_ = value;
  buffer_.Rescan();
}

int32_t TCustomLineWSocket::SendLine(const std::string& text) {
  if (text.empty()) return 0;
  // One Send, so that a socket that cannot send keeps nothing queued for a later connection.
  const std::string line = text + line_end_;
  return Send(line.data(), static_cast<int32_t>(line.size()));
}

void TCustomLineWSocket::NotifyLineLimitExceeded(int32_t count, bool& clear_data) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(this, count, clear_data);
}

bool TCustomLineWSocket::DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_TRIGGER_DATA_AVAILABLE) {
    return TCustomSocksWSocket::DispatchWindowMessage(msg, wparam, lparam);
  }
  try {
    RedeliverHeld();
  } catch (const std::exception& error) {
    HandleBackgroundException(error);
  }
  return true;
}

void TCustomLineWSocket::RedeliverHeld() {
  int passes = 0;
  while (!buffer_.Empty()) {
    const std::uint64_t consumed = buffer_.Consumed();
    line_found_ = false;
    NotifyDataAvailable(0);
    ++passes;
    // A handler that leaves the bytes where they are (or no handler) would keep this loop
    // going for ever; whatever it left is offered again with the next data.
    if (buffer_.Consumed() == consumed) break;
    if (line_mode_ && passes > 3 && !line_found_) break;
  }
}

bool TCustomLineWSocket::NotifyDataAvailable(uint16_t error) {
  if (!LineDelivery() || SocksNegotiating()) {
    return TCustomSocksWSocket::NotifyDataAvailable(error);
  }
  // After a close the held bytes may still be offered; there is no network to ask then.
  if (HSocket() != kInvalidSocket) {
    int32_t waiting = TCustomSocksWSocket::GetRcvdCount();
    if (waiting < 0) return true;
    if (waiting == 0) waiting = 255;
    char* room = buffer_.Reserve(static_cast<std::size_t>(waiting));
    const int count = TCustomSocksWSocket::DoRecv(room, waiting, 0);
    buffer_.Commit(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count < 0) {
      // Would-block only says that FIONREAD's answer went stale; anything else ends the loop.
      const int code = ws::WSAGetLastError();
      if (code != WSAEWOULDBLOCK) SetLastError(code);
    }
    if (count > 0) EditLine(count);
  }
  if (buffer_.Empty()) return true;
  DeliverLines();
  return true;
}

void TCustomLineWSocket::EditLine(int32_t count) {
  const std::size_t held = buffer_.Count() - static_cast<std::size_t>(count);
  if (line_edit_) {
    const std::string echo = buffer_.Edit(held, line_end_);
    if (line_echo_) Echo(echo);
  } else if (line_echo_) {
    Echo(buffer_.Text().substr(held));
  }
}

void TCustomLineWSocket::Echo(const std::string& bytes) {
  if (!bytes.empty() && (State() == wsConnected || State() == wsSocksConnected)) {
    Send(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

void TCustomLineWSocket::DeliverLines() {
  while (LineDelivery() && buffer_.FindLine(line_end_)) {
    line_found_ = true;
    if (!DeliverPendingLine()) return;
    if (!line_mode_) return DeliverPlain();
  }
  CheckLineLimit();
}

bool TCustomLineWSocket::DeliverPendingLine() {
  while (line_mode_ && buffer_.LinePending()) {
    const std::uint64_t consumed = buffer_.Consumed();
    if (!TCustomSocksWSocket::NotifyDataAvailable(0)) {
      // Nobody takes lines: drop it, as the socket drops data nobody reads.
      buffer_.DropLine();
      return true;
    }
    if (buffer_.Consumed() == consumed && line_mode_ && buffer_.LinePending()) return false;
  }
  return true;
}

void TCustomLineWSocket::DeliverPlain() {
  while (!line_mode_ && !buffer_.Empty()) {
    const std::uint64_t consumed = buffer_.Consumed();
    if (!TCustomSocksWSocket::NotifyDataAvailable(0)) return;
    if (buffer_.Consumed() == consumed) return;
  }
}

void TCustomLineWSocket::CheckLineLimit() {
  if (!LineDelivery() || buffer_.LinePending() || line_limit_ <= 0) return;
  if (buffer_.Count() <= static_cast<std::size_t>(line_limit_)) return;
  bool clear_data = true;
  NotifyLineLimitExceeded(static_cast<int32_t>(buffer_.Count()), clear_data);
  if (clear_data) buffer_.Clear();
}

void TCustomLineWSocket::NotifySessionClosed(uint16_t error) {
  // Lines still held go first; what came after the last terminator is the connection's
  // last line.
  if (LineDelivery() && !buffer_.Empty()) DeliverLines();
  if (LineDelivery() && !buffer_.Empty()) {
    buffer_.EndLine();
    buffer_.TakeAllAsLine();
    DeliverPendingLine();
  }
  buffer_.Clear();
  TCustomSocksWSocket::NotifySessionClosed(error);
}

int32_t TCustomLineWSocket::GetRcvdCount() {
  if (LineDelivery()) return static_cast<int32_t>(buffer_.LineLength());
  if (!buffer_.Empty()) return static_cast<int32_t>(buffer_.Count());
  return TCustomSocksWSocket::GetRcvdCount();
}

int TCustomLineWSocket::DoRecv(char* buffer, int size, int flags) {
  if (size > 0 && !buffer_.Empty()) {
    if (!LineDelivery()) return static_cast<int>(buffer_.ReadAny(buffer, size));
    if (buffer_.LinePending()) return static_cast<int>(buffer_.ReadLine(buffer, size));
    // Part of a line is held: bytes from the network now would overtake it.
    ws::WSASetLastError(WSAEWOULDBLOCK);
    return -1;
  }
  return TCustomSocksWSocket::DoRecv(buffer, size, flags);
}
