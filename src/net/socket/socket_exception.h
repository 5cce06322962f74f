// The exception of the socket layer: the message text is what the user or the log sees.
#pragma once

#include <string>

#include "base/error.h"

class ESocketException : public QuorvelError {
 public:
  explicit ESocketException(const std::string& message) : QuorvelError(message) {}
};
