// TPopupMenu: a pop-up menu opened at a screen point, as the tray icon's buttons open theirs.
#pragma once

#include <windows.h>

#include <vector>

#include "base/win/scoped_handle_win.h"

class TTrayIcon;

// A pop-up menu whose commands go to its owner window as WM_COMMAND. A tray icon that refers
// to it is told when it goes, and forgets it.
class TPopupMenu {
 public:
  TPopupMenu() = default;
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  void SetMenu(HMENU menu, HWND owner);
  HMENU Handle() const { return menu_.get(); }
  // Opens at a screen point and returns when the menu closes; the chosen command is posted
  // to the owner. `track_window` (the owner when nullptr) runs the menu.
  void Popup(int x, int y, HWND track_window = nullptr);
  // The component that opened the menu last.
  const void* PopupComponent = nullptr;

  void FreeNotification(TTrayIcon* icon);
  void RemoveFreeNotification(TTrayIcon* icon);

 private:
  ScopedMenu menu_;
  HWND owner_ = nullptr;
  std::vector<TTrayIcon*> watchers_;
};
