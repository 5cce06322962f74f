/*
 * Loads the Windows Sockets library by name on first use and hands out function addresses, each
 * cached once found. Lookup reads a cached address without the lock; otherwise it takes the one
 * mutex of the process-wide Library, loads and starts wsock32, loads ws2_32 for WSAIoctl only,
 * resolves the name and caches it. The live-socket count shares that mutex: when RemoveLiveSocket
 * brings it to zero, Unload cleans up, releases both modules and clears every cached address, so
 * the next Lookup loads and starts the library again. The requested version takes effect only at
 * WSAStartup, so a different value is refused while wsock32 is loaded.
 */
#include "net/socket/winsock_library_win.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/win/scoped_handle_win.h"
#include "net/socket/socket_exception.h"

namespace ws {
namespace {

// Indexed by Fn, so each name must sit at its enumerator's position; the static_assert below
// catches a difference in count, not in order.
constexpr const char* kNames[] = {"WSAStartup",
                                  "WSACleanup",
                                  "WSASetLastError",
                                  "WSAGetLastError",
                                  "WSACancelAsyncRequest",
                                  "WSAAsyncGetHostByName",
                                  "WSAAsyncGetHostByAddr",
                                  "WSAAsyncSelect",
                                  "getservbyname",
                                  "getprotobyname",
                                  "gethostbyname",
                                  "gethostname",
                                  "socket",
                                  "shutdown",
                                  "setsockopt",
                                  "sendto",
                                  "send",
                                  "ntohs",
                                  "listen",
                                  "ioctlsocket",
                                  "WSAIoctl",
                                  "inet_ntoa",
                                  "inet_addr",
                                  "htons",
                                  "getsockname",
                                  "getpeername",
                                  "connect",
                                  "closesocket",
                                  "bind",
                                  "accept",
                                  "recv",
                                  "recvfrom"};
static_assert(std::size(kNames) == static_cast<std::size_t>(Fn::kCount));

constexpr const char kWsock32[] = "wsock32.dll";
constexpr const char kWs2_32[] = "ws2_32.dll";

struct Library {
  std::mutex lock;
  ScopedModule wsock32;
  ScopedModule ws2_32;
  // Null until looked up; atomic so Lookup can read them without the lock.
  std::atomic<void*> functions[static_cast<std::size_t>(Fn::kCount)] = {};
  int live_sockets = 0;
  // Passed to WSAStartup as MAKEWORD(low, high), so the defaults ask for 1.1.
  unsigned char version_low = 1;
  unsigned char version_high = 1;

  // Runs at static destruction; with sockets still counted it leaves the library loaded.
  ~Library() {
    // At the program's end: nobody can call any more, so no lock is needed.
    if (live_sockets == 0) Unload();
  }

  // Under the lock.
  void LoadWsock32() {
    // Once loaded, neither the load nor WSAStartup runs again until Unload.
    if (wsock32) return;
    wsock32.reset(LoadLibraryA(kWsock32));
    if (!wsock32) {
      throw ESocketException(std::string("Unable to load ") + kWsock32 + " Error #" +
                             std::to_string(GetLastError()));
    }
    // Taken from the module directly rather than through Lookup, which would try to take the
    // non-recursive mutex this caller already holds.
    auto startup = reinterpret_cast<decltype(&::WSAStartup)>(
        reinterpret_cast<void*>(GetProcAddress(wsock32.get(), "WSAStartup")));
    WSADATA data{};
    // A missing WSAStartup is reported as WSASYSNOTREADY, so both failures take the same path.
    const int result =
        startup ? startup(MAKEWORD(version_low, version_high), &data) : WSASYSNOTREADY;
    if (result != 0) {
      // Releasing the module leaves wsock32 empty, so the next call retries both the load and the
      // start.
      wsock32.reset();
      throw ESocketException(std::string(kWsock32) + ": WSAStartup error #" +
                             std::to_string(result));
    }
  }

  // Under the lock.
  void Unload() {
    if (!wsock32) return;
    auto cleanup = reinterpret_cast<decltype(&::WSACleanup)>(
        reinterpret_cast<void*>(GetProcAddress(wsock32.get(), "WSACleanup")));
    if (cleanup) cleanup();
    ws2_32.reset();
    wsock32.reset();
    // With the cache cleared, the next Lookup takes the locked path and loads and starts the
    // library afresh.
    for (auto& function : functions) function.store(nullptr);
  }
};

// A function-local static is built on first use, so it exists before any caller needs it, whatever
// the order of static initialization.
Library& TheLibrary() {
  static Library library;
  return library;
}

}  // namespace

void* Lookup(Fn fn) {
  Library& library = TheLibrary();
  const auto index = static_cast<std::size_t>(fn);
  // The acquire load pairs with the release store below, so a non-null address is seen only once
  // fully stored.
  if (void* address = library.functions[index].load(std::memory_order_acquire)) return address;

  std::lock_guard<std::mutex> guard(library.lock);
  // Loaded first even for WSAIoctl, so WSAStartup has run before any function of either module is
  // used.
  library.LoadWsock32();
  const char* library_name = kWsock32;
  HMODULE module = library.wsock32.get();
  if (fn == Fn::WSAIoctl) {
    library_name = kWs2_32;
    if (!library.ws2_32) {
      library.ws2_32.reset(LoadLibraryA(kWs2_32));
      if (!library.ws2_32) {
        throw ESocketException(std::string("Unable to load ") + kWs2_32 + " Error #" +
                               std::to_string(GetLastError()));
      }
    }
    module = library.ws2_32.get();
  }
  void* address = reinterpret_cast<void*>(GetProcAddress(module, kNames[index]));
  if (!address) {
    throw ESocketException(std::string("Procedure ") + kNames[index] + " not found in " +
                           library_name + " Error #" + std::to_string(GetLastError()));
  }
  library.functions[index].store(address, std::memory_order_release);
  return address;
}

void AddLiveSocket() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  ++library.live_sockets;
}

void RemoveLiveSocket() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  // The count never stays below zero: an unmatched remove resets it and unloads, which does
  // nothing when nothing is loaded.
  if (--library.live_sockets <= 0) {
    library.live_sockets = 0;
    library.Unload();
  }
}

int LiveSocketCount() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  return library.live_sockets;
}

// Entries are only ever added, and the vector itself is never freed.
void KeepForUnfinishedLookup(std::unique_ptr<char[]> result_area) {
  // Never destroyed, not even at exit, while such a thread may still be writing.
  static auto* const kept = new std::vector<std::unique_ptr<char[]>>();
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  kept->push_back(std::move(result_area));
}

void KeepMappedForLookupThreads() {
  // wsock32 runs its lookups in ws2_32; a module not mapped has no thread to protect.
  HMODULE pinned = nullptr;
  // The pin flag keeps an already mapped ws2_32 until the process ends, whatever FreeLibrary calls
  // follow; the handle returned is not used.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, kWs2_32, &pinned);
}

bool IsLoaded() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  return static_cast<bool>(library.wsock32);
}

bool SetRequestedVersion(unsigned char low, unsigned char high) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  // The same value is accepted while loaded; before loading any value is stored for the next
  // WSAStartup. Example: loaded with 1,1, a call with 2,2 returns false.
  if (library.wsock32 && (low != library.version_low || high != library.version_high)) {
    return false;
  }
  library.version_low = low;
  library.version_high = high;
  return true;
}

unsigned char RequestedVersionLow() { return TheLibrary().version_low; }
unsigned char RequestedVersionHigh() { return TheLibrary().version_high; }

}  // namespace ws
