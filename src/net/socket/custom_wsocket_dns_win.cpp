// TCustomWSocket: name, port and protocol resolution, asynchronous lookups.
#include <winsock2.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/ascii_case.h"
#include "net/socket/custom_wsocket_win.h"
#include "net/socket/winsock_library_win.h"

namespace {

// This is the longest host text WSocketResolveHost and ReverseDnsLookup accept, checked before
// blanks are trimmed.
constexpr std::size_t kMaxHostText = 256;
// Port, protocol and service names must be shorter than this.
constexpr std::size_t kMaxNameText = 32;

}  // namespace

// Returns an IPv4 address in network byte order, either from inet_addr or from the first
// gethostbyname entry. Throws ESocketException for empty, too long, malformed or unknown hosts.
uint32_t WSocketResolveHost(const std::string& host) {
  if (host.empty() || host.size() > kMaxHostText) {
    throw ESocketException("WSocketResolveHost: '" + host + "' Invalid Hostname.");
  }
  const std::string text = TrimBlanks(host);
  if (IsDottedAddress(text)) {
    const unsigned long address = ws::inet_addr(text.c_str());
    if (address == INADDR_NONE && text != "255.255.255.255") {
      throw ESocketException("WSocketResolveHost: '" + host + "' Invalid IP address.");
    }
    return static_cast<uint32_t>(address);
  }
  // gethostbyname blocks the caller until the lookup ends.
  const hostent* entry = ws::gethostbyname(text.c_str());
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) {
    throw ESocketException("WSocketResolveHost: Cannot convert host address '" + host +
                           "', Error #" + std::to_string(ws::WSAGetLastError()));
  }
  uint32_t address;
  std::memcpy(&address, entry->h_addr_list[0], sizeof(address));
  return address;
}

int WSocketResolvePort(const std::string& port, const std::string& proto) {
  if (port.empty() || port.size() >= kMaxNameText) {
    throw ESocketException("WSocketResolvePort: Invalid Port.");
  }
  if (proto.empty() || proto.size() >= kMaxNameText) {
    throw ESocketException("WSocketResolvePort: Invalid Proto.");
  }
  // A port that starts with a digit is taken as a number with no lookup, and the protocol is then
  // used only for its length check.
  if (port[0] >= '0' && port[0] <= '9') return LeadingDecimal(port);
  const std::string service = TrimBlanks(port);
  const std::string protocol = TrimBlanks(proto);
  const servent* entry =
      ws::getservbyname(service.c_str(), protocol.empty() ? nullptr : protocol.c_str());
  if (!entry) {
    throw ESocketException("WSocketResolvePort: Cannot convert port '" + port + "', Error #" +
                           std::to_string(ws::WSAGetLastError()));
  }
  // s_port is in network byte order; for example, "http" over "tcp" gives 80.
  return ws::ntohs(static_cast<u_short>(entry->s_port));
}

int WSocketResolveProto(const std::string& proto) {
  if (proto.empty() || proto.size() >= kMaxNameText) {
    throw ESocketException("WSocketResolveProto: Invalid Protocol.");
  }
  if (proto[0] >= '0' && proto[0] <= '9') return LeadingDecimal(proto);
  const std::string name = AsciiLowerCase(TrimBlanks(proto));
  // After trimming and lower-casing, tcp, udp and raw are answered without the system's protocol
  // database.
  if (name == "tcp") return IPPROTO_TCP;
  if (name == "udp") return IPPROTO_UDP;
  if (name == "raw") return IPPROTO_RAW;
  const protoent* entry = ws::getprotobyname(name.c_str());
  if (!entry) {
    throw ESocketException("WSocketResolveProto: Cannot convert protocol '" + proto + "', Error #" +
                           std::to_string(ws::WSAGetLastError()));
  }
  return entry->p_proto;
}

std::string GetLocalHostName() {
  ws::LiveCallGuard live;
  char name[64] = {};
  if (ws::gethostname(name, sizeof(name)) != 0) {
    throw ESocketException("Winsock.GetHostName failed");
  }
  // The end is zeroed so that a name filling all 64 bytes still ends in a terminator.
  name[sizeof(name) - 1] = '\0';
  return name;
}

// A dotted address is answered at once. Any other name starts WSAAsyncGetHostByName, whose answer
// arrives as WM_ASYNCGETHOSTBYNAME for HandleHostByNameDone. A running lookup is cancelled first,
// and that cancel sends its own WSAEINTR notice.
void TCustomWSocket::DnsLookup(const std::string& host) {
  if (host.empty()) {
    RaiseSocketException("DNS lookup: invalid host name.");
    NotifyDnsLookupDone(WSAEINVAL);
    return;
  }
  if (dns_lookup_handle_) CancelLookup();
  dns_result_.clear();
  dns_result_list_.clear();

  if (IsDottedAddress(host)) {
    const unsigned long address = ws::inet_addr(TrimBlanks(host).c_str());
    // A dotted text that inet_addr rejects falls through to a name lookup.
    if (address != INADDR_NONE) {
      dns_result_ = DottedAddressText(address);
      dns_result_list_.push_back(dns_result_);
      NotifyDnsLookupDone(0);
      return;
    }
  }
  if (!window_) return RaiseSocketException("DnsLookup: Window not assigned");
  // Cleared before the start call, so HandleHostByNameDone can record an answer that arrives
  // before the handle is stored.
  early_lookup_pending_ = false;
  dns_lookup_handle_ = ws::WSAAsyncGetHostByName(window_.get(), WM_ASYNCGETHOSTBYNAME, host.c_str(),
                                                 dns_lookup_buffer_.get(), MAXGETHOSTSTRUCT);
  if (dns_lookup_handle_) ws::KeepMappedForLookupThreads();
  if (!dns_lookup_handle_) {
    return RaiseSocketException(host + ": can't start DNS lookup, error #" +
                                std::to_string(ws::WSAGetLastError()));
  }
  // Such an early answer is handled now that the handle is known.
  if (early_lookup_pending_) {
    early_lookup_pending_ = false;
    HandleHostByNameDone(early_lookup_message_.wParam, early_lookup_message_.lParam);
  }
}

void TCustomWSocket::ReverseDnsLookup(const std::string& addr) {
  if (addr.empty() || addr.size() > kMaxHostText) {
    RaiseSocketException("ReverseDnsLookup: Invalid host name.");
    NotifyDnsLookupDone(WSAEINVAL);
    return;
  }
  if (dns_lookup_handle_) CancelLookup();
  dns_result_.clear();
  dns_result_list_.clear();
  const unsigned long address = ws::inet_addr(addr.c_str());
  if (!window_) return RaiseSocketException("ReverseDnsLookup: Window not assigned");
  early_lookup_pending_ = false;
  // The address goes as its 4 bytes in network order, and the answer comes to
  // HandleHostByAddrDone.
  dns_lookup_handle_ = ws::WSAAsyncGetHostByAddr(
      window_.get(), WM_ASYNCGETHOSTBYADDR, reinterpret_cast<const char*>(&address), 4, AF_INET,
      dns_lookup_buffer_.get(), MAXGETHOSTSTRUCT);
  if (dns_lookup_handle_) ws::KeepMappedForLookupThreads();
  if (!dns_lookup_handle_) {
    return RaiseSocketException(addr + ": can't start DNS lookup, error #" +
                                std::to_string(ws::WSAGetLastError()));
  }
}

// Messages for any other handle, such as a cancelled lookup, are ignored. On success each address
// in the answer becomes dotted text, and the first becomes dns_result_; an answer with none leaves
// it empty.
void TCustomWSocket::HandleHostByNameDone(WPARAM wparam, LPARAM lparam) {
  if (!dns_lookup_handle_) {
    // The lookup ended before its start call returned the handle: DnsLookup finishes it.
    early_lookup_message_.wParam = wparam;
    early_lookup_message_.lParam = lparam;
    early_lookup_pending_ = true;
    return;
  }
  if (reinterpret_cast<HANDLE>(wparam) != dns_lookup_handle_) return;
  dns_lookup_handle_ = nullptr;
  const auto error = static_cast<uint16_t>(WSAGETASYNCERROR(lparam));
  if (error == 0) {
    const auto* entry = reinterpret_cast<const hostent*>(dns_lookup_buffer_.get());
    for (char** item = entry->h_addr_list; item && *item; ++item) {
      uint32_t address;
      std::memcpy(&address, *item, sizeof(address));
      dns_result_list_.push_back(DottedAddressText(address));
    }
    if (!dns_result_list_.empty()) dns_result_ = dns_result_list_.front();
  }
  NotifyDnsLookupDone(error);
}

void TCustomWSocket::HandleHostByAddrDone(WPARAM wparam, LPARAM lparam) {
  if (!dns_lookup_handle_ || reinterpret_cast<HANDLE>(wparam) != dns_lookup_handle_) return;
  dns_lookup_handle_ = nullptr;
  const auto error = static_cast<uint16_t>(WSAGETASYNCERROR(lparam));
  if (error == 0) {
    const auto* entry = reinterpret_cast<const hostent*>(dns_lookup_buffer_.get());
    // A null host name gives an empty result, which is still added to the list.
    dns_result_ = entry->h_name ? entry->h_name : "";
    dns_result_list_.push_back(dns_result_);
  }
  NotifyDnsLookupDone(error);
}

void TCustomWSocket::CancelLookup() {
  if (!dns_lookup_handle_) return;
  const HANDLE lookup = dns_lookup_handle_;
  // The handle is cleared first, so a late answer for it is ignored by both handlers.
  dns_lookup_handle_ = nullptr;
  // The abandoned lookup may still write its answer into the old area, so the next lookup
  // (or nobody, when the socket goes) gets a fresh one.
  ws::KeepForUnfinishedLookup(
      std::exchange(dns_lookup_buffer_, std::make_unique<char[]>(MAXGETHOSTSTRUCT + 1)));
  // If the cancel fails, it is reported and no WSAEINTR notice is sent.
  if (ws::WSACancelAsyncRequest(lookup) != 0) return SocketError("WSACancelAsyncRequest");
  if (!destroying_) NotifyDnsLookupDone(WSAEINTR);
}
