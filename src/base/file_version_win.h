// The version a file carries in its resources, as the version dialog and the update read it.
#pragma once

#include <string>

// The "FileVersion" of the file's Japanese (language 0411, code page 932) version strings,
// as written there; "" when the file has no version resource or no such string.
std::string GetFileVersionText(const std::string& path);
