// The one exception base of the program: every error it raises carries the text shown to the
// user and, where the raising layer has one, a numeric code.
#pragma once

#include <stdexcept>
#include <string>

class QuorvelError : public std::runtime_error {
 public:
  explicit QuorvelError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};
