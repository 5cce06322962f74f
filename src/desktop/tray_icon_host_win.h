// What the tray icon needs from the program that shows it: its module, its minimised state,
// its taskbar button and the minimise and restore notifications. The application implements
// it, so the tray never names the application.
#pragma once

#include <windows.h>

#include <functional>

class TTrayIconHost {
 public:
  // Run when the program has been minimised and when it comes back from that state. A
  // component that takes one over keeps the previous handler and calls it first.
  std::function<void()> OnMinimize;
  std::function<void()> OnRestore;

  virtual HINSTANCE Instance() const = 0;
  virtual bool IsMinimized() const = 0;
  // Takes the program's button off the taskbar, and puts it back for a minimised program.
  virtual void HideTaskbarButton() = 0;
  virtual void ShowTaskbarButton() = 0;

 protected:
  ~TTrayIconHost() = default;
};
