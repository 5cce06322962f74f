/*
 * Adds a client TLS layer over the synchronous socket, using the system's Schannel. Connect clears
 * any earlier session; once the connection and any SOCKS negotiation are done,
 * NotifyConnectedStage starts the handshake when a server name is set, or StartTls starts it on an
 * open connection. Received bytes collect in cipher_ and feed HandshakeStep, and VerifyServer
 * checks the chain and name before the open connection is reported. In the active state DoRecv
 * decrypts held records into plain_, QueueSendData encrypts outgoing data into records, and a
 * posted WM_TLS_DATA_HELD brings the socket back for data already read but not delivered.
 */
#include "net/socket/tls_wsocket_win.h"

#include <schannel.h>
#include <wincrypt.h>
#include <winsock2.h>

#include <algorithm>
#include <cstring>

#include "base/win/scoped_handle_win.h"
#include "net/socket/socket_text.h"
#include "net/socket/winsock_library_win.h"

namespace {

// With ISC_REQ_ALLOCATE_MEMORY the system allocates each output token, which HandshakeStep frees
// with FreeContextBuffer; ISC_REQ_MANUAL_CRED_VALIDATION leaves the certificate check to
// VerifyServer.
constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;
// The SSL policy's SECURITY_FLAG_IGNORE_CERT_CN_INVALID (the HTTP API headers define it).
constexpr DWORD kIgnoreNameCheck = 0x00001000;
// Room for the largest record and what follows it in one read.
constexpr std::size_t kCipherRoom = 2 * (16384 + 2048 + 5);

// Uses the ANSI code page; an empty string gives a count of 0 and an empty result.
std::wstring Wide(const std::string& text) {
  const int count =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide;
}

// Traits for ScopedHandle, so the certificate, the chain and the decoded names are freed on every
// return path of VerifyServer and NamesAddress.
struct CertificateTraits {
  using Handle = PCCERT_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { CertFreeCertificateContext(h); }
};
struct CertificateChainTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { CertFreeCertificateChain(h); }
};
struct LocalMemoryTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { LocalFree(h); }
};

// Whether the certificate's subject alternative names hold this IPv4 address.
bool NamesAddress(PCCERT_CONTEXT certificate, const std::array<unsigned char, 4>& address) {
  const CERT_INFO* info = certificate->pCertInfo;
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  // Without an alternative-name extension there is no IP name, so a server given as an address is
  // refused as the wrong name.
  if (!extension) return false;
  void* decoded = nullptr;
  DWORD size = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the system allocate the decoded structure; the owner below frees
  // it with LocalFree.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded,
                           &size)) {
    return false;
  }
  const ScopedHandle<LocalMemoryTraits> owned(decoded);
  const auto* names = static_cast<const CERT_ALT_NAME_INFO*>(decoded);
  for (DWORD i = 0; i < names->cAltEntry; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    // Only 4-byte IP entries are compared, so DNS names and 16-byte entries never match.
    if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == 4 &&
        std::memcmp(entry.IPAddress.pbData, address.data(), 4) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The context goes through ResetTls; the credentials, kept across connections, are freed only
// here.
TCustomTlsWSocket::~TCustomTlsWSocket() {
  ResetTls();
  if (have_credentials_) FreeCredentialsHandle(&credentials_);
}

// Drops the context and all buffered cipher and plain bytes and returns to kOff; server_name_, the
// credentials and held_posted_ are kept.
void TCustomTlsWSocket::ResetTls() {
  if (have_context_) DeleteSecurityContext(&context_);
  have_context_ = false;
  established_ = false;
  state_ = TlsState::kOff;
  cipher_.clear();
  plain_.clear();
  plain_start_ = 0;
}

// Clearing first makes NotifyConnectedStage find kOff and start a fresh handshake on the new
// connection.
void TCustomTlsWSocket::Connect() {
  ResetTls();
  TCustomSyncWSocket::Connect();
}

// For a connection already open: the result comes through OnTlsConnected, not the connected
// notification. ResetTls does not touch server_name_, so setting it first is kept.
void TCustomTlsWSocket::StartTls(const std::string& server_name) {
  server_name_ = server_name;
  ResetTls();
  BeginHandshake(false);
}

void TCustomTlsWSocket::NotifyConnectedStage(uint16_t error) {
  // The connection below is not made yet while SOCKS negotiates; once it is, SOCKS reports
  // again through here.
  if (error || server_name_.empty() || state_ != TlsState::kOff || SocksNegotiating()) {
    // The application's connected notification is otherwise held back until the handshake ends,
    // when HandshakeStep or Fail sends it.
    return TCustomSyncWSocket::NotifyConnectedStage(error);
  }
  BeginHandshake(true);
}

void TCustomTlsWSocket::BeginHandshake(bool from_connect) {
  from_connect_ = from_connect;
  state_ = TlsState::kHandshake;
  // Credentials are acquired once per socket and reused for later handshakes.
  if (!have_credentials_) {
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    // Only TLS 1.2 and 1.3 are offered; a server without either fails with tlsHandshakeFailed.
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
    // The chain is checked below by the system's SSL policy, with the name asked for.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    const SECURITY_STATUS status =
        AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                  nullptr, &cred, nullptr, nullptr, &credentials_, &expiry);
    // have_credentials_ stays false on failure, so the next handshake tries again.
    if (status != SEC_E_OK) return Fail(tlsHandshakeFailed, static_cast<std::uint32_t>(status));
    have_credentials_ = true;
  }
  // Later steps run from NotifyDataAvailable as the server's answer arrives; when this first step
  // already completes, NotifyDataAvailable(0) runs so anything held is read.
  if (HandshakeStep() == Step::kDone) NotifyDataAvailable(0);
}

// Calls the base QueueSendData, not this class's override, so handshake tokens go out unencrypted;
// Send(nullptr, 0) then flushes the queue.
void TCustomTlsWSocket::SendRaw(const void* data, std::size_t len) {
  if (len == 0) return;
  TCustomSyncWSocket::QueueSendData(data, static_cast<int32_t>(len));
  TCustomSyncWSocket::Send(nullptr, 0);
}

// One call of the handshake with what has been received; sends what it produces.
TCustomTlsWSocket::Step TCustomTlsWSocket::HandshakeStep() {
  // Loops because one read can carry several handshake messages; each pass consumes one and goes
  // on while input remains.
  for (;;) {
    SecBuffer in[2] = {
        {static_cast<unsigned long>(cipher_.size()), SECBUFFER_TOKEN, cipher_.data()},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
    SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
    ULONG attributes = 0;
    TimeStamp expiry;
    // The first call passes no context and no input; have_context_ is set only when the system
    // created a context, so a failing first call leaves nothing to delete.
    const bool first = !have_context_;
    const SECURITY_STATUS status = InitializeSecurityContextA(
        &credentials_, first ? nullptr : &context_, const_cast<char*>(server_name_.c_str()),
        kContextFlags, 0, 0, first ? nullptr : &in_desc, 0, &context_, &out_desc, &attributes,
        &expiry);
    if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) have_context_ = true;
    // The token is copied out and freed before sending, so the system's buffer is never held
    // across SendRaw.
    if (out[0].pvBuffer) {
      const std::string token(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer);
      FreeContextBuffer(out[0].pvBuffer);
      SendRaw(token.data(), token.size());
    }
    // cipher_ is kept whole and the step waits for more bytes.
    if (status == SEC_E_INCOMPLETE_MESSAGE) return Step::kMore;
    if (!first) {
      // SECBUFFER_EXTRA counts unread bytes at the end of the input: with 300 held and 40 extra,
      // the last 40 stay as the start of the next message.
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        cipher_.erase(cipher_.begin(), cipher_.end() - in[1].cbBuffer);
      } else {
        cipher_.clear();
      }
    }
    if (status == SEC_I_CONTINUE_NEEDED) {
      // Without leftover input the server's next answer is awaited; otherwise the leftover is fed
      // at once.
      if (cipher_.empty()) return Step::kMore;
      continue;
    }
    if (status != SEC_E_OK) {
      Fail(tlsHandshakeFailed, static_cast<std::uint32_t>(status));
      return Step::kFailed;
    }
    if (established_) {
      // A message of the handshake protocol after it (a session ticket): nothing to check
      // or to report again.
      state_ = TlsState::kActive;
      return Step::kDone;
    }
    // VerifyServer has already called Fail when it refuses.
    if (!VerifyServer()) return Step::kFailed;
    // The stream sizes give the header, trailer and largest piece QueueSendData uses for every
    // record.
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      Fail(tlsHandshakeFailed, 0);
      return Step::kFailed;
    }
    state_ = TlsState::kActive;
    established_ = true;
    // A handshake started from Connect completes the base connected notification; one from
    // StartTls reports through OnTlsConnected.
    if (from_connect_) {
      TCustomSyncWSocket::NotifyConnectedStage(0);
    } else if (OnTlsConnected) {
      OnTlsConnected(this, 0);
    }
    return Step::kDone;
  }
}

// Every refusing path calls Fail before returning false. The leaf comes from the context, the
// chain is built for server-authentication use, then the SSL policy, the chain's own status and,
// for an address, the IP names are checked in that order.
bool TCustomTlsWSocket::VerifyServer() {
  PCCERT_CONTEXT leaf = nullptr;
  if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &leaf) != SEC_E_OK ||
      !leaf) {
    Fail(tlsHandshakeFailed, 0);
    return false;
  }
  const ScopedHandle<CertificateTraits> certificate(leaf);
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT built_chain = nullptr;
  // The leaf's store holds the certificates the server sent, so the chain can be built through its
  // intermediates.
  if (!CertGetCertificateChain(nullptr, leaf, nullptr, leaf->hCertStore, &chain_para, 0, nullptr,
                               &built_chain) ||
      !built_chain) {
    Fail(tlsUntrusted, GetLastError());
    return false;
  }
  const ScopedHandle<CertificateChainTraits> chain(built_chain);
  // An address is matched against the certificate's IP names below: the system's name check
  // knows host names only (Wine's refuses every address).
  const std::optional<std::array<unsigned char, 4>> address = DottedAddressBytes(server_name_);
  std::wstring name = Wide(server_name_);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbStruct = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // For an address the policy's name check is switched off and NamesAddress does it last.
  ssl.fdwChecks = address ? kIgnoreNameCheck : 0;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS result{};
  result.cbSize = sizeof result;
  const BOOL checked =
      CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &result);
  const std::uint32_t chain_status = chain.get()->TrustStatus.dwErrorStatus;
  // When the policy call itself failed, the error comes from GetLastError instead of the policy's
  // answer.
  const std::uint32_t error = checked ? result.dwError : GetLastError();
  if (checked && error != 0) {
    Fail(TlsCodeOfPolicyError(error), error);
    return false;
  }
  // A failed policy call counts as untrusted and is reported with the GetLastError value;
  // otherwise a chain whose only error bit is kTrustIsNotTimeValid gives tlsExpired.
  const std::uint16_t chain_code =
      checked ? TlsCodeOfChainStatus(chain_status) : static_cast<std::uint16_t>(tlsUntrusted);
  if (chain_code != 0) {
    Fail(chain_code, checked ? chain_status : error);
    return false;
  }
  if (address && !NamesAddress(leaf, *address)) {
    Fail(tlsWrongName, static_cast<std::uint32_t>(CERT_E_CN_NO_MATCH));
    return false;
  }
  return true;
}

void TCustomTlsWSocket::Fail(std::uint16_t code, std::uint32_t status) {
  // Both values are read before ResetTls, which clears established_.
  const bool from_connect = from_connect_;
  // Once the session was reported open, its end is reported by the close alone.
  const bool report_open = !established_;
  ResetTls();
  // Set after ResetTls so DoRecv returns 0 and later notifications pass to the base socket.
  state_ = TlsState::kClosed;
  // The order is the error event, then the pending open result with the same code, then the close
  // with that code when the socket is still open.
  if (OnTlsError) OnTlsError(this, code, TlsFailureText(code, server_name_, status));
  if (report_open && from_connect) {
    TCustomSyncWSocket::NotifyConnectedStage(code);
  } else if (report_open && OnTlsConnected) {
    OnTlsConnected(this, code);
  }
  if (HSocket() != kInvalidSocket) DoClose(true, code);
}

bool TCustomTlsWSocket::HoldsWholeRecord() const {
  // A record: type, version (2 bytes), length (2 bytes, big-endian), then that many bytes.
  constexpr std::size_t kHeader = 5;
  // With bytes 3 and 4 being 0x01 and 0x00 the length is 256, so 261 held bytes make a whole
  // record.
  if (state_ != TlsState::kActive || cipher_.size() < kHeader) return false;
  const std::size_t length =
      (static_cast<std::size_t>(static_cast<unsigned char>(cipher_[3])) << 8) |
      static_cast<unsigned char>(cipher_[4]);
  return cipher_.size() >= kHeader + length;
}

// Reads what the connection holds behind the records kept: the count read, 0 at the
// connection's end, below 0 when nothing is there now (the system's error stays set).
int TCustomTlsWSocket::ReadCipher() {
  // Grows to kCipherRoom for the read, then shrinks to what is held plus the count read; a
  // negative count keeps only what was held.
  const std::size_t held = cipher_.size();
  cipher_.resize(kCipherRoom);
  const int count =
      TCustomSyncWSocket::DoRecv(cipher_.data() + held, static_cast<int>(kCipherRoom - held), 0);
  cipher_.resize(held + static_cast<std::size_t>(std::max(count, 0)));
  return count;
}

bool TCustomTlsWSocket::NotifyDataAvailable(uint16_t error) {
  if (state_ == TlsState::kActive) {
    // The base handler reads through DoRecv; if decrypted or held bytes remain afterwards, a
    // posted message brings the socket back, since no new network event will come for bytes
    // already read.
    const bool handled = TCustomSyncWSocket::NotifyDataAvailable(error);
    if (HoldsReceivedData() && state_ == TlsState::kActive) PostHeld();
    return handled;
  }
  // Before TLS, after it closed, or while SOCKS negotiates, data goes to the base socket
  // unchanged.
  if (state_ != TlsState::kHandshake || SocksNegotiating()) {
    return TCustomSyncWSocket::NotifyDataAvailable(error);
  }
  if (error) {
    Fail(tlsHandshakeFailed, error);
    return true;
  }
  // Room for a whole record is always left: more held than that is no TLS.
  if (cipher_.size() >= kCipherRoom) {
    Fail(tlsHandshakeFailed, 0);
    return true;
  }
  const int got = ReadCipher();
  if (got == 0) {  // the server ended the connection inside the handshake
    Fail(tlsHandshakeFailed, 0);
    return true;
  }
  // Nothing to read and nothing held: wait for the next notification. With bytes held the step
  // still runs.
  if (got < 0 && cipher_.empty()) return true;
  // Bytes after the last handshake message are already application records; the post gets them
  // delivered.
  if (HandshakeStep() == Step::kDone && !cipher_.empty()) PostHeld();
  return true;
}

void TCustomTlsWSocket::PostHeld() {
  // At most one message is outstanding; without a window nothing is posted. The socket handle
  // travels along so a stale message can be recognised.
  if (held_posted_ || !Handle()) return;
  held_posted_ = PostMessageA(Handle(), WM_TLS_DATA_HELD, HSocket(), 0) != 0;
}

bool TCustomTlsWSocket::DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_TLS_DATA_HELD)
    return TCustomSyncWSocket::DispatchWindowMessage(msg, wparam, lparam);
  // Cleared first so a read inside NotifyDataAvailable can post again.
  held_posted_ = false;
  // A message for an earlier socket, or one arriving after TLS left the active state, is dropped.
  if (static_cast<TSocket>(wparam) != HSocket() || state_ != TlsState::kActive) return true;
  // Keeps an exception from the application's handler inside the message dispatch.
  try {
    NotifyDataAvailable(0);
  } catch (const std::exception& error) {
    HandleBackgroundException(error);
  }
  return true;
}

// Decrypts only once plain_ is used up, one record per pass; returns false only after Fail.
bool TCustomTlsWSocket::DecryptHeld() {
  while (plain_start_ == plain_.size() && !cipher_.empty()) {
    SecBuffer buffers[4] = {
        {static_cast<unsigned long>(cipher_.size()), SECBUFFER_DATA, cipher_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
    // A partial record stays in cipher_ until more bytes arrive.
    if (status == SEC_E_INCOMPLETE_MESSAGE) return true;
    if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
      Fail(tlsBroken, static_cast<std::uint32_t>(status));
      return false;
    }
    // The plaintext is copied out before the erase below, because DecryptMessage decrypts in place
    // inside cipher_.
    plain_.clear();
    plain_start_ = 0;
    std::size_t extra = 0;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
        const char* data = static_cast<const char*>(buffer.pvBuffer);
        plain_.assign(data, data + buffer.cbBuffer);
      } else if (buffer.BufferType == SECBUFFER_EXTRA) {
        extra = buffer.cbBuffer;
      }
    }
    // With 1000 bytes held and 200 extra, only the last 200, the next record's start, are kept.
    cipher_.erase(cipher_.begin(), cipher_.end() - static_cast<std::ptrdiff_t>(extra));
    if (status == SEC_I_CONTEXT_EXPIRED) {  // the server's close_notify: the end of the stream
      state_ = TlsState::kClosed;
      return true;
    }
    if (status == SEC_I_RENEGOTIATE) {
      // A message of the handshake protocol after it (a session ticket): the context takes it.
      state_ = TlsState::kHandshake;
      // HandshakeStep sets kActive itself when the message is complete.
      const Step step = HandshakeStep();
      if (step == Step::kFailed) return false;
      if (step == Step::kMore) {
        state_ = TlsState::kActive;  // the rest of the message comes with the next records
      }
    }
  }
  return true;
}

int TCustomTlsWSocket::DoRecv(char* buffer, int size, int flags) {
  // Without TLS, and for an empty buffer, reads go to the base socket directly.
  if (state_ == TlsState::kOff || size <= 0) {
    return TCustomSyncWSocket::DoRecv(buffer, size, flags);
  }
  for (;;) {
    if (plain_start_ < plain_.size()) {
      const std::size_t count =
          std::min(static_cast<std::size_t>(size), plain_.size() - plain_start_);
      std::memcpy(buffer, plain_.data() + plain_start_, count);
      // MSG_PEEK hands out bytes without consuming them.
      if (!(flags & MSG_PEEK)) plain_start_ += count;
      return static_cast<int>(count);
    }
    // After close_notify the remaining plaintext is delivered first, then 0 as the end of the
    // stream.
    if (state_ == TlsState::kClosed) return 0;
    // During a handshake the application sees a read that would block.
    if (state_ != TlsState::kActive) {
      ws::WSASetLastError(WSAEWOULDBLOCK);
      return -1;
    }
    if (!DecryptHeld()) {
      ws::WSASetLastError(WSAECONNABORTED);
      return -1;
    }
    // Loops to hand out the new plaintext or the end.
    if (plain_start_ < plain_.size() || state_ == TlsState::kClosed) continue;
    // Nothing decrypted: the next record is incomplete. Read on.
    if (cipher_.size() >= kCipherRoom) {
      Fail(tlsBroken, 0);
      ws::WSASetLastError(WSAECONNABORTED);
      return -1;
    }
    const int count = ReadCipher();
    if (count <= 0) return count;  // would block (the system's error stays), or the end
  }
}

// Undelivered plaintext is counted first; otherwise the base count of raw bytes is returned.
int32_t TCustomTlsWSocket::GetRcvdCount() {
  if (plain_start_ < plain_.size()) return static_cast<int32_t>(plain_.size() - plain_start_);
  return TCustomSyncWSocket::GetRcvdCount();
}

// Splits data into pieces of at most cbMaximumMessage: with 16384 and 40000 bytes, records of
// 16384, 16384 and 7232. Each piece is encrypted in place between its header and trailer, and the
// length queued is taken from the buffer sizes after encryption. A failure stops here, leaving the
// rest unsent.
void TCustomTlsWSocket::QueueSendData(const void* data, int32_t len) {
  if (state_ != TlsState::kActive) return TCustomSyncWSocket::QueueSendData(data, len);
  const char* bytes = static_cast<const char*>(data);
  std::vector<char> record;
  while (len > 0) {
    const auto piece = static_cast<unsigned long>(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(len), sizes_.cbMaximumMessage));
    record.resize(sizes_.cbHeader + piece + sizes_.cbTrailer);
    std::memcpy(record.data() + sizes_.cbHeader, bytes, piece);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {piece, SECBUFFER_DATA, record.data() + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
    if (status != SEC_E_OK) return Fail(tlsBroken, static_cast<std::uint32_t>(status));
    TCustomSyncWSocket::QueueSendData(
        record.data(),
        static_cast<int32_t>(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer));
    bytes += piece;
    len -= static_cast<int32_t>(piece);
  }
}

// Returns the plaintext length the caller passed, not the encrypted size; -1 when encryption
// failed and TLS left the active state, and 0 for a length of 0 or less.
int32_t TCustomTlsWSocket::Send(const void* data, int32_t len) {
  if (state_ != TlsState::kActive) return TCustomSyncWSocket::Send(data, len);
  if (len > 0 && data) QueueSendData(data, len);
  if (state_ != TlsState::kActive) return -1;
  const int32_t sent = TCustomSyncWSocket::Send(nullptr, 0);
  return sent < 0 ? sent : std::max(len, 0);
}
