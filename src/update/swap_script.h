// The Windows Script Host script that puts a downloaded program in place of the running one.
// It waits for the user's OK, then for the old program's process to end (for a limited time: it
// waits on a mark file that the system removes when the program ends), renames the old program to a
// backup in the update's own folder, moves the new one into place, and puts the backup back if that
// fails: the program's file is at every moment the old program or the new one, never a part of
// either. It tells the user which version now runs and starts whatever is in place.
#pragma once

#include <string>

struct SwapScriptParams {
  std::string new_file;      // the checked download, in the update's folder
  std::string target_exe;    // the program's own file
  std::string backup_file;   // where the old program goes, in the update's folder
  std::string running_mark;  // held open by the program that is ending, in the update's folder
  std::string new_version, old_version;
  int wait_seconds = 30;  // for the old process to end
};

// The script's text: Shift-JIS lines ended by CR LF. Paths and versions are inserted as they
// are, inside double quotes (a path cannot hold one; versions are four numbers).
std::string SwapScriptText(const SwapScriptParams& params);
