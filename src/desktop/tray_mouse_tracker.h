// What the notification icon makes of the shell's raw mouse notifications, without the
// system: mouse enter (first move), mouse leave (the cursor outside the area seen so far),
// and single clicks told apart from double clicks by a timer of the double-click time.
// The caller feeds it the notifications and carries out the reactions it returns.
#pragma once

#include <array>

namespace tray {

enum class TrayButton { kLeft = 0, kRight = 1, kMiddle = 2 };

struct TrayPoint {
  int x = 0;
  int y = 0;
};

// The area the cursor was seen in while over the icon; borders belong to it.
class HoverRect {
 public:
  // Seen at `point`: an empty area becomes the point; one that would grow wider or taller
  // than 32 pixels starts again at the point alone.
  void Include(TrayPoint point);
  bool Contains(TrayPoint point) const;
  void Clear() { empty_ = true; }
  bool Empty() const { return empty_; }

 private:
  bool empty_ = true;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

class TrayMouseTracker {
 public:
  static constexpr int kNoButton = -1;
  struct Reaction {
    bool entered = false;  // send the mouse-enter notification
    bool start_click_timer = false;
    int click = kNoButton;           // send a click notification of this button
    int synthetic_down = kNoButton;  // post a synthetic button down of this button
  };

  bool CheckSingleDoubleClick = true;

  Reaction MouseMove(TrayPoint cursor);
  // `real` is false for the synthetic down that follows a double click: it marks nothing.
  void ButtonDown(TrayButton button, bool real);
  Reaction ButtonUp(TrayButton button);
  Reaction DoubleClick(TrayButton button);
  // The click timer went off (the caller stops it).
  Reaction ClickTimer();
  // True when the mouse was inside and `cursor` now lies outside the area seen: it is then
  // marked outside.
  bool LeaveCheck(TrayPoint cursor);

  bool Inside() const { return inside_; }
  bool ClickPending() const { return click_pending_; }
  void ClearHover() { hover_.Clear(); }

 private:
  bool& Down(TrayButton button) { return down_[static_cast<int>(button)]; }
  // A click of `button` if it is marked down; the pending click and its mark end either way.
  Reaction Click(TrayButton button);

  HoverRect hover_;
  std::array<bool, 3> down_{};
  bool inside_ = false;
  bool click_pending_ = false;
};

}  // namespace tray
