// The Windows Script Host script that puts a downloaded program in place of the running one:
// it waits for the user's OK, copies the new file over the executable and starts it. By then
// the program has ended.
#pragma once

#include <string>

// The script's text: Shift-JIS lines ended by CR LF. The paths are inserted as they are,
// inside double quotes (so blanks in them are fine; a path cannot hold a double quote).
//
// When the copy fails (the old program is still running, the disk is full...) the script says
// so and carries on, so that the program that is started is the old one, still in its place:
// the user is never left without a working program.
std::string SwapScriptText(const std::string& new_file, const std::string& target_exe);
