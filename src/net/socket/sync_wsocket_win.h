// TCustomSyncWSocket: waiting for a flag that an event handler sets, while the program's
// messages (the socket's among them) keep being dispatched.
#pragma once

#include <cstdint>
#include <functional>

#include "net/socket/line_wsocket_win.h"

// What WaitForFlag returns when it gave up before the flag was set.
constexpr int32_t kWaitGivenUp = 12001;

class TCustomSyncWSocket : public TCustomLineWSocket {
 public:
  TCustomSyncWSocket() = default;

  // Dispatches messages until `flag` is true: 0 then, or 12001 when the time limit has passed,
  // the application is terminating, or the socket's own pump saw the quit message.
  virtual int32_t WaitForFlag(bool& flag);
  // Sets `flag` false, runs `procedure` (when given), then WaitForFlag(flag).
  virtual int32_t RunAndWait(const std::function<void()>& procedure, bool& flag);

  // Milliseconds WaitForFlag waits at most; 0 or less waits without a limit.
  int32_t WaitTimeout() const { return wait_timeout_; }
  void SetWaitTimeout(int32_t value) { wait_timeout_ = value; }

 private:
  int32_t wait_timeout_ = 0;
};
