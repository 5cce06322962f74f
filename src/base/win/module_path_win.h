// The full path of the running executable.
#pragma once

#include <windows.h>

#include <string>

inline std::string ExecutableFilePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut off, so the buffer doubles: 260,
    // 520, 1040 characters.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}
