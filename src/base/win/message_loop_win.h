// TMessageLoop: a thread's message loop, and the one way code that waits (a socket, the HTTP
// client, a synchronous socket call, the tray) dispatches the messages waiting meanwhile.
//
// The rule for WM_QUIT, wherever it is met: it is taken from the queue and ends the pumping
// at once; the thread's loop, when one is installed, is then terminated with the quit's exit
// code (Run returns it), and every wait on that thread gives up.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>

class TMessageLoop {
 public:
  // The loop becomes the calling thread's current loop while it lives, unless the thread
  // already has one.
  TMessageLoop();
  ~TMessageLoop();
  TMessageLoop(const TMessageLoop&) = delete;
  TMessageLoop& operator=(const TMessageLoop&) = delete;

  // The calling thread's loop, or nullptr when none is installed (a worker thread, a test).
  static TMessageLoop* Current();

  // Called for every message before it is dispatched; returns true when it was handled
  // (accelerators, modeless dialogs).
  std::function<bool(MSG&)> PreTranslateMessage;
  // Shows an exception that reached the loop (see ReportException).
  std::function<void(const std::exception&)> OnException;

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // Waits for one message and dispatches it, as Run does; a WM_QUIT ends Run.
  void HandleMessage();
  // Dispatches every message waiting in the queue, as Run does, and returns when none is
  // left. A WM_QUIT met here ends Run at once, with its exit code.
  void ProcessMessages();
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exit_code_; }

  // The loop's report of an exception that no one else handled: OnException when set,
  // else a plain error box.
  void ReportException(const std::exception& error) const;
  // The same through the thread's loop, or a plain error box without one.
  static void ReportExceptionOnThisThread(const std::exception& error);

  // Called by any pump that met WM_QUIT.
  void QuitMet(int exit_code);

 private:
  void LookAtTheDisplayNowAndThen();

  bool installed_ = false;
  bool terminated_ = false;
  int exit_code_ = 0;
  unsigned messages_since_look_ = 0;
};

// Dispatches every message waiting in the calling thread's queue and returns when none is
// left. With `loop`, messages go through its PreTranslateMessage first and the pumping stops
// once the loop is terminated. Returns false when a WM_QUIT was met (taken from the queue and,
// with `loop`, ending it); true otherwise.
bool PumpWaitingMessages(TMessageLoop* loop);
