// The main window's commands as data: one table gives each command its caption, category,
// shortcut and hint, and the menus are lists of commands. Menus, accelerators and the status
// bar's hints are all built from here.
#pragma once

#include <windows.h>

#include <span>

// Command ids double as menu item ids; kSeparator marks a separator line in a menu list.
enum CommandId : UINT {
  kSeparator = 0,
  kFileSaveAction = 100,
  kFileExit,
  kEditAllSelect,
  kEditCopy,
  kEditPaste,
  kEditClear,
  kEditFind,
  kEditEditMode,
  kEditExHidemaru,
  kEditExEmEditor,
  kViewStatusBar,
  kViewMostTop,
  kViewRestore,
  kToolOption,
  kToolMakeStartUp,
  kToolDelStartUp,
  kToolMakeStartMenu,
  kToolDelStartMenu,
  kToolMakeDesktop,
  kToolDelDesktop,
  kHelpVersion,
  kMenuHelpVerUp,
};

struct Action {
  CommandId id;
  const char* name;
  const char* category;
  const char* caption;
  const char* shortcut_text;  // shown after a TAB in the menu; nullptr for none
  BYTE shortcut_flags;        // FVIRTKEY | FCONTROL | FALT ...; 0 for none
  WORD shortcut_key;
  const char* hint;  // nullptr: the status bar shows an empty text
};

struct MenuDefinition {
  const char* caption;
  std::span<const CommandId> items;
};

std::span<const Action> AllActions();
const Action* FindAction(UINT id);
// The menu bar, top to bottom, and the pane's context menu.
std::span<const MenuDefinition> MainMenuDefinition();
std::span<const CommandId> PaneMenuDefinition();
// The tray icon's menu, without its closing "cancel" item (no command).
std::span<const CommandId> TrayMenuDefinition();
