// TCustomWSocket: life cycle, properties, the hidden window and error reporting.
#include "net/socket/custom_wsocket_win.h"

#include <winsock2.h>

#include <mutex>

#include "base/win/message_loop_win.h"
#include "base/win/window_object_win.h"
#include "net/socket/winsock_library_win.h"

namespace {

// One window class serves the hidden window of every socket in the process. It is registered by
// the first CreateHiddenWindow and unregistered when the last live socket is destroyed.
constexpr char kWindowClassName[] = "XSocketWindowClass";

// Guards the look-up-then-register in CreateHiddenWindow and the unregister in the destructor.
// Without it, two threads could both register, or one could unregister while another registers.
std::mutex& WindowClassLock() {
  static std::mutex lock;
  return lock;
}

// The executable's own module handle (a null name), used as the owner instance of the window
// class.
HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

}  // namespace

// Reads the 16 raw bytes of sin_ as a sockaddr_in; AddressRecord is 4-aligned and sized for it, so
// the header needs no Windows Sockets header.
sockaddr_in& TCustomWSocket::Sin() { return *reinterpret_cast<sockaddr_in*>(sin_.bytes); }

TCustomWSocket::TCustomWSocket() {
  dns_lookup_buffer_ = std::make_unique<char[]>(MAXGETHOSTSTRUCT + 1);
  // The socket is counted as live before the window is made. If CreateHiddenWindow throws, the
  // count is taken back before rethrowing, because the destructor never runs for an object whose
  // constructor threw.
  ws::AddLiveSocket();
  try {
    CreateHiddenWindow();
  } catch (...) {
    ws::RemoveLiveSocket();
    throw;
  }
  TCustomWSocket::ResetToDefaults();
}

TCustomWSocket::~TCustomWSocket() {
  // Set first, so that state changes made by the close below call no OnChangeState handler.
  destroying_ = true;
  try {
    // Every step of teardown swallows its exceptions, because a destructor must not throw.
    CancelLookup();
  } catch (...) {
  }
  if (state_ != wsClosed) {
    try {
      TCustomWSocket::DoClose(true, 0);
    } catch (...) {
    }
  }
  // A close that failed or a handle opened in wsClosed: release it without a word.
  socket_.reset();
  ws::RemoveLiveSocket();
  send_queue_.clear();
  TCustomWSocket::DestroyHiddenWindow();
  // The hidden window was destroyed on the line before. Once no live socket remains, nothing needs
  // the class any more.
  if (ws::LiveSocketCount() < 1) {
    std::lock_guard<std::mutex> guard(WindowClassLock());
    UnregisterClassA(kWindowClassName, ProgramInstance());
  }
}

// --- Hidden window ---------------------------------------------------------------------------

void TCustomWSocket::CreateHiddenWindow() {
  {
    std::lock_guard<std::mutex> guard(WindowClassLock());
    WNDCLASSA existing{};
    // The class is registered only when the process has not registered it yet. The lock makes the
    // check and the registration one step.
    if (!GetClassInfoA(ProgramInstance(), kWindowClassName, &existing)) {
      WNDCLASSA window_class{};
      // Messages go to WindowMessage. An exception thrown while handling one goes to
      // WindowMessageFailed instead of reaching the system.
      window_class.lpfnWndProc = &ObjectWindowProc<TCustomWSocket, &TCustomWSocket::WindowMessage,
                                                   &TCustomWSocket::WindowMessageFailed>;
      window_class.hInstance = ProgramInstance();
      window_class.lpszClassName = kWindowClassName;
      RegisterClassA(&window_class);
    }
  }
  // A zero-sized tool popup that is never shown. Its creation parameter is this object.
  window_.reset(CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClassName, "", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, ProgramInstance(), this));
  if (!window_) throw ESocketException("Cannot create a hidden window for TWSocket");
  // The thread that created the window, which is the thread its messages are delivered on.
  thread_id_ = GetCurrentThreadId();
}

void TCustomWSocket::DestroyHiddenWindow() {
  // The object is detached before the window is destroyed.
  if (window_) DetachWindowObject(window_.get());
  window_.reset();
}

LRESULT TCustomWSocket::WindowMessage(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (DispatchWindowMessage(msg, wparam, lparam)) return 0;
  return DefWindowProcA(window, msg, wparam, lparam);
}

// No exception may travel back into the system's dispatcher.
void TCustomWSocket::WindowMessageFailed() {
  try {
    // Rethrows the exception in flight so that the catch clauses can sort it. This only works
    // while a handler is active; called from anywhere else, the program terminates.
    throw;
  } catch (const std::exception& error) {
    HandleBackgroundException(error);
  } catch (...) {
    HandleBackgroundException(ESocketException("Unknown exception in an event handler"));
  }
}

bool TCustomWSocket::DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_ASYNCSELECT:
      HandleSelectMessage(wparam, lparam);
      return true;
    case WM_ASYNCGETHOSTBYNAME:
      HandleHostByNameDone(wparam, lparam);
      return true;
    case WM_ASYNCGETHOSTBYADDR:
      HandleHostByAddrDone(wparam, lparam);
      return true;
    case WM_CLOSE_DELAYED:
      Close();
      return true;
    case WM_WSOCKET_RELEASE:
      // After this the object no longer exists, so nothing may touch a member before returning.
      delete this;
      return true;
    case WM_READ_RECHECK:
      HandleReadRecheck(wparam, lparam);
      return true;
    default:
      return false;
  }
}

void TCustomWSocket::PumpMessages() {
  // Notices that the current OnDataSent round still owes are posted before pumping, so they queue
  // behind the waiting messages.
  if (data_sent_round_) data_sent_round_->PostOwed();
  TMessageLoop* loop = multi_threaded_ ? nullptr : TMessageLoop::Current();
  // A false result on the path without a loop (MultiThreaded, or a thread without a loop) is the
  // quit message that Terminated reports.
  if (!PumpWaitingMessages(loop) && !loop) terminated_ = true;
}

bool TCustomWSocket::QuitRequested() const {
  if (terminated_) return true;
  const TMessageLoop* loop = multi_threaded_ ? nullptr : TMessageLoop::Current();
  return loop && loop->Terminated();
}

// --- Properties ------------------------------------------------------------------------------

void TCustomWSocket::SetAddr(const std::string& value) {
  const std::string text = TrimBlanks(value);
  // The change is refused only when it would really change something. For example, while connected
  // to "host", setting " host " trims to the same text while assigned, so it is allowed and does
  // nothing.
  if (state_ != wsClosed && (text != addr_ || !addr_assigned_)) {
    RaiseSocketException("Cannot change Addr if not closed");
    // RaiseSocketException returns instead of throwing when OnError is assigned, so the explicit
    // return keeps the old value.
    return;
  }
  addr_ = text;
  addr_assigned_ = !text.empty();
  // A new text must be resolved again by the next Connect.
  addr_resolved_ = false;
}

void TCustomWSocket::SetPort(const std::string& value) {
  const std::string text = TrimBlanks(value);
  if (state_ != wsClosed && (text != port_ || !port_assigned_)) {
    RaiseSocketException("Cannot change Port if not closed");
    return;
  }
  port_ = text;
  port_assigned_ = !text.empty();
  port_resolved_ = false;
}

void TCustomWSocket::SetProto(const std::string& value) {
  const std::string text = TrimBlanks(value);
  if (state_ != wsClosed && (text != proto_ || !proto_assigned_)) {
    RaiseSocketException("Cannot change Proto if not closed");
    return;
  }
  proto_ = text;
  proto_assigned_ = !text.empty();
  proto_resolved_ = false;
}

void TCustomWSocket::SetLocalAddr(const std::string& value) {
  if (state_ != wsClosed) {
    RaiseSocketException("Cannot change LocalAddr if not closed");
    return;
  }
  // An empty text means every local interface.
  local_addr_ = value.empty() ? "0.0.0.0" : value;
}

void TCustomWSocket::SetLocalPort(const std::string& value) {
  if (state_ != wsClosed) {
    RaiseSocketException("Cannot change LocalPort if not closed");
    return;
  }
  local_port_ = value;
  local_port_resolved_ = false;
}

uint8_t TCustomWSocket::ReqVerLow() const { return ws::RequestedVersionLow(); }
uint8_t TCustomWSocket::ReqVerHigh() const { return ws::RequestedVersionHigh(); }

void TCustomWSocket::SetReqVerLow(uint8_t value) {
  if (!ws::SetRequestedVersion(value, ws::RequestedVersionHigh())) {
    // The error code is set so that SocketError's message carries a code.
    ws::WSASetLastError(WSAEINVAL);
    SocketError("SetReqVerLow: WinSock version can't be changed now");
  }
}

void TCustomWSocket::SetReqVerHigh(uint8_t value) {
  if (!ws::SetRequestedVersion(ws::RequestedVersionLow(), value)) {
    ws::WSASetLastError(WSAEINVAL);
    SocketError("SetReqVerHigh: WinSock version can't be changed now");
  }
}

TSocketSendFlags TCustomWSocket::SendFlags() const {
  // SetSendFlags only ever stores 0 or 1, so any other value means memory was changed by other
  // means.
  if (send_flags_ > 1) throw ESocketException("Invalid internal SendFlags");
  return static_cast<TSocketSendFlags>(send_flags_);
}

void TCustomWSocket::SetSendFlags(int value) {
  if (value != wsSendNormal && value != wsSendUrgent) {
    RaiseSocketException("Invalid SendFlags");
    return;
  }
  send_flags_ = static_cast<uint8_t>(value);
}

// --- State and errors ------------------------------------------------------------------------

void TCustomWSocket::ChangeState(TSocketState new_state) {
  const TSocketState old_state = state_;
  state_ = new_state;
  // A socket being destroyed calls nobody: its owner, whose handlers these are, is usually
  // going away as well.
  if (old_state != new_state && !destroying_) NotifyChangeState(old_state, new_state);
}

int TCustomWSocket::ErrorFromSystem() { return ws::WSAGetLastError(); }

void TCustomWSocket::SocketError(const std::string& function) {
  const int code = ErrorFromSystem();
  const std::string message = SocketErrorMessage(code, function);
  // 10054 (reset) and 10057 (not connected) mean the connection is gone. The handle is dropped,
  // OnSessionClosed runs at most once because of close_invoked_, and the state becomes wsClosed,
  // all before the report.
  if (code == WSAECONNRESET || code == WSAENOTCONN) {
    socket_.reset();
    if (state_ != wsClosed && !close_invoked_) {
      close_invoked_ = true;
      NotifySessionClosed(static_cast<uint16_t>(code));
    }
    ChangeState(wsClosed);
  }
  // Stored before the report, which may throw.
  last_error_ = code;
  RaiseSocketException(message);
}

void TCustomWSocket::RaiseSocketException(const std::string& message) {
  // An assigned OnError takes the place of the exception, so every caller must return on its own
  // after this call.
  if (OnError) {
    NotifyError();
    return;
  }
  throw ESocketException(message);
}

void TCustomWSocket::HandleBackgroundException(const std::exception& E) {
  // The handler may clear CanClose to keep the socket open. Exceptions from the handler and from
  // Abort are both swallowed, because this runs inside message dispatch.
  bool can_close = true;
  if (OnBgException) {
    try {
      OnBgException(this, E, can_close);
    } catch (...) {
    }
  }
  if (can_close) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// Returns the socket to an unconnected IPv4 TCP setup, with no address or port assigned and
// nothing read.
void TCustomWSocket::ResetToDefaults() {
  sin_ = AddressRecord{};
  Sin().sin_family = AF_INET;
  addr_family_ = AF_INET;
  addr_assigned_ = addr_resolved_ = false;
  port_assigned_ = port_resolved_ = false;
  proto_ = "tcp";
  proto_assigned_ = true;
  proto_resolved_ = true;
  protocol_ = IPPROTO_TCP;
  socket_type_ = SOCK_STREAM;
  local_port_ = "0";
  local_port_resolved_ = false;
  local_addr_ = "0.0.0.0";
  linger_on_off_ = wsLingerOn;
  linger_timeout_ = 0;
  socket_.release();
  // Moves the bookkeeping to a new connection serial, so a loop or recheck belonging to the old
  // handle stops.
  ForgetReceiveState();
  event_mask_ = 0;
  state_ = wsClosed;
  all_sent_ = true;
  paused_ = false;
  read_count_ = 0;
  close_invoked_ = false;
  flush_timeout_ = 60;
}

// --- Notifications ---------------------------------------------------------------------------

bool TCustomWSocket::NotifyDataAvailable(uint16_t error) {
  // The result tells ReceivePasses whether a handler ran. When none did, that loop reads the bytes
  // into a scratch buffer so that they do not keep raising read events.
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, error);
  return true;
}

void TCustomWSocket::NotifySessionAvailable(uint16_t error) {
  if (OnSessionAvailable) OnSessionAvailable(this, error);
}

// By default the connection counts as made at once.
void TCustomWSocket::NotifyConnectedStage(uint16_t error) { NotifySessionConnected(error); }

void TCustomWSocket::NotifySessionConnected(uint16_t error) {
  if (OnSessionConnected) OnSessionConnected(this, error);
}

void TCustomWSocket::NotifySessionClosed(uint16_t error) {
  if (OnSessionClosed) OnSessionClosed(this, error);
}

void TCustomWSocket::NotifyDataSent(uint16_t error) {
  if (OnDataSent) OnDataSent(this, error);
}

void TCustomWSocket::NotifyChangeState(TSocketState old_state, TSocketState new_state) {
  if (OnChangeState) OnChangeState(this, old_state, new_state);
}

void TCustomWSocket::NotifyDnsLookupDone(uint16_t error) {
  if (OnDnsLookupDone) OnDnsLookupDone(this, error);
}

void TCustomWSocket::NotifyError() {
  if (OnError) OnError(this);
}
