/*
 * Defines the application object's window side: its registration as the program's Application(),
 * the forwarding of exceptions from the loop to a message box, minimise and restore of the main
 * window, and the taskbar button. Each minimise, restore and taskbar call does nothing while no
 * main window is set.
 */
#include "app/application_win.h"

namespace {
// Set by the first constructor and cleared only by that object's destructor; an object made
// meanwhile is never registered.
TApplication* the_application = nullptr;
}

TApplication* Application() { return the_application; }

TApplication::TApplication(HINSTANCE instance)
    : PreTranslateMessage(loop_.PreTranslateMessage), instance_(instance) {
  if (!the_application) the_application = this;
  // Exceptions reaching the loop end up in a message box with their text.
  loop_.OnException = [this](const std::exception& error) { HandleException(error); };
}

TApplication::~TApplication() {
  if (the_application == this) the_application = nullptr;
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

// Only changes of state fire a handler: a repeated SIZE_MINIMIZED is ignored, a maximise counts as
// coming back, and other size types change nothing.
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
