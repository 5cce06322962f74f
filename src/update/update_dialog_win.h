// TUpdateWindow: the small modal dialog through which the user runs the online update. It
// holds the update agent ZUpdate1, starts a run from its button, shows the progress on a bar,
// the outcome on a label and the agent's log, newest line first, in a memo that a click on
// the label folds in and out.
//
//   TUpdateWindow window(owner, CreateZUpdate());
//   window.ShowModal();
//
// Closing the window (close box, Esc) during a run aborts the run's request; the window closes
// when the run has returned, and nothing of the run happens afterwards. The buttons are
// disabled while a run goes on.
//
// When a run succeeds the application has been asked to end (the quit message reaches the
// program's loop right after ShowModal returns).
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/win/scoped_handle_win.h"
#include "update/update_agent.h"

// Control ids, so a test can find the controls.
enum UpdateWindowControlId : int {
  kAnimate1 = 101,
  kLabel1,
  kGauge1,
  kButton1,
  kButton2,
  kMemo1,
};

class TUpdateWindow {
 public:
  static constexpr const char* kCaption = "ZUpdateWindow";
  static constexpr int kClientWidth = 400, kClientHeight = 209;
  // Outer heights: only the status part, or the log too.
  static constexpr int kFoldedHeight = 130, kUnfoldedHeight = 235;  // at 96 DPI
  static constexpr const char* kDefaultInfoURL =
      "https://update.zarnik.example/software/zarnik/v2.0.0/update2.0.0.134.zud";

  // Takes the agent and gives it the window's settings: the default InfoURL, AutoVerSet and
  // the window's three handlers.
  TUpdateWindow(HWND owner, std::unique_ptr<ZUpdate> agent);
  TUpdateWindow(const TUpdateWindow&) = delete;
  TUpdateWindow& operator=(const TUpdateWindow&) = delete;

  // Runs the dialog modally over the owner (disabled meanwhile) until it is closed.
  void ShowModal();

  // Shows an exception that reached a handler of the window (the program's default
  // exception display); the window stays open. Unset: a plain error box.
  std::function<void(const std::exception&)> OnException;

  std::unique_ptr<ZUpdate> ZUpdate1;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void HandleCommand(int id, int code);
  void CreateControls();
  void SetDesignSize();
  // Fonts, places and sizes of the controls from the design values at this density.
  void PlaceControls(int dots_per_inch);
  void DpiChanged(int dots_per_inch, const RECT& suggested);
  // Centres the window, at the size it has, over the owner (the work area without one).
  void PlaceOverOwner();
  void LayoutControls();
  HWND Control(int id) const { return GetDlgItem(handle_, id); }
  void SetHeight(int height);

  // Handlers
  void FormShow();
  void Label1Click();
  void Button1Click();
  void Button2Click();
  void ChangeStatsLabel(int code);
  void ZUpdate1Log(ZUpdate& sender, const std::string& log_msg);
  void ZUpdate1Progress(ZUpdate& sender, std::int32_t file_size, std::int32_t received);
  void ZUpdate1ConfirmDL(ZUpdate& sender, const std::string& new_ver, bool& do_dl);
  // Runs one of the agent's operations with the buttons disabled; a close asked for meanwhile
  // cancels it and takes effect once it has returned.
  template <typename Operation>
  void RunGuarded(Operation&& operation);
  void Close();

  HWND owner_;
  HWND handle_ = nullptr;
  ScopedGdiObject font_;
  ScopedGdiObject label_font_;
  int dpi_ = 96;  // the density the controls are laid out for
  ScopedModule shell_library_;
  bool running_ = false;
  bool close_pending_ = false;
};
