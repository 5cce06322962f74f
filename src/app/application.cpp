#include "app/application.h"

namespace {
TApplication* the_application = nullptr;
}

TApplication* Application() { return the_application; }

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {
  if (!the_application) the_application = this;
}

TApplication::~TApplication() {
  if (the_application == this) the_application = nullptr;
}

void TApplication::Dispatch(MSG& msg) {
  if (PreTranslateMessage && PreTranslateMessage(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

int TApplication::Run() {
  while (!terminated_) HandleMessage();
  return exit_code_;
}

void TApplication::HandleMessage() {
  LookAtTheDisplayNowAndThen();
  MSG msg{};
  const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0) {
    exit_code_ = static_cast<int>(msg.wParam);
    terminated_ = true;
  } else if (got < 0) {
    terminated_ = true;
  } else {
    Dispatch(msg);
  }
}

// Under Wine, once a thread has taken 200 messages without waiting for its queue, as in a
// transfer over a socket, each further message makes it read the display's connection twice
// until it waits again: about ten system calls a message, a seventh of the time of a 1 GiB
// loopback receive. A wait of no time now and then reads the display once and starts that
// count again. On Windows it only looks whether input waits.
void TApplication::LookAtTheDisplayNowAndThen() {
  constexpr unsigned kMessagesBetweenLooks = 64;
  if (++messages_since_look_ < kMessagesBetweenLooks) return;
  messages_since_look_ = 0;
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TApplication::ProcessMessages() {
  MSG msg{};
  while (!terminated_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      exit_code_ = static_cast<int>(msg.wParam);
      terminated_ = true;
      return;
    }
    Dispatch(msg);
  }
}

void TApplication::Minimize() {
  if (main_window_) ShowWindow(main_window_, SW_MINIMIZE);
}

void TApplication::Restore() {
  if (main_window_ && IsIconic(main_window_)) ShowWindow(main_window_, SW_RESTORE);
}

void TApplication::HideTaskbarButton() {
  // Queued rather than done at once: called while the window is being minimised, a direct
  // hide leaves the window half hidden, and under Wine the unfinished minimise then
  // brings the window back.
  if (main_window_) ShowWindowAsync(main_window_, SW_HIDE);
}

void TApplication::ShowTaskbarButton() {
  if (main_window_ && !IsWindowVisible(main_window_)) {
    ShowWindow(main_window_, minimized_ ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
  }
}

void TApplication::MainWindowSized(WPARAM size_type) {
  if (size_type == SIZE_MINIMIZED) {
    if (minimized_) return;
    minimized_ = true;
    if (OnMinimize) OnMinimize();
  } else if (size_type == SIZE_RESTORED || size_type == SIZE_MAXIMIZED) {
    if (!minimized_) return;
    minimized_ = false;
    if (OnRestore) OnRestore();
  }
}

int TApplication::ShowMessageBox(const std::string& text, UINT flags) const {
  return MessageBoxA(main_window_, text.c_str(), title_.c_str(), flags);
}

void TApplication::HandleException(const std::exception& error) const {
  ShowMessageBox(error.what(), MB_OK | MB_ICONERROR);
}
