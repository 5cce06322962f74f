// Windows Sockets 1.1, loaded by name on first use and unloaded when the last socket goes.
//
// Every function is reached through ws::<name>(...), which loads "wsock32.dll" (and starts it
// with the requested version) the first time anything is called, looks the function up once and
// keeps its address. Failures raise ESocketException with the texts the socket layer documents:
// "Unable to load wsock32.dll Error #<n>", "wsock32.dll: WSAStartup error #<n>",
// "Procedure <name> not found in wsock32.dll Error #<n>". WSAIoctl alone comes from
// "ws2_32.dll", loaded the same way on its first use.
#pragma once

#include <winsock2.h>

#include <memory>
#include <utility>

namespace ws {

enum class Fn {
  WSAStartup,
  WSACleanup,
  WSASetLastError,
  WSAGetLastError,
  WSACancelAsyncRequest,
  WSAAsyncGetHostByName,
  WSAAsyncGetHostByAddr,
  WSAAsyncSelect,
  getservbyname,
  getprotobyname,
  gethostbyname,
  gethostname,
  socket,
  shutdown,
  setsockopt,
  sendto,
  send,
  ntohs,
  listen,
  ioctlsocket,
  WSAIoctl,
  inet_ntoa,
  inet_addr,
  htons,
  getsockname,
  getpeername,
  connect,
  closesocket,
  bind,
  accept,
  recv,
  recvfrom,
  kCount
};

// The address of a function, loading the library first when needed; raises ESocketException.
void* Lookup(Fn fn);

// The count of live sockets, under the library lock. Removing the last one unloads the library.
void AddLiveSocket();
void RemoveLiveSocket();
int LiveSocketCount();
bool IsLoaded();

// Called once an asynchronous name lookup has started. The lookup's thread runs in ws2_32 until
// after its answer has been posted, by which time the last socket may have gone and unloaded
// the library: ws2_32 stays mapped for the process's life from the first lookup on.
void KeepMappedForLookupThreads();

// Takes the result area of a name lookup that was cancelled or abandoned. Wine's cancel does
// not stop a lookup already under way: its thread still writes the answer there later, so the
// area is never freed.
void KeepForUnfinishedLookup(std::unique_ptr<char[]> result_area);

// The version asked for at start-up (low byte major, high byte minor). Changing it is refused
// (false) while the library is loaded and the new value differs.
bool SetRequestedVersion(unsigned char low, unsigned char high);
unsigned char RequestedVersionLow();
unsigned char RequestedVersionHigh();

// Keeps the library from being unloaded by another thread while a call is under way.
class LiveCallGuard {
 public:
  LiveCallGuard() { AddLiveSocket(); }
  ~LiveCallGuard() { RemoveLiveSocket(); }
  LiveCallGuard(const LiveCallGuard&) = delete;
  LiveCallGuard& operator=(const LiveCallGuard&) = delete;
};

#define QUORVEL_WINSOCK_CALL(name)                                                             \
  template <typename... Args>                                                                  \
  inline auto name(Args&&... args) {                                                           \
    return reinterpret_cast<decltype(&::name)>(Lookup(Fn::name))(std::forward<Args>(args)...); \
  }
QUORVEL_WINSOCK_CALL(WSAStartup)
QUORVEL_WINSOCK_CALL(WSACleanup)
QUORVEL_WINSOCK_CALL(WSASetLastError)
QUORVEL_WINSOCK_CALL(WSAGetLastError)
QUORVEL_WINSOCK_CALL(WSACancelAsyncRequest)
QUORVEL_WINSOCK_CALL(WSAAsyncGetHostByName)
QUORVEL_WINSOCK_CALL(WSAAsyncGetHostByAddr)
QUORVEL_WINSOCK_CALL(WSAAsyncSelect)
QUORVEL_WINSOCK_CALL(getservbyname)
QUORVEL_WINSOCK_CALL(getprotobyname)
QUORVEL_WINSOCK_CALL(gethostbyname)
QUORVEL_WINSOCK_CALL(gethostname)
QUORVEL_WINSOCK_CALL(socket)
QUORVEL_WINSOCK_CALL(shutdown)
QUORVEL_WINSOCK_CALL(setsockopt)
QUORVEL_WINSOCK_CALL(sendto)
QUORVEL_WINSOCK_CALL(send)
QUORVEL_WINSOCK_CALL(ntohs)
QUORVEL_WINSOCK_CALL(listen)
QUORVEL_WINSOCK_CALL(ioctlsocket)
QUORVEL_WINSOCK_CALL(WSAIoctl)
QUORVEL_WINSOCK_CALL(inet_ntoa)
QUORVEL_WINSOCK_CALL(inet_addr)
QUORVEL_WINSOCK_CALL(htons)
QUORVEL_WINSOCK_CALL(getsockname)
QUORVEL_WINSOCK_CALL(getpeername)
QUORVEL_WINSOCK_CALL(connect)
QUORVEL_WINSOCK_CALL(closesocket)
QUORVEL_WINSOCK_CALL(bind)
QUORVEL_WINSOCK_CALL(accept)
QUORVEL_WINSOCK_CALL(recv)
QUORVEL_WINSOCK_CALL(recvfrom)
#undef QUORVEL_WINSOCK_CALL

}  // namespace ws
