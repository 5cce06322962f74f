// What the driver hands the menu probe (menu_probe_win.cpp) in the program's memory, and gets
// back: a menu handle of that process in, its items as text out.
#pragma once

#include <windows.h>

struct MenuProbeBlock {
  HMENU menu;
  // One line per item, "\n" ended: its text as GetMenuStringA gives it, "-" for a separator;
  // the items of a submenu follow their parent's line, each indented by two spaces more.
  char text[32768];
};
