#include "base/win/message_loop_win.h"

namespace {
thread_local TMessageLoop* current_loop = nullptr;

void Dispatch(TMessageLoop* loop, MSG& msg) {
  if (loop && loop->PreTranslateMessage && loop->PreTranslateMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}
}  // namespace

TMessageLoop::TMessageLoop() {
  if (current_loop) return;
  current_loop = this;
  installed_ = true;
}

TMessageLoop::~TMessageLoop() {
  if (installed_) current_loop = nullptr;
}

TMessageLoop* TMessageLoop::Current() { return current_loop; }

void TMessageLoop::QuitMet(int exit_code) {
  exit_code_ = exit_code;
  terminated_ = true;
}

int TMessageLoop::Run() {
  while (!terminated_) HandleMessage();
  return exit_code_;
}

void TMessageLoop::HandleMessage() {
  LookAtTheDisplayNowAndThen();
  MSG msg{};
  const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0) {
    QuitMet(static_cast<int>(msg.wParam));
  } else if (got < 0) {
    terminated_ = true;
  } else {
    Dispatch(this, msg);
  }
}

// Under Wine, once a thread has taken 200 messages without waiting for its queue, as in a
// transfer over a socket, each further message makes it read the display's connection twice
// until it waits again: about ten system calls a message, a seventh of the time of a 1 GiB
// loopback receive. A wait of no time now and then reads the display once and starts that
// count again. On Windows it only looks whether input waits.
void TMessageLoop::LookAtTheDisplayNowAndThen() {
  constexpr unsigned kMessagesBetweenLooks = 64;
  if (++messages_since_look_ < kMessagesBetweenLooks) return;
  messages_since_look_ = 0;
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TMessageLoop::ProcessMessages() { PumpWaitingMessages(this); }

void TMessageLoop::ReportException(const std::exception& error) const {
  if (OnException) {
    OnException(error);
  } else {
    MessageBoxA(nullptr, error.what(), nullptr, MB_OK | MB_ICONERROR);
  }
}

void TMessageLoop::ReportExceptionOnThisThread(const std::exception& error) {
  if (current_loop) {
    current_loop->ReportException(error);
  } else {
    MessageBoxA(nullptr, error.what(), nullptr, MB_OK | MB_ICONERROR);
  }
}

bool PumpWaitingMessages(TMessageLoop* loop) {
  MSG msg{};
  while (!(loop && loop->Terminated()) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      if (loop) loop->QuitMet(static_cast<int>(msg.wParam));
      return false;
    }
    Dispatch(loop, msg);
  }
  return true;
}
