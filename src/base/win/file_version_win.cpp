/*
 * Reads FileVersion strings from a file's version resource. VersionBlock loads the whole resource,
 * FileVersionString looks up one translation's string in it, and the two public functions pick the
 * translation: a fixed one, or the first that the resource's Translation list names. Every failure
 * gives empty text.
 */
#include "base/win/file_version_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The file's whole version resource; empty when it has none.
std::vector<char> VersionBlock(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return {};
  return block;
}

std::string FileVersionString(std::vector<char>& block, const std::string& translation) {
  // The key names the translation as eight hexadecimal digits, language then code page.
  const std::string key = "\\StringFileInfo\\" + translation + "\\FileVersion";
  char* value = nullptr;
  UINT length = 0;
  // An empty block means VersionBlock failed, and VerQueryValueA is then not called on it.
  if (block.empty() ||
      !VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
      !value || length == 0) {
    return "";
  }
  // The length counts the terminating zero when there is one.
  return std::string(value, strnlen(value, length));
}

}  // namespace

std::string GetFileVersionText(const std::string& path) {
  std::vector<char> block = VersionBlock(path);
  return FileVersionString(block, "041103A4");
}

std::string GetFirstFileVersionText(const std::string& path) {
  std::vector<char> block = VersionBlock(path);
  if (block.empty()) return "";
  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  UINT size = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &size) ||
      size < sizeof(Translation)) {
    return "";
  }
  char name[16];
  // Language 0x0409 and code page 0x04b0 give "040904b0".
  std::snprintf(name, sizeof(name), "%04x%04x", translation->language, translation->code_page);
  return FileVersionString(block, name);
}
