// The application object: title, the message loop, minimise/restore of the whole program,
// and the default handling of an exception that reaches the loop (a message box with its
// text).
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

class TApplication {
 public:
  explicit TApplication(HINSTANCE instance) : instance_(instance) {}

  HINSTANCE Instance() const { return instance_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  HWND MainWindow() const { return main_window_; }
  void SetMainWindow(HWND window) { main_window_ = window; }

  // Called for every message before it is dispatched; returns true when it was handled
  // (accelerators, modeless dialogs).
  std::function<bool(MSG&)> PreTranslateMessage;

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  void Minimize();
  void Restore();
  void Terminate() { PostQuitMessage(0); }

  // A message box captioned with the application title, owned by the main window.
  int ShowMessageBox(const std::string& text, UINT flags) const;
  void HandleException(const std::exception& error) const;

 private:
  HINSTANCE instance_;
  HWND main_window_ = nullptr;
  std::string title_;
};
