// The executable carries the Japanese (0411, code page 932) version strings that the version
// dialog and the online update read.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "driver.h"

namespace {

// Returns an empty string when the file has no version data, the read fails, or the value is
// missing or empty, so a missing entry and an empty one look the same to callers.
std::string QueryVersionString(const std::string& file, const char* sub_block) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> buffer(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, buffer.data())) return "";
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(buffer.data(), sub_block, reinterpret_cast<void**>(&value), &length) ||
      length == 0) {
    return "";
  }
  // The std::string is built from the pointer before the buffer it points into goes away.
  return value;
}

TEST(VersionResource, JapaneseFileVersion) {
  const std::string exe = e2e::BuiltExePath();
  EXPECT_EQ(QueryVersionString(exe, "\\StringFileInfo\\041103A4\\FileVersion"), "2.0.0.134");
  EXPECT_EQ(QueryVersionString(exe, "\\StringFileInfo\\040904B0\\FileVersion"), "");
}

TEST(VersionResource, MainIconIsPresent) {
  HMODULE module = LoadLibraryExA(e2e::BuiltExePath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceA(module, "MAINICON", reinterpret_cast<LPCSTR>(RT_GROUP_ICON)),
            nullptr);
  FreeLibrary(module);
}

}  // namespace
