/*
 * Reads the FileVersion string of one fixed translation from a file's version resource, and
 * returns empty text when any step fails.
 */
#include "base/file_version_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

std::string GetFileVersionText(const std::string& path) {
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource or cannot be read.
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> buffer(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, buffer.data())) return "";
  char* value = nullptr;
  UINT length = 0;
  // Only this one translation is looked up, so a file whose resource lists only other translations
  // gives empty text.
  if (!VerQueryValueA(buffer.data(), "\\StringFileInfo\\041103A4\\FileVersion",
                      reinterpret_cast<void**>(&value), &length) ||
      !value || length == 0) {
    return "";
  }
  // The length counts the terminating zero when there is one.
  return std::string(value, strnlen(value, length));
}
