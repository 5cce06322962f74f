// ZRKFindDialog: the system's modeless find dialog. The owner learns of "find next" through
// OnFind and routes the dialog's keyboard messages through IsDialogMessage.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <array>
#include <functional>
#include <string>

class TFindDialog {
 public:
  TFindDialog();
  ~TFindDialog();
  TFindDialog(const TFindDialog&) = delete;
  TFindDialog& operator=(const TFindDialog&) = delete;

  // Shows the dialog with its top-left corner at `screen_point` (or moves it there if open).
  void Execute(HWND owner, POINT screen_point);
  HWND Handle() const { return handle_; }
  std::string FindText() const { return buffer_.data(); }

  // The registered message the dialog sends its owner; handle it with HandleMessage.
  UINT Message() const { return message_; }
  void HandleMessage(LPARAM lparam);
  bool IsDialogMessage(MSG& msg);

  std::function<void(TFindDialog&)> OnFind;

 private:
  UINT message_;
  HWND handle_ = nullptr;
  FINDREPLACEA data_{};
  std::array<char, 256> buffer_{};
};
