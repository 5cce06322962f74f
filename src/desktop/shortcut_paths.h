// Where a shortcut to the program lies and what it starts in: plain path rules over Shift-JIS
// text, so a second byte 0x5C is never taken for a backslash.
#pragma once

#include <string>
#include <string_view>

// The folder of `target` without a trailing backslash: "C:\Tools\Quorvel.exe" gives
// "C:\Tools", a program at a drive's root "C:\Quorvel.exe" gives "C:". A bare name gives "".
std::string ShortcutWorkingDirectory(std::string_view target);

// The shortcut file `name` in `folder`: folder, "\", name, ".lnk".
std::string ShortcutFilePath(std::string_view folder, std::string_view name);
