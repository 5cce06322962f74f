#include "desktop/popup_menu_win.h"

#include <algorithm>

#include "desktop/tray_icon_win.h"

TPopupMenu::~TPopupMenu() {
  // A watcher removes itself from the list while being told.
  while (!watchers_.empty()) {
    TTrayIcon* icon = watchers_.back();
    watchers_.pop_back();
    icon->Notification(this);
  }
}

void TPopupMenu::SetMenu(HMENU menu, HWND owner) {
  menu_.reset(menu);
  owner_ = owner;
}

void TPopupMenu::Popup(int x, int y, HWND track_window) {
  if (!menu_) return;
  if (!track_window) track_window = owner_;
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu_.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                       x, y, 0, track_window, nullptr));
  // Lets the menu close properly when the user clicks elsewhere next time.
  PostMessageA(track_window, WM_NULL, 0, 0);
  if (command != 0) PostMessageA(owner_, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void TPopupMenu::FreeNotification(TTrayIcon* icon) {
  if (std::find(watchers_.begin(), watchers_.end(), icon) == watchers_.end()) {
    watchers_.push_back(icon);
  }
}

void TPopupMenu::RemoveFreeNotification(TTrayIcon* icon) { std::erase(watchers_, icon); }
