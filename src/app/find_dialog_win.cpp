/*
 * Wraps the system's modeless find dialog in an object that owns its FINDREPLACEA and text buffer,
 * which the dialog keeps using while it is open. Execute creates the dialog once and afterwards
 * only moves and shows it. The owner passes the registered notification to HandleMessage, which
 * clears the handle when the dialog closes or calls OnFind on find next.
 */
#include "app/find_dialog_win.h"

TFindDialog::TFindDialog() : message_(RegisterWindowMessageA(FINDMSGSTRINGA)) {}

TFindDialog::~TFindDialog() {
  if (handle_) DestroyWindow(handle_);
}

void TFindDialog::Execute(HWND owner, POINT screen_point) {
  if (!handle_) {
    data_ = {};
    data_.lStructSize = sizeof(data_);
    data_.hwndOwner = owner;
    data_.Flags = FR_DOWN;
    data_.lpstrFindWhat = buffer_.data();
    data_.wFindWhatLen = static_cast<WORD>(buffer_.size());
    handle_ = ::FindTextA(&data_);
    if (!handle_) return;
  }
  SetWindowPos(handle_, nullptr, screen_point.x, screen_point.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(handle_, SW_SHOW);
  SetForegroundWindow(handle_);
}

void TFindDialog::HandleMessage(LPARAM lparam) {
  const auto* data = reinterpret_cast<const FINDREPLACEA*>(lparam);
  if (data->Flags & FR_DIALOGTERM) {
    handle_ = nullptr;  // the dialog destroys itself
    return;
  }
  if ((data->Flags & FR_FINDNEXT) && OnFind) OnFind(*this);
}

bool TFindDialog::IsDialogMessage(MSG& msg) {
  return handle_ && ::IsDialogMessageA(handle_, &msg);
}
