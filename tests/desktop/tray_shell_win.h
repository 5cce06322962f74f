// What Wine's shell shows of notification icons, for tests. Without a system tray on the X
// display, Wine's explorer shows the icons in a window of its own ("Wine System Tray", class
// __winex11_standalone_tray) with one child window (__winex11_tray_icon) per shown icon; a
// hidden icon has none. Balloons are tool-tip windows of the explorer's process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tray_shell {

// Icons the shell shows now.
int ShownIcons();
// The screen rectangle of the icon the shell shows, when it shows exactly one.
bool OnlyShownIconRect(RECT* rect);
// Whether the shell has an icon (shown or hidden) of this window and the number 1: a change
// of nothing succeeds only for an icon it knows.
bool ShellKnows(HWND window);
// Adds (NIM_ADD) or removes (NIM_DELETE) an icon of `window` behind its owner's back, as
// another program could.
bool ForeignNotify(DWORD operation, HWND window);
// A balloon tool tip of the shell on screen.
bool BalloonOnScreen();
// The text of the balloon the shell shows (converted as the tips are), read from the shell's
// own memory; false when it shows none or it cannot be read. (Its title cannot be read back:
// this Wine's tool tips leave TTM_GETTITLE unanswered.)
bool BalloonText(std::string* text);
// The texts of the shell's tool tips for its icons (converted from UTF-16 to the ANSI code
// page), read from the shell's own memory: the tip of an icon as the shell took it.
std::vector<std::string> IconTipTexts();

}  // namespace tray_shell
