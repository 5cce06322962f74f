// The HTTP client's exception: a message and a code (1 busy, 2 nothing to post or put,
// 5 unsupported HTTP version, 6 an authentication step out of step, or the final status code
// of a synchronous request that failed).
#pragma once

#include <string>

#include "base/error.h"

class EHttpException : public QuorvelError {
 public:
  EHttpException(const std::string& message, int code) : QuorvelError(message, code) {}
  int ErrorCode() const { return Code(); }
};
