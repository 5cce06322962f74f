// The application object: title, main window, minimise/restore of the whole program, the
// taskbar button, and the default handling of an exception that reaches the message loop (a
// message box with its text). The loop itself is the main thread's TMessageLoop, which the
// application owns and installs.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "base/win/message_loop_win.h"
#include "desktop/tray_icon_host_win.h"

class TApplication : public TTrayIconHost {
 public:
  // The first application object made becomes the program's Application() until it goes.
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  HINSTANCE Instance() const override { return instance_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // The main window is also the program's taskbar window.
  HWND MainWindow() const { return main_window_; }
  void SetMainWindow(HWND window) { main_window_ = window; }

  TMessageLoop& MessageLoop() { return loop_; }
  // Called for every message before it is dispatched; returns true when it was handled
  // (accelerators, modeless dialogs). The loop's own hook.
  std::function<bool(MSG&)>& PreTranslateMessage;

  // The loop's: see TMessageLoop.
  int Run() { return loop_.Run(); }
  void HandleMessage() { loop_.HandleMessage(); }
  void ProcessMessages() { loop_.ProcessMessages(); }
  bool Terminated() const { return loop_.Terminated(); }

  void Minimize();
  void Restore();
  bool IsMinimized() const override { return minimized_; }
  // Takes the program's button off the taskbar: the main window is the taskbar window, so
  // it is hidden; a restore shows it again.
  void HideTaskbarButton() override;
  // Puts the button back for a minimised program whose button was taken off.
  void ShowTaskbarButton() override;
  // The main window reports each WM_SIZE here; minimising and coming back fire OnMinimize
  // and OnRestore once each.
  void MainWindowSized(WPARAM size_type);
  void Terminate() { PostQuitMessage(0); }

  // A message box captioned with the application title, owned by the main window.
  int ShowMessageBox(const std::string& text, UINT flags) const;
  void HandleException(const std::exception& error) const;

 private:
  TMessageLoop loop_;
  HINSTANCE instance_;
  HWND main_window_ = nullptr;
  std::string title_;
  bool minimized_ = false;
};

// The program's application object, or nullptr when there is none (a test program).
TApplication* Application();
