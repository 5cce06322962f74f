#include "net/socket/sync_wsocket_win.h"

int32_t TCustomSyncWSocket::WaitForFlag(bool& flag) {
  const DWORD start = GetTickCount();
  while (!flag) {
    if (wait_timeout_ > 0 && GetTickCount() - start >= static_cast<DWORD>(wait_timeout_)) {
      return kWaitGivenUp;
    }
    if (QuitRequested()) return kWaitGivenUp;
    PumpMessages();
    if (flag) break;
    // Sleeps until a message comes rather than spinning: nothing but a message (or another
    // thread, which the short wait covers) sets the flag.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return 0;
}

int32_t TCustomSyncWSocket::RunAndWait(const std::function<void()>& procedure, bool& flag) {
  flag = false;
  if (procedure) procedure();
  return WaitForFlag(flag);
}
