/*
 * Tests TrayMouseTracker by running scripts of mouse notifications through it and comparing what
 * it asks for, written as short strings, with the expected list. Feed maps each Step to exactly
 * one tracker call and records the Reaction of those calls that return one. The table-driven test
 * covers clicks that wait for the click timer, and another test covers clicks reported at once
 * when CheckSingleDoubleClick is off. The last two tests cover entering and leaving the area the
 * mouse has crossed, and the size limit of HoverRect.
 */
#include "desktop/tray_mouse_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tray::TrayButton;
using tray::TrayMouseTracker;
using tray::TrayPoint;

// Runs a script of notifications through a tracker and writes down what it asks for:
// "enter", "timer", "click0", "down1" (synthetic), "leave".
struct Step {
  // button_or_x holds the button number for button steps and the x coordinate for move and check
  // steps; timer and double-click steps use neither field.
  enum Kind { kMove, kDown, kSyntheticDown, kUp, kDouble, kTimer, kCheck } kind;
  int button_or_x = 0;
  int y = 0;
};

std::vector<std::string> Feed(TrayMouseTracker& tracker, const std::vector<Step>& steps) {
  std::vector<std::string> out;
  // Fields are recorded in a fixed order (enter, timer, click, down), so expected lists must
  // follow that order within one reaction; a negative click or synthetic_down means none.
  auto note = [&](const TrayMouseTracker::Reaction& r) {
    if (r.entered) out.push_back("enter");
    if (r.start_click_timer) out.push_back("timer");
    if (r.click >= 0) out.push_back("click" + std::to_string(r.click));
    if (r.synthetic_down >= 0) out.push_back("down" + std::to_string(r.synthetic_down));
  };
  for (const Step& s : steps) {
    // The cast is made for every step but is only used by the button kinds.
    const auto button = static_cast<TrayButton>(s.button_or_x);
    switch (s.kind) {
      case Step::kMove:
        note(tracker.MouseMove({s.button_or_x, s.y}));
        break;
      case Step::kDown:
        // true marks a real press; the synthetic kind below passes false and is not recorded,
        // since ButtonDown returns nothing.
        tracker.ButtonDown(button, true);
        break;
      case Step::kSyntheticDown:
        tracker.ButtonDown(button, false);
        break;
      case Step::kUp:
        note(tracker.ButtonUp(button));
        break;
      case Step::kDouble:
        note(tracker.DoubleClick(button));
        break;
      case Step::kTimer:
        note(tracker.ClickTimer());
        break;
      case Step::kCheck:
        // LeaveCheck answers with a bool instead of a Reaction, so only "leave" can come from a
        // check.
        if (tracker.LeaveCheck({s.button_or_x, s.y})) out.push_back("leave");
        break;
    }
  }
  return out;
}

using V = std::vector<std::string>;

TEST(TrayMouseTracker, ClicksWithDoubleClickCheck) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    V expected;
  } cases[] = {
      {"single left click after the timer",
       {{Step::kDown, 0}, {Step::kUp, 0}, {Step::kTimer}},
       {"timer", "click0"}},
      {"single right click",
       {{Step::kDown, 1}, {Step::kUp, 1}, {Step::kTimer}},
       {"timer", "click1"}},
      {"double click: no click, a synthetic down that marks nothing",
       {{Step::kDown, 0},
        {Step::kUp, 0},
        {Step::kDouble, 0},
        {Step::kSyntheticDown, 0},
        {Step::kUp, 0},
        {Step::kTimer},
        {Step::kTimer}},
       {"timer", "down0", "timer"}},
      {"up without down gives no click", {{Step::kUp, 0}, {Step::kTimer}}, {"timer"}},
      {"a second up while pending starts no second timer",
       {{Step::kDown, 2}, {Step::kUp, 2}, {Step::kUp, 2}, {Step::kTimer}},
       {"timer", "click2"}},
      {"left wins over right when both went down",
       {{Step::kDown, 1}, {Step::kDown, 0}, {Step::kUp, 0}, {Step::kTimer}},
       {"timer", "click0"}},
      // A tick that found no button down must not leave the click pending for ever.
      {"after an empty tick the next click still comes",
       {{Step::kUp, 0}, {Step::kTimer}, {Step::kDown, 0}, {Step::kUp, 0}, {Step::kTimer}},
       {"timer", "timer", "click0"}},
      {"a stray tick does nothing", {{Step::kTimer}}, {}},
  };
  // Each case gets a fresh tracker, and after every script, including those ending in an empty or
  // stray tick, no click may stay pending.
  for (const auto& c : cases) {
    TrayMouseTracker tracker;
    EXPECT_EQ(Feed(tracker, c.steps), c.expected) << c.name;
    EXPECT_FALSE(tracker.ClickPending()) << c.name;
  }
}

TEST(TrayMouseTracker, ClicksWithoutDoubleClickCheck) {
  TrayMouseTracker tracker;
  // With the check off, an up after a real down reports its click at once and no timer is asked
  // for; the second up of button 0 and the up after the synthetic down of button 1 report nothing.
  tracker.CheckSingleDoubleClick = false;
  EXPECT_EQ(Feed(tracker, {{Step::kDown, 0},
                           {Step::kUp, 0},
                           {Step::kUp, 0},
                           {Step::kDown, 2},
                           {Step::kUp, 2},
                           {Step::kSyntheticDown, 1},
                           {Step::kUp, 1}}),
            (V{"click0", "click2"}));
}

TEST(TrayMouseTracker, EnterOnceAndLeaveOutsideTheAreaSeen) {
  TrayMouseTracker tracker;
  // Nothing has been seen yet, so even a point outside gives no leave.
  EXPECT_EQ(Feed(tracker, {{Step::kCheck, 0, 0}}), V{});  // never inside: no leave
  // The two moves span x 10..20 and y 30..40; both corners count as inside, and enter is reported
  // once, not once per move.
  EXPECT_EQ(Feed(tracker, {{Step::kMove, 10, 30},
                           {Step::kMove, 20, 40},
                           {Step::kCheck, 10, 30},  // corner: inside
                           {Step::kCheck, 20, 40},  // other corner: inside
                           {Step::kCheck, 15, 35}}),
            V{"enter"});
  EXPECT_TRUE(tracker.Inside());
  // x 21 is one past the right edge, so this gives the leave; the next check is already outside
  // and adds nothing.
  EXPECT_EQ(Feed(tracker, {{Step::kCheck, 21, 40}, {Step::kCheck, 500, 500}}), V{"leave"});
  EXPECT_FALSE(tracker.Inside());
  // Coming back after a leave reports enter again.
  EXPECT_EQ(Feed(tracker, {{Step::kMove, 20, 40}}), V{"enter"});
}

TEST(TrayMouseTracker, HoverAreaStartsAgainWhenItGrowsTooLarge) {
  tray::HoverRect area;
  EXPECT_FALSE(area.Contains({0, 0}));  // empty, even at the origin
  area.Include({0, 0});
  EXPECT_TRUE(area.Contains({0, 0}));
  // Points 0 and 32 give a span of 32, which still fits, so the area holds both.
  area.Include({32, 32});  // 32 wide and tall: still one area
  EXPECT_TRUE(area.Contains({16, 16}));
  // Adding x 33 would make the span 33, so the area restarts as this point alone and loses (16,
  // 16).
  area.Include({33, 10});  // would be 33 wide: the point alone
  EXPECT_TRUE(area.Contains({33, 10}));
  EXPECT_FALSE(area.Contains({16, 16}));
  area.Clear();
  EXPECT_FALSE(area.Contains({33, 10}));
}

}  // namespace
