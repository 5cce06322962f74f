// A library the driver loads into the program under test to read its menus: under Wine a
// menu handle is good only in the process that made it, so the items are listed from inside.
#include "menu_probe_win.h"

#include <cstring>
#include <string>

namespace {

void ListItems(HMENU menu, const std::string& indent, std::string& out) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      out += indent + "-\n";
      continue;
    }
    char text[512] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
    out += indent + text + "\n";
    if (info.hSubMenu) ListItems(info.hSubMenu, indent + "  ", out);
  }
}

}  // namespace

// Run by the driver in a thread of the program, with a MenuProbeBlock in its memory.
extern "C" __declspec(dllexport) DWORD WINAPI ListMenu(void* parameter) {
  auto* block = static_cast<MenuProbeBlock*>(parameter);
  if (!IsMenu(block->menu)) return 0;
  std::string out;
  ListItems(block->menu, "", out);
  const std::size_t size = out.size() < sizeof(block->text) ? out.size() : sizeof(block->text) - 1;
  std::memcpy(block->text, out.data(), size);
  block->text[size] = '\0';
  return 1;
}
