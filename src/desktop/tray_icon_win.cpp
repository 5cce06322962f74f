/*
 * Decides when a TTaskTrayIcon's icon shows: IconWanted combines visible_, minimized_ and the
 * host's minimised state, and each setter rechecks it unless loading_ holds, which Loaded ends.
 * TTrayIcon takes over the host's minimise and restore handlers to show the icon and hide the
 * taskbar button while the program is minimised. KeepReachable brings a hidden button back when
 * the icon is gone. The hidden window's messages come back through the callback into
 * HandleMessage, which turns mouse notifications into the On events or a pop-up menu.
 * TIconAnimation is a thread that posts one animation message per period while visible_ holds and
 * the period is nonzero.
 */
#include "desktop/tray_icon_win.h"

#include "base/win/message_loop_win.h"

// ---------------------------------------------------------------------------------------
// TIconAnimation

TIconAnimation::TIconAnimation(HWND target, const std::atomic<bool>& visible,
                               const std::atomic<std::uint32_t>& interval)
    : target_(target),
      visible_(visible),
      interval_(interval),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  // The thread reads TTrayIcon's own visible_ and interval_ through references, since atomics
  // cannot be copied, and posts to target_. The TTrayIcon must therefore outlive it, which is why
  // its destructor resets animation_ first.
  thread_.reset(CreateThread(nullptr, 0, &TIconAnimation::ThreadProc, this, 0, nullptr));
}

TIconAnimation::~TIconAnimation() {
  // The stop event is manual-reset, so it stays signalled for whichever wait the thread is in. The
  // join keeps the events alive until the thread has returned.
  SetEvent(stop_.get());
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI TIconAnimation::ThreadProc(void* self) {
  static_cast<TIconAnimation*>(self)->Execute();
  return 0;
}

void TIconAnimation::Execute() {
  const HANDLE park[] = {stop_.get(), wake_.get()};
  for (;;) {
    const std::uint32_t interval = interval_;
    // Parked while the period is 0 or the icon is hidden. The wait ends either on stop, which
    // returns, or on the auto-reset wake event, after which both values are read again.
    if (interval == 0 || !visible_) {
      if (WaitForMultipleObjects(2, park, FALSE, INFINITE) == WAIT_OBJECT_0) return;
      continue;
    }
    // One step at a time: a busy user-interface thread does not get a pile of them.
    if (!step_pending_.exchange(true)) PostMessageA(target_, kTrayAnimationMessage, 0, 0);
    if (WaitForSingleObject(stop_.get(), interval) == WAIT_OBJECT_0) return;
  }
}

// ---------------------------------------------------------------------------------------
// TTrayIcon

TTrayIcon::TTrayIcon(TTrayIconHost& host, HWND owner_window, std::uint32_t shell_version)
    : host_(host),
      owner_window_(owner_window),
      task_tray_icon_(std::make_unique<TTaskTrayIcon>(shell_version)) {
  task_tray_icon_->SetTip(tip_help_);
  task_tray_icon_->SetCallback([this](UINT message, WPARAM wparam, LPARAM lparam) {
    return HandleMessage(message, wparam, lparam);
  });
  // The host's previous handlers are kept, called first by ApplicationMinimize and
  // ApplicationRestore, and put back by the destructor.
  saved_on_minimize_ = std::exchange(host_.OnMinimize, [this] { ApplicationMinimize(); });
  saved_on_restore_ = std::exchange(host_.OnRestore, [this] { ApplicationRestore(); });
}

TTrayIcon::~TTrayIcon() {
  // The animation thread goes first, since it reads visible_ and interval_ and posts to the hidden
  // window. The callback goes before DeleteIcon so that no message reaches this half-destroyed
  // object.
  animation_.reset();
  task_tray_icon_->SetCallback(nullptr);
  task_tray_icon_->DeleteIcon();
  host_.OnMinimize = std::move(saved_on_minimize_);
  host_.OnRestore = std::move(saved_on_restore_);
  for (TPopupMenu* menu : {lbutton_menu_, rbutton_menu_}) {
    if (menu) menu->RemoveFreeNotification(this);
  }
}

void TTrayIcon::Loaded() {
  loading_ = false;
  if (IconWanted()) ShowTrayIcon();
}

bool TTrayIcon::IconWanted() const {
  // An icon tied to the minimised state is wanted only while the host is minimised: visible_ true,
  // minimized_ true and a restored host give false.
  return visible_ && (!minimized_ || host_.IsMinimized());
}

HICON TTrayIcon::CurrentIconHandle() {
  // Tries this object's own copy first, then the picked entry of the resource list loaded shared
  // at 16×16, then the program's MAINICON. The setters clamp resource_icon_id_ into the list or to
  // -1.
  if (icon_) return icon_.get();
  if (!resource_icon_list_.empty() && resource_icon_id_ >= 0) {
    const std::string& name = resource_icon_list_[static_cast<std::size_t>(resource_icon_id_)];
    resource_icon_ = static_cast<HICON>(
        LoadImageA(host_.Instance(), name.c_str(), IMAGE_ICON, 16, 16, LR_SHARED));
    return resource_icon_;
  }
  return LoadIconA(host_.Instance(), "MAINICON");
}

void TTrayIcon::ShowTrayIcon() {
  task_tray_icon_->SetIconHandle(CurrentIconHandle());
  if (!task_tray_icon_->ShowIcon()) return;
  StartAnimation();
  visible_ = true;
}

void TTrayIcon::HideTrayIcon() {
  ParkAnimation();
  task_tray_icon_->HideIcon();
}

void TTrayIcon::UpdateTrayIcon() {
  task_tray_icon_->SetIconHandle(CurrentIconHandle());
  // The handle goes into the record even when the icon is not wanted, so the next show uses it;
  // ModifyIcon adds the icon if it is not shown yet.
  if (IconWanted()) task_tray_icon_->ModifyIcon();
}

void TTrayIcon::StartAnimation() {
  if (!visible_ || interval_ == 0) return;
  if (!animation_) {
    animation_ =
        std::make_unique<TIconAnimation>(task_tray_icon_->WindowHandle(), visible_, interval_);
  }
  animation_->Wake();
}

void TTrayIcon::ParkAnimation() {
  // The thread parks itself once it sees the icon hidden or the period 0; nothing to do but
  // let it look.
  if (animation_) animation_->Wake();
}

void TTrayIcon::AnimationStep() {
  if (animation_) animation_->StepDone();
  // An OnIconAnimation handler picks the icon itself. Otherwise the list is cycled: with three
  // names, 2 wraps to 0 and -1 starts at 0. A one-name list re-sets 0 at each step, which
  // SetResourceIconID lets through.
  if (OnIconAnimation) {
    OnIconAnimation(*this);
    UpdateTrayIcon();
    return;
  }
  if (resource_icon_list_.empty()) return;
  const int next = resource_icon_id_ + 1;
  SetResourceIconID(next >= static_cast<int>(resource_icon_list_.size()) ? 0 : next);
}

void TTrayIcon::SetVisible(bool value) {
  visible_ = value;
  if (loading_) return;
  if (IconWanted()) {
    ShowTrayIcon();
  } else {
    HideTrayIcon();
    KeepReachable();
  }
}

void TTrayIcon::SetMinimized(bool value) {
  minimized_ = value;
  if (loading_) return;
  if (IconWanted()) {
    UpdateTrayIcon();
  } else {
    HideTrayIcon();
    KeepReachable();
  }
}

void TTrayIcon::KeepReachable() {
  // A program minimised to the tray whose icon went would have no way back: its taskbar
  // button returns instead.
  if (taskbar_button_hidden_ && !task_tray_icon_->Visible()) {
    host_.ShowTaskbarButton();
    taskbar_button_hidden_ = false;
  }
}

void TTrayIcon::SetIcon(HICON icon) {
  // A copy is kept, so the caller's handle stays the caller's. Null falls back to the resource
  // list or MAINICON.
  icon_.reset(icon ? CopyIcon(icon) : nullptr);
  if (!loading_) UpdateTrayIcon();
}

void TTrayIcon::SetTipHelp(const std::string& text) {
  tip_help_ = text;
  task_tray_icon_->SetTip(text);
  if (!loading_) UpdateTrayIcon();
}

int TTrayIcon::ResourceIconID() const {
  if (resource_icon_id_ >= static_cast<int>(resource_icon_list_.size())) return 0;
  return resource_icon_id_;
}

void TTrayIcon::SetResourceIconID(int value) {
  // Clamping: with four names, 9 becomes 3 and -5 becomes -1; with no names, every value becomes
  // -1. A new id drops an icon set by SetIcon.
  if (value == resource_icon_id_ && value != 0) return;
  icon_.reset();
  const int last = static_cast<int>(resource_icon_list_.size()) - 1;
  if (value > last) value = last;
  if (value < 0) value = -1;
  resource_icon_id_ = value;
  if (!loading_ && IconWanted()) UpdateTrayIcon();
}

void TTrayIcon::SetResourceIconList(const std::vector<std::string>& names) {
  if (resource_icon_list_.empty()) {
    resource_icon_list_ = names;
    if (!loading_ && IconWanted()) UpdateTrayIcon();
    return;
  }
  // With no resource icon picked the list is only replaced: nothing shown depends on it.
  if (resource_icon_id_ < 0) {
    resource_icon_list_ = names;
    return;
  }
  // The picked name is copied before the list is replaced, and the tray is refreshed only when the
  // clamped id now names something else. With old [a, b, c] at 2, a new [x, c] clamps the id to 1,
  // still c, so there is no refresh; a new [a] gives 0, which is a, so the tray is refreshed.
  const std::string selected = resource_icon_list_[static_cast<std::size_t>(resource_icon_id_)];
  resource_icon_list_ = names;
  const int last = static_cast<int>(resource_icon_list_.size()) - 1;
  if (resource_icon_id_ > last) resource_icon_id_ = last;
  const bool changed = resource_icon_id_ < 0 ||
                       resource_icon_list_[static_cast<std::size_t>(resource_icon_id_)] != selected;
  if (!loading_ && IconWanted() && changed) UpdateTrayIcon();
}

void TTrayIcon::SetInterval(std::uint32_t value) {
  value = tray::ClampAnimationInterval(value);
  if (value == interval_) return;
  interval_ = value;
  if (loading_) return;
  // A nonzero period with visible_ set starts or wakes the thread; otherwise the thread is woken
  // so that it parks.
  if (visible_ && interval_ != 0) {
    StartAnimation();
  } else {
    ParkAnimation();
  }
}

void TTrayIcon::SetToolTipStyle(const TToolTipStyle& style) {
  ToolTipStyle().UseDefault = style.UseDefault;
  ToolTipStyle().BackGroundColor = style.BackGroundColor;
}

void TTrayIcon::SetMenu(TPopupMenu*& slot, TPopupMenu* menu) {
  TPopupMenu* old = slot;
  slot = menu;
  // slot is already updated, so a menu still held by the other button keeps its notification. A
  // menu set into both slots is registered only once, because FreeNotification skips duplicates.
  if (old && old != lbutton_menu_ && old != rbutton_menu_) old->RemoveFreeNotification(this);
  if (menu) menu->FreeNotification(this);
}

void TTrayIcon::Notification(const void* component) {
  if (lbutton_menu_ == component) lbutton_menu_ = nullptr;
  if (rbutton_menu_ == component) rbutton_menu_ = nullptr;
}

bool TTrayIcon::ShowBalloonHelp(const std::string& title, const std::string& text,
                                TBalloonIconType icon, int timeout_ms) {
  return task_tray_icon_->ShowBalloon(title, text, icon, timeout_ms);
}

void TTrayIcon::ApplicationMinimize() {
  if (saved_on_minimize_) saved_on_minimize_();
  if (visible_ && minimized_) ShowTrayIcon();
  // The taskbar button goes only while the icon is there to bring the window back: a shell
  // that refused the icon leaves the window on the taskbar.
  if (visible_ && hide_on_taskbar_ && task_tray_icon_->Visible()) {
    host_.HideTaskbarButton();
    taskbar_button_hidden_ = true;
  }
}

void TTrayIcon::ApplicationRestore() {
  // Cleared before the chained handler runs. The icon goes only when it belongs to the minimised
  // state, and the owner window is then brought forward.
  taskbar_button_hidden_ = false;
  if (saved_on_restore_) saved_on_restore_();
  if (!minimized_) return;
  HideTrayIcon();
  if (owner_window_ && IsWindow(owner_window_)) SetForegroundWindow(owner_window_);
}

LRESULT TTrayIcon::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kTrayCallbackMessage:
      TrayNotification(wparam, lparam);
      return 0;
    case kTaskbarRestartMessage:
      // The old thread is joined and a new one started if visible_ and the period allow.
      if (animation_) {
        animation_.reset();
        StartAnimation();
      }
      // A new taskbar may not have taken the icon back.
      KeepReachable();
      if (OnRestartTaskbar) OnRestartTaskbar(*this);
      return 0;
    case kTrayAnimationMessage:
      AnimationStep();
      return 0;
    case WM_QUERYENDSESSION:
      // The hidden window always agrees to end the session.
      return 1;
  }
  return DefWindowProcA(task_tray_icon_->ExistingWindow(), message, wparam, lparam);
}

void TTrayIcon::PopupOrMouseDown(TPopupMenu* menu, TMouseButton button, TShiftState shift,
                                 POINT at) {
  if (menu && auto_popup_) {
    // The menu closes when the user clicks elsewhere only if its thread is in the
    // foreground. The program's own window may be hidden in the tray: bringing it forward
    // would show it, so the icon's hidden window takes the foreground instead.
    SetForegroundWindow(task_tray_icon_->WindowHandle());
    PumpWaitingMessages(TMessageLoop::Current());
    menu->PopupComponent = this;
    // Tracked by the hidden window too: a hidden owner window would be shown by it.
    menu->Popup(at.x, at.y, task_tray_icon_->WindowHandle());
    return;
  }
  if (OnMouseDown) OnMouseDown(*this, button, shift, at.x, at.y);
}

void TTrayIcon::TrayNotification(WPARAM wparam, LPARAM lparam) {
  POINT at{};
  // The position is the cursor's at the time the notification is handled, and each button's shift
  // state holds just that button. lparam carries the mouse message or one of the enter, leave and
  // click codes.
  GetCursorPos(&at);
  const TShiftState left{true, false, false}, right{false, true, false}, middle{false, false, true},
      none{};
  switch (lparam) {
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(*this, none, at.x, at.y);
      break;
    case WM_LBUTTONDOWN:
      PopupOrMouseDown(lbutton_menu_, TMouseButton::mbLeft, left, at);
      break;
    case WM_LBUTTONUP:
      if (OnMouseUp) OnMouseUp(*this, TMouseButton::mbLeft, left, at.x, at.y);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(*this);
      break;
    case WM_RBUTTONDOWN:
      PopupOrMouseDown(rbutton_menu_, TMouseButton::mbRight, right, at);
      break;
    case WM_RBUTTONUP:
      if (OnMouseUp) OnMouseUp(*this, TMouseButton::mbRight, right, at.x, at.y);
      break;
    case WM_RBUTTONDBLCLK:
      if (OnRDblClick) OnRDblClick(*this);
      break;
    case WM_MBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(*this, TMouseButton::mbMiddle, middle, at.x, at.y);
      break;
    case WM_MBUTTONUP:
      if (OnMouseUp) OnMouseUp(*this, TMouseButton::mbMiddle, middle, at.x, at.y);
      break;
    case kTrayMouseEnter:
      if (OnMouseEnter) OnMouseEnter(*this);
      break;
    case kTrayMouseLeave:
      if (OnMouseExit) OnMouseExit(*this);
      break;
    case kTrayMouseClick:
      // A wparam above 2 has no TMouseButton and is dropped.
      if (OnMouseClick && wparam <= 2) {
        OnMouseClick(*this, static_cast<TMouseButton>(wparam), none, at.x, at.y);
      }
      break;
  }
}
