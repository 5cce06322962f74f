// ZMakeShortcut: shortcuts (.lnk files) to the program in the current user's Startup folder,
// Start-menu Programs folder and Desktop folder. The folders are looked up afresh at every
// call; the folders common to all users are never used. Needs COM on the calling thread.
#pragma once

#include <string>

// Writes a shell link to `target` (working directory: the target's folder without a trailing
// backslash) as `link_file`, replacing a file of that name. True when the save succeeded.
// Throws QuorvelError when the system's shell-link object cannot be created at all.
bool CreateShellLink(const std::string& target, const std::wstring& link_file);

// Writes the shortcut `name`.lnk to `target` in the folder; false when the folder cannot be
// found or the file not written.
bool CreateStartupShortcut(const std::string& target, const std::string& name);
bool CreateProgramsShortcut(const std::string& target, const std::string& name);
bool CreateDesktopShortcut(const std::string& target, const std::string& name);

// Deletes `name`.lnk from the folder; false when the folder cannot be found or there was no
// such file to delete.
bool DeleteStartupShortcut(const std::string& name);
bool DeleteProgramsShortcut(const std::string& name);
bool DeleteDesktopShortcut(const std::string& name);
