// TCustomWSocket: an event-driven TCP/UDP socket over Windows Sockets 1.1.
//
// Nothing here blocks the caller. Each socket owns a hidden window; the system reports
// readiness (connected, readable, writable, closed, connection waiting) and the end of name
// lookups as messages to it, and the socket turns them into events on the thread that created
// it. Outgoing bytes wait in a queue of chunks (1460 bytes for datagrams, 64 KiB for a stream)
// until the network takes them.
//
// Failures of system calls are reported as "Error <code> in function <call>\r\n<text>"; a
// report raises ESocketException, or calls OnError instead when it is assigned, and ends the
// operation. An exception escaping an event handler run from the message loop goes to
// HandleBackgroundException (OnBgException; by default the socket is then aborted), never into
// the system's dispatcher.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tobject.h"
#include "base/win/scoped_handle_win.h"
#include "net/socket/receive_bookkeeping.h"
#include "net/socket/scoped_socket_win.h"
#include "net/socket/send_chunk.h"
#include "net/socket/socket_error_text.h"
#include "net/socket/socket_exception.h"
#include "net/socket/socket_text.h"

struct sockaddr_in;

enum TSocketState : uint8_t {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsSocksConnected,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed
};
enum TSocketSendFlags : uint8_t { wsSendNormal, wsSendUrgent };
enum TSocketLingerOnOff : uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum TWSocketOption : uint8_t { wsoNoReceiveLoop = 1, wsoTcpNoDelay = 2, wsoSIO_RCVALL = 4 };
using TWSocketOptions = uint8_t;  // a set of TWSocketOption bits

// The system's socket handle; kInvalidSocket (all bits set) means none.
using TSocket = uintptr_t;
constexpr TSocket kInvalidSocket = ~TSocket{0};

using TDataAvailable = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TDataSent = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TSendData = std::function<void(TObject* Sender, int32_t BytesSent)>;
using TSessionClosed = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TSessionAvailable = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TSessionConnected = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TDnsLookupDone = std::function<void(TObject* Sender, uint16_t ErrCode)>;
using TChangeState =
    std::function<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TBgExceptionEvent =
    std::function<void(TObject* Sender, const std::exception& E, bool& CanClose)>;

// Hidden-window messages of the socket, counted from WM_USER.
constexpr UINT WM_ASYNCSELECT = WM_USER + 1;              // 1025: readiness; also posted by Send
constexpr UINT WM_ASYNCGETHOSTBYNAME = WM_USER + 2;       // 1026: name-to-address lookup done
constexpr UINT WM_ASYNCGETHOSTBYADDR = WM_USER + 3;       // 1027: address-to-name lookup done
constexpr UINT WM_CLOSE_DELAYED = WM_USER + 4;            // 1028: CloseLater
constexpr UINT WM_WSOCKET_RELEASE = WM_USER + 5;          // 1029: ReleaseLater
constexpr UINT WM_READ_RECHECK = WM_USER + 7;             // 1031: after read events passed over
constexpr UINT WM_TRIGGER_DATA_AVAILABLE = WM_USER + 20;  // 1044: line layer re-delivery

constexpr int kSendChunkSize = 1460;  // a datagram socket's chunk
// The most bytes handed to the system in one send, and a stream socket's chunk.
constexpr std::size_t kSendGatherSize = 64 * 1024;
// The most a stream socket takes from the system for a smaller receive (ReceiveFromStream).
constexpr std::size_t kReceiveAhead = ReceiveBookkeeping::kReceiveAhead;

class TCustomWSocket : public TObject {
 public:
  TCustomWSocket();
  ~TCustomWSocket() override;

  // --- Properties -------------------------------------------------------------------------
  // Remote host (name or dotted IPv4) for Connect, local interface for Listen. Trimmed; an
  // empty text marks it not assigned. Changing it outside wsClosed is refused.
  const std::string& Addr() const { return addr_; }
  void SetAddr(const std::string& value);
  // Remote port (number or service name) for Connect, local port for Listen.
  const std::string& Port() const { return port_; }
  virtual void SetPort(const std::string& value);
  // "tcp", "udp", "raw", a number or a name of the protocol database; Listen also takes
  // "raw_" followed by a protocol.
  const std::string& Proto() const { return proto_; }
  virtual void SetProto(const std::string& value);
  const std::string& LocalAddr() const { return local_addr_; }
  void SetLocalAddr(const std::string& value);
  // After a bind, the port actually bound.
  const std::string& LocalPort() const { return local_port_; }
  void SetLocalPort(const std::string& value);
  std::string PeerAddr() { return GetPeerAddr(); }
  std::string PeerPort() { return GetPeerPort(); }
  const std::string& DnsResult() const { return dns_result_; }
  const std::vector<std::string>& DnsResultList() const { return dns_result_list_; }
  TSocketState State() const { return state_; }
  int32_t ReadCount() const { return read_count_; }
  int32_t RcvdCount() { return GetRcvdCount(); }
  int32_t LastError() const { return last_error_; }
  bool MultiThreaded() const { return multi_threaded_; }
  void SetMultiThreaded(bool value) { multi_threaded_ = value; }
  bool MultiCast() const { return multi_cast_; }
  void SetMultiCast(bool value) { multi_cast_ = value; }
  const std::string& MultiCastAddrStr() const { return multi_cast_addr_str_; }
  void SetMultiCastAddrStr(const std::string& value) { multi_cast_addr_str_ = value; }
  int32_t MultiCastIpTTL() const { return multi_cast_ip_ttl_; }
  void SetMultiCastIpTTL(int32_t value) { multi_cast_ip_ttl_ = value; }
  bool ReuseAddr() const { return reuse_addr_; }
  void SetReuseAddr(bool value) { reuse_addr_ = value; }
  TWSocketOptions ComponentOptions() const { return component_options_; }
  void SetComponentOptions(TWSocketOptions value) { component_options_ = value; }
  int32_t ListenBacklog() const { return listen_backlog_; }
  void SetListenBacklog(int32_t value) { listen_backlog_ = value; }
  // The Windows Sockets version asked for at start-up; process-wide, fixed once loaded.
  uint8_t ReqVerLow() const;
  void SetReqVerLow(uint8_t value);
  uint8_t ReqVerHigh() const;
  void SetReqVerHigh(uint8_t value);
  int32_t FlushTimeout() const { return flush_timeout_; }
  void SetFlushTimeout(int32_t value) { flush_timeout_ = value; }
  TSocketSendFlags SendFlags() const;
  void SetSendFlags(int value);
  TSocketLingerOnOff LingerOnOff() const { return linger_on_off_; }
  void SetLingerOnOff(TSocketLingerOnOff value) { linger_on_off_ = value; }
  int32_t LingerTimeout() const { return linger_timeout_; }
  void SetLingerTimeout(int32_t value) { linger_timeout_ = value; }
  TSocket HSocket() const { return socket_.get(); }
  HWND Handle() const { return window_.get(); }
  // The socket's own pump met a quit message (see PumpMessages).
  bool Terminated() const { return terminated_; }
  // The thread was asked to quit: the socket's own pump met the quit message, or the
  // thread's message loop, through which the socket pumps, has ended. Waits give up then.
  bool QuitRequested() const;

  // --- Events (an empty one is skipped) ----------------------------------------------------
  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSendData OnSendData;
  TSessionClosed OnSessionClosed;
  TSessionAvailable OnSessionAvailable;
  TSessionConnected OnSessionConnected;
  TChangeState OnChangeState;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

  // --- Operations --------------------------------------------------------------------------
  // Opens the socket and starts connecting to Addr:Port (TCP: completion is OnSessionConnected)
  // or prepares a UDP socket aimed there. Addr and Port must have been set since the last close.
  virtual void Connect();
  // Graceful close: send side shut down, handle closed, OnSessionClosed(0).
  virtual void Close();
  // Close from the message loop, so that the current event handler returns first.
  virtual void CloseLater();
  // Destroys the socket from the message loop. Only for a socket made with new that nothing
  // else owns.
  virtual void ReleaseLater();
  // Discards queued data and closes without the send-side shutdown (linger off on TCP).
  virtual void Abort();
  // Sends and pumps messages until the queue is empty or the handle is gone.
  virtual void Flush();
  // Pumps messages and delivers data until the connection ends.
  virtual void WaitUntilClosed();
  virtual void Listen();
  // One waiting connection of a listening socket, or kInvalidSocket. The caller owns it (hand
  // it to another socket's Dup).
  virtual TSocket Accept();
  // Adopts a connected handle; the state becomes wsConnected without OnSessionConnected.
  virtual void Dup(TSocket handle);
  // The system's shutdown (0 receive, 1 send, 2 both), if there is a handle; never reports.
  virtual void Shutdown(int how);
  // Queues `len` bytes and tries to send: the count queued (0 for len <= 0), or -1 when the
  // state allows no sending (reported as "Send", 10057). OnDataSent follows from the message
  // loop, never from inside the call.
  virtual int32_t Send(const void* data, int32_t len);
  virtual int32_t SendText(const std::string& text);
  // One datagram straight to `to`, not queued; the system's result.
  virtual int32_t SendTo(const sockaddr_in& to, int to_len, const void* data, int32_t len);
  // Appends bytes to the queue without sending; Send(nullptr, 0) starts transmission.
  void QueueSendData(const void* data, int32_t len);
  // Up to `size` bytes: the count, or -1 with LastError set. Counted in ReadCount.
  virtual int32_t Receive(void* buffer, int32_t size);
  // What RcvdCount says is waiting (255 bytes when it says 0); empty when nothing was read.
  virtual std::string ReceiveText();
  virtual int32_t ReceiveFrom(void* buffer, int32_t size, sockaddr_in& from, int& from_len);
  // Name to address: OnDnsLookupDone follows (at once, inside the call, for a dotted address).
  virtual void DnsLookup(const std::string& host);
  // Dotted address to name.
  virtual void ReverseDnsLookup(const std::string& addr);
  virtual void CancelLookup();
  virtual std::string GetPeerAddr();
  virtual std::string GetPeerPort();
  virtual int GetPeerSockAddr(sockaddr_in& addr, int& len);
  virtual int GetSockAddr(sockaddr_in& addr, int& len);
  virtual std::string GetBoundPort();
  virtual std::string GetBoundAddr();
  // Stops notifications until Resume; notifications that still arrive are ignored.
  virtual void Pause();
  virtual void Resume();
  // Processes the waiting window messages once: through the thread's message loop, or, with
  // MultiThreaded (or on a thread without a loop), without one, noting a quit message in
  // Terminated.
  virtual void PumpMessages();

 protected:
  // Dispatches a message of the hidden window; returns false for the system's default handling.
  virtual bool DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  virtual void CreateHiddenWindow();
  virtual void DestroyHiddenWindow();
  virtual void TryToSend();
  virtual void ResetToDefaults();
  virtual void DoClose(bool shut, uint16_t error);
  virtual void DoAbort(uint16_t error);
  virtual int32_t GetRcvdCount();
  virtual void BindLocal();
  virtual int RawSend(const char* data, int len);
  virtual void RaiseSocketException(const std::string& message);
  virtual void HandleBackgroundException(const std::exception& E);
  // Each raises the event of its name when assigned; NotifyDataAvailable says whether it was.
  virtual bool NotifyDataAvailable(uint16_t error);
  virtual void NotifySessionAvailable(uint16_t error);
  // The hook where a connection counts as made; the SOCKS layer negotiates here first.
  virtual void NotifyConnectedStage(uint16_t error);
  virtual void NotifySessionConnected(uint16_t error);
  virtual void NotifySessionClosed(uint16_t error);
  virtual void NotifyDataSent(uint16_t error);
  virtual void NotifyChangeState(TSocketState old_state, TSocketState new_state);
  virtual void NotifyDnsLookupDone(uint16_t error);
  virtual void NotifyError();
  virtual int DoRecv(char* buffer, int size, int flags);
  virtual int DoRecvFrom(char* buffer, int size, int flags, sockaddr_in* from, int* from_len);
  // Whether a layer above the network holds received bytes that a handler has yet to read.
  virtual bool HoldsReceivedData() { return BytesAhead() > 0; }
  virtual void HandleConnectEvent(uint16_t error);
  virtual void HandleReadEvent(uint16_t error);
  virtual void HandleWriteEvent(uint16_t error);
  virtual void HandleAcceptEvent(uint16_t error);
  virtual void HandleCloseEvent(uint16_t error);

  // A failed system call named `function`: builds the message from the system's last error,
  // closes at once on 10054/10057, stores LastError and reports.
  void SocketError(const std::string& function);
  void ChangeState(TSocketState new_state);
  void SetLastError(int32_t value) { last_error_ = value; }
  bool Destroying() const { return destroying_; }
  void DeleteBufferedData();
  bool AllSent() const { return all_sent_; }

  // The remote (or, for Listen, local) IPv4 address record, kept as raw bytes so that this
  // header needs no Windows Sockets header.
  struct AddressRecord {
    alignas(4) unsigned char bytes[16] = {};
  };
  sockaddr_in& Sin();
  bool addr_resolved_ = false;
  bool port_resolved_ = false;
  bool addr_assigned_ = false;
  bool port_assigned_ = false;
  int port_number_ = 0;  // remote port, host order

 private:
  LRESULT WindowMessage(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
  void WindowMessageFailed();
  // True when it ended because nothing was waiting any more. With `to_the_end` (at the peer's
  // close) it goes on while bytes wait, however much each pass read.
  bool ReceiveLoop(uint16_t error, TWSocketOptions options, bool to_the_end = false);
  bool ReceivePasses(uint16_t error, TWSocketOptions options, bool to_the_end);
  // Posts WM_READ_RECHECK behind the read events a long loop left in the queue.
  void AwaitReadEventsLeftBehind();
  void HandleReadRecheck(WPARAM wparam, LPARAM lparam);
  // A read event whose bytes the receive loop has read already.
  bool ReadEventIsStale();
  // FIONREAD, unless bytes it counted before are still unread; false when the system failed.
  bool BytesWaiting(unsigned long& waiting);
  // A receive on a stream: from the bytes taken ahead, or from the system.
  int ReceiveFromStream(char* buffer, int size, int flags);
  int SystemReceive(char* buffer, int size, int flags);
  // The bytes taken ahead from the system and not yet received.
  uint32_t BytesAhead() const { return book_.BytesAhead(socket_.valid()); }
  // Posts WM_READ_RECHECK for bytes held ahead that a receive left and no loop will read.
  void AnnounceBytesAhead();
  // What the socket knew of a handle, forgotten when it gets another (or none); the serial
  // moves on.
  void ForgetReceiveState();
  bool PostReadRecheck();
  void HandleSelectMessage(WPARAM wparam, LPARAM lparam);
  // Posts the write event that brings OnDataSent after a Send the system took whole.
  void PostDataSent(uint32_t connection);
  // One call of OnDataSent from HandleWriteEvent. Each Send inside it that is taken whole owes
  // a notice; the caller takes them and calls again, and those it does not take are posted.
  class DataSentRound {
   public:
    explicit DataSentRound(TCustomWSocket& socket);
    ~DataSentRound();
    DataSentRound(const DataSentRound&) = delete;
    DataSentRound& operator=(const DataSentRound&) = delete;
    void Owe();
    int Take();
    void PostOwed();

   private:
    TCustomWSocket& socket_;
    DataSentRound* outer_;
    uint32_t connection_;
    int owed_ = 0;
  };
  void HandleHostByNameDone(WPARAM wparam, LPARAM lparam);
  void HandleHostByAddrDone(WPARAM wparam, LPARAM lparam);
  // The unsent bytes at the queue's head, several chunks gathered for a stream socket.
  int PeekQueued(const char*& data);
  // Marks `count` bytes from the queue's head as sent.
  void RemoveQueued(int count);
  void ApplyLinger();
  void SetBooleanOption(int level, int option, const char* function);
  // The steps of Connect and Listen; each false-returning one has reported its failure.
  void ResolveForConnect();
  // The remote port and address from their texts (names are looked up, blocking).
  void ResolvePort();
  void ResolveAddress();
  bool ReadyToConnect();
  bool CreateSocket(const char* function);
  bool OptionStepFailed() const;
  bool ConfigureDatagramToSend();
  bool ConfigureStreamToConnect();
  void StartConnecting();
  bool ReadyToListen();
  bool BindToListen();
  bool ConfigureDatagramToReceive();
  bool SelectEvents(long mask, const char* function);
  int ErrorFromSystem();

  std::string addr_;
  std::string port_;
  std::string proto_ = "tcp";
  std::string local_addr_ = "0.0.0.0";
  std::string local_port_ = "0";
  std::string dns_result_;
  std::vector<std::string> dns_result_list_;
  TSocketState state_ = wsClosed;
  int32_t read_count_ = 0;
  int32_t last_error_ = 0;
  bool multi_threaded_ = false;
  bool multi_cast_ = false;
  std::string multi_cast_addr_str_;
  int32_t multi_cast_ip_ttl_ = 1;
  bool reuse_addr_ = false;
  TWSocketOptions component_options_ = 0;
  int32_t listen_backlog_ = 5;
  int32_t flush_timeout_ = 60;
  uint8_t send_flags_ = 0;
  TSocketLingerOnOff linger_on_off_ = wsLingerOn;
  int32_t linger_timeout_ = 0;

  ScopedSocket socket_;
  AddressRecord sin_;
  int addr_family_ = 2;
  int socket_type_ = 1;
  int protocol_ = 6;
  bool proto_assigned_ = true;
  bool proto_resolved_ = false;
  bool local_port_resolved_ = false;
  int local_port_number_ = 0;

  std::deque<std::unique_ptr<TBuffer>> send_queue_;
  int chunk_size_ = kSendChunkSize;
  std::string send_staging_;
  bool in_try_to_send_ = false;
  // The round whose OnDataSent runs, which a Send taken whole owes a notice; else null.
  DataSentRound* data_sent_round_ = nullptr;
  bool all_sent_ = true;
  bool paused_ = false;
  // The read bookkeeping: bytes counted and taken ahead, read events expected, the recheck,
  // the connection's serial.
  ReceiveBookkeeping book_;
  bool close_invoked_ = false;
  long event_mask_ = 0;
  bool terminated_ = false;
  bool destroying_ = false;

  HANDLE dns_lookup_handle_ = nullptr;
  std::unique_ptr<char[]> dns_lookup_buffer_;
  MSG early_lookup_message_{};
  bool early_lookup_pending_ = false;

  TSocket last_accepted_ = kInvalidSocket;
  ScopedWindow window_;
  DWORD thread_id_ = 0;
};

// Host text (name or dotted IPv4) to an IPv4 address in network order; blocking for names.
uint32_t WSocketResolveHost(const std::string& host);
// Port text (number or service name) to a port in host order.
int WSocketResolvePort(const std::string& port, const std::string& proto);
// Protocol text (number or name) to a protocol number.
int WSocketResolveProto(const std::string& proto);
// The local host's name; failure raises "Winsock.GetHostName failed".
std::string GetLocalHostName();
