// The system's directory chooser, which can also make a directory: a name typed into it that
// does not exist yet is created once the user agrees to.
#pragma once

#include <windows.h>

#include <string>

// Shows the chooser over `owner`, starting in `directory` (empty: the current directory).
// Returns true with the chosen (possibly just created) directory's full path in `directory`;
// false, with `directory` unchanged, when the user cancels. If a directory cannot be created
// the user is told and stays in the chooser.
bool SelectDirectory(HWND owner, std::string& directory);
