// The HTTP client's exception: a message and a code (1 busy, 2 nothing to post or put,
// 5 unsupported HTTP version, 6 an authentication step out of step, or the final status code
// of a synchronous request that failed).
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

class EHttpException : public QuorvelError {
 public:
  EHttpException(const std::string& message, int code) : QuorvelError(message, code) {}
  int ErrorCode() const { return Code(); }
};

// Error codes the client passes to OnRequestDone for failures of its own (those of the system
// are Windows Sockets numbers, 10000 and above). Such a request ends with ResponseStatus 404
// and a ResponseReason that says what happened.
enum THttpErrorCode : std::uint16_t {
  httpErrAborted = 3,         // Abort() was called
  httpErrConnectTimeout = 7,  // no connection within ConnectTimeout
  httpErrIdleTimeout = 8,     // nothing moved within IdleTimeout
  httpErrBadAnswer = 20,      // a status line, header or chunked body that cannot be read
  httpErrIncomplete = 21,     // the connection ended before the answer did
  httpErrRelocation = 22,     // a relocation that may not be followed (https to http)
};
// TLS failures come with the socket's codes (TTlsError, net/socket/tls_failure.h).
