// Modal dialogs built in code: an empty frame whose controls the dialog places itself, in
// pixels (dialog units would scale the layout with the font), and the plumbing from the
// system's dialog procedure to the object behind the dialog.
#pragma once

#include <windows.h>

#include <exception>
#include <utility>

// Runs a modal dialog on an empty frame of the given style, with no controls, no caption and
// no menu; `object` comes back with WM_INITDIALOG (see DialogObject). Returns what the dialog
// was ended with, or -1 when it could not be made.
inline INT_PTR RunEmptyDialog(HWND owner, DWORD style, DLGPROC procedure, void* object) {
#pragma pack(push, 2)
  struct EmptyDialogTemplate {
    DLGTEMPLATE header;
    WORD menu = 0;
    WORD window_class = 0;
    WORD title = 0;
  };
#pragma pack(pop)
  EmptyDialogTemplate dialog{};
  dialog.header.style = style;
  return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &dialog.header, owner, procedure,
                                 reinterpret_cast<LPARAM>(object));
}

// The object a dialog's messages are for: WM_INITDIALOG brings it, and it is kept with the
// dialog for the messages after. Null for the few messages that come before WM_INITDIALOG.
template <typename Object>
Object* DialogObject(HWND dialog, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    return reinterpret_cast<Object*>(lparam);
  }
  return reinterpret_cast<Object*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// No exception may cross the system's dispatcher: one thrown while handling a message ends the
// dialog and waits here until the code that ran the dialog throws it again.
class DialogFailure {
 public:
  // What `handle` returns; when it throws, TRUE, after the dialog was ended with `result`.
  template <typename Handle>
  INT_PTR Guard(HWND dialog, INT_PTR result, Handle&& handle) {
    try {
      return std::forward<Handle>(handle)();
    } catch (...) {
      error_ = std::current_exception();
      EndDialog(dialog, result);
      return TRUE;
    }
  }

  // Throws the kept exception, if any, and forgets it.
  void RethrowIfAny() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  std::exception_ptr error_;
};
