// The main window's tray icon: minimise to the notification area, its menu, the restore on
// double click, and the balloon that shows a first-time user where the program went.
#include "app/main_form_win.h"

void TZRKMainForm::CreateTrayIcon() {
  BuildTrayMenu();
  ZRKTrayIcon = std::make_unique<TTrayIcon>(application_, handle_);
  TTrayIcon& icon = *ZRKTrayIcon;
  icon.BeginLoading();
  icon.SetTipHelp("Tip");
  icon.SetMinimized(true);
  icon.SetHideOnTaskBar(true);
  icon.SetResourceIconID(-1);
  icon.SetCheckSingleDoubleClick(true);
  icon.SetBalloonHelpTimeOut(0);
  icon.ToolTipStyle().UseDefault = true;
  icon.SetRButtonPopupMenu(&ZRKTrayPopupMenu);
  icon.OnDblClick = [this](TTrayIcon&) { ViewRestoreExecute(); };
  icon.Loaded();
}

void TZRKMainForm::StartTipTimer() {
  if (!ProSetting.FirstStart || !ProSetting.AutoTasktray) return;
  SetTimer(handle_, kTipTimerId, kTipTimerInterval, nullptr);
}

void TZRKMainForm::ZRKMainTipTimerTimer() {
  KillTimer(handle_, kTipTimerId);
  const bool shown = ZRKTrayIcon->ShowBalloonHelp(
      "☆お知らせ☆", "最小化時にはここにいますよっ♪\r\n              （・ω・）ノ",
      TBalloonIconType::bitInfo, 10000);
  // Shown once: a balloon that could not be shown is tried again at the next start.
  if (shown) ProSetting.FirstStart = false;
}
