#include "app/application.h"

int TApplication::Run() {
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslateMessage && PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

void TApplication::Minimize() {
  if (main_window_) ShowWindow(main_window_, SW_MINIMIZE);
}

void TApplication::Restore() {
  if (main_window_ && IsIconic(main_window_)) ShowWindow(main_window_, SW_RESTORE);
}

int TApplication::ShowMessageBox(const std::string& text, UINT flags) const {
  return MessageBoxA(main_window_, text.c_str(), title_.c_str(), flags);
}

void TApplication::HandleException(const std::exception& error) const {
  ShowMessageBox(error.what(), MB_OK | MB_ICONERROR);
}
