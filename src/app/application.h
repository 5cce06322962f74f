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
  // The first application object made becomes the program's Application() until it goes.
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  HINSTANCE Instance() const { return instance_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // The main window is also the program's taskbar window.
  HWND MainWindow() const { return main_window_; }
  void SetMainWindow(HWND window) { main_window_ = window; }

  // Called for every message before it is dispatched; returns true when it was handled
  // (accelerators, modeless dialogs).
  std::function<bool(MSG&)> PreTranslateMessage;

  // Run when the program has been minimised and when it comes back from that state. A
  // component that takes one over keeps the previous handler and calls it first.
  std::function<void()> OnMinimize;
  std::function<void()> OnRestore;

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // Waits for one message and dispatches it, as Run does; a WM_QUIT ends Run.
  void HandleMessage();
  // Dispatches every message waiting in the queue, as Run does, and returns when none is
  // left. A WM_QUIT met here ends Run at once, with its exit code.
  void ProcessMessages();
  bool Terminated() const { return terminated_; }

  void Minimize();
  void Restore();
  bool IsMinimized() const { return minimized_; }
  // Takes the program's button off the taskbar: the main window is the taskbar window, so
  // it is hidden; a restore shows it again.
  void HideTaskbarButton();
  // Puts the button back for a minimised program whose button was taken off.
  void ShowTaskbarButton();
  // The main window reports each WM_SIZE here; minimising and coming back fire OnMinimize
  // and OnRestore once each.
  void MainWindowSized(WPARAM size_type);
  void Terminate() { PostQuitMessage(0); }

  // A message box captioned with the application title, owned by the main window.
  int ShowMessageBox(const std::string& text, UINT flags) const;
  void HandleException(const std::exception& error) const;

 private:
  void Dispatch(MSG& msg);
  void LookAtTheDisplayNowAndThen();

  HINSTANCE instance_;
  HWND main_window_ = nullptr;
  std::string title_;
  bool minimized_ = false;
  bool terminated_ = false;
  int exit_code_ = 0;
  unsigned messages_since_look_ = 0;
};

// The program's application object, or nullptr when there is none (a test program).
TApplication* Application();
