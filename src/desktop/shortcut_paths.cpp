/*
 * Splits a program path at its last backslash to get a shortcut's working directory, and joins a
 * folder and a name into a .lnk path.
 */
#include "desktop/shortcut_paths.h"

#include "base/cp932_text.h"

std::string ShortcutWorkingDirectory(std::string_view target) {
  std::size_t last_backslash = std::string_view::npos;
  std::size_t after_colon = 0;
  // Trace: "C:\Tools\Quorvel.exe" ends with last_backslash 8 and after_colon 2, giving "C:\Tools".
  for (std::size_t pos = 0; pos < target.size(); pos += cp932::CharLength(target, pos)) {
    if (target[pos] == '\\') last_backslash = pos;
    if (target[pos] == ':') after_colon = pos + 1;
  }
  if (last_backslash != std::string_view::npos && last_backslash >= after_colon) {
    return std::string(target.substr(0, last_backslash));
  }
  // "C:Quorvel.exe": the drive is all there is.
  return std::string(target.substr(0, after_colon));
}

std::string ShortcutFilePath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path.append("\\").append(name).append(".lnk");
  return path;
}
