// The version text comes from the Japanese (0411, code page 932) string table only.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/win/file_version_win.h"

namespace {

std::string WindowsPath(std::string unix_path) {
  for (char& c : unix_path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + unix_path;
}

TEST(GetFileVersionText, OnlyTheJapaneseTableCounts) {
  struct Case {
    std::string file;
    const char* expected;
  };
  const Case cases[] = {
      {WindowsPath(QUORVEL_EXE), "2.0.0.134"},
      {WindowsPath(JAPANESE_VERSION_DLL), "1.0 beta (build 7)"},
      // An English table alone: empty, not the English version and not "未取得".
      {WindowsPath(ENGLISH_VERSION_DLL), ""},
      {WindowsPath(QUORVEL_EXE) + ".missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(GetFileVersionText(c.file), c.expected);
  }
  // This test program has no version resource at all.
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  EXPECT_EQ(GetFileVersionText(self), "");
}

}  // namespace
