/*
 * Turns the shell's raw mouse notifications into Reactions the caller carries out, keeping a hover
 * area, an inside flag, a down mark per button and a pending-click flag. A real button down only
 * sets its mark, and the up then clicks at once or, with CheckSingleDoubleClick, starts the click
 * timer. A double click before the timer fires clears both the pending click and the mark.
 */
#include "desktop/tray_mouse_tracker.h"

namespace tray {

namespace {
constexpr int kMaxHoverSize = 32;
}

void HoverRect::Include(TrayPoint point) {
  if (!empty_) {
    const int left = point.x < left_ ? point.x : left_;
    const int top = point.y < top_ ? point.y : top_;
    const int right = point.x > right_ ? point.x : right_;
    const int bottom = point.y > bottom_ ? point.y : bottom_;
    // Example: an area from (10,10) to (40,40) that sees (45,20) would be 35 wide, so it restarts
    // at (45,20) alone.
    if (right - left <= kMaxHoverSize && bottom - top <= kMaxHoverSize) {
      left_ = left, top_ = top, right_ = right, bottom_ = bottom;
      return;
    }
  }
  empty_ = false;
  left_ = right_ = point.x;
  top_ = bottom_ = point.y;
}

bool HoverRect::Contains(TrayPoint point) const {
  return !empty_ && point.x >= left_ && point.x <= right_ && point.y >= top_ && point.y <= bottom_;
}

TrayMouseTracker::Reaction TrayMouseTracker::MouseMove(TrayPoint cursor) {
  hover_.Include(cursor);
  Reaction reaction;
  if (!inside_) {
    inside_ = true;
    reaction.entered = true;
  }
  return reaction;
}

void TrayMouseTracker::ButtonDown(TrayButton button, bool real) {
  if (real) Down(button) = true;
}

TrayMouseTracker::Reaction TrayMouseTracker::ButtonUp(TrayButton button) {
  if (!CheckSingleDoubleClick) return Click(button);
  Reaction reaction;
  if (!click_pending_) {
    click_pending_ = true;
    reaction.start_click_timer = true;
  }
  return reaction;
}

TrayMouseTracker::Reaction TrayMouseTracker::DoubleClick(TrayButton button) {
  click_pending_ = false;
  Down(button) = false;
  Reaction reaction;
  reaction.synthetic_down = static_cast<int>(button);
  return reaction;
}

TrayMouseTracker::Reaction TrayMouseTracker::ClickTimer() {
  if (!click_pending_) return {};
  // Left wins over right, and middle is only tried last; a click of an unmarked button sends
  // nothing.
  for (TrayButton button : {TrayButton::kLeft, TrayButton::kRight}) {
    if (Down(button)) return Click(button);
  }
  return Click(TrayButton::kMiddle);
}

TrayMouseTracker::Reaction TrayMouseTracker::Click(TrayButton button) {
  Reaction reaction;
  if (Down(button)) reaction.click = static_cast<int>(button);
  click_pending_ = false;
  Down(button) = false;
  return reaction;
}

bool TrayMouseTracker::LeaveCheck(TrayPoint cursor) {
  // Leave is reported once per entry.
  if (!inside_ || hover_.Contains(cursor)) return false;
  inside_ = false;
  return true;
}

}  // namespace tray
