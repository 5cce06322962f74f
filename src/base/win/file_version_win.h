// The version a file carries in its resources, as the version dialog, the update and the
// tray (for the shell's version) read it. The one reader of version resources.
#pragma once

#include <string>

// The "FileVersion" of the file's Japanese (language 0411, code page 932) version strings,
// as written there; "" when the file has no version resource or no such string.
std::string GetFileVersionText(const std::string& path);

// The "FileVersion" of the first translation the file's resource lists, as written there;
// "" when the file has no version resource, no translation or no such string.
std::string GetFirstFileVersionText(const std::string& path);
