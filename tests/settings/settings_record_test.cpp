/*
 * Checks that InitProSetting resets every field to its default and derives the INI path from the
 * executable's path, and that IniFileNameFor replaces or adds only the final extension of the last
 * path component.
 */
#include "settings/settings_record.h"

#include <gtest/gtest.h>

namespace {

TEST(ProSetting, DefaultsAfterInit) {
  // Fields are set to other values first, so the test shows that initialising overwrites them
  // rather than only relying on a fresh record.
  ZProSetting rec;
  rec.TopMost = true;
  rec.Format = "old";
  rec.FormatHis[3] = "old";
  rec.WindowTop = 55;
  InitProSetting(rec, "C:\\Tools\\Quorvel.exe");

  ZProSetting expected;  // every default spelled out, so a changed default is noticed
  expected.IniFileName = "C:\\Tools\\Quorvel.ini";
  EXPECT_EQ(rec, expected);
  EXPECT_EQ(rec.WindowTop, 0);
  EXPECT_EQ(rec.WindowLeft, 0);
  EXPECT_EQ(rec.WindowWidth, 200);
  EXPECT_EQ(rec.WindowHeight, 300);
  EXPECT_TRUE(rec.FirstStart);
  EXPECT_FALSE(rec.TopMost || rec.EditMode || rec.StatusBar || rec.ViewStopFlg ||
               rec.ExPassword || rec.WindowPositionFlg || rec.WindowSizeFlg || rec.AutoClip ||
               rec.AutoClear || rec.AutoTasktray || rec.FolderSearch || rec.ExitCheck ||
               rec.StartMinimize || rec.IsHidemaru || rec.IsEmEditor);
  for (const std::string& s : rec.FormatHis) EXPECT_TRUE(s.empty());
  EXPECT_TRUE(rec.Format.empty() && rec.DelFormat.empty() && rec.HidemaruPath.empty());
}

TEST(ProSetting, IniFileName) {
  struct Case {
    const char* exe;
    const char* ini;
  } cases[] = {
      {"C:\\Tools\\Quorvel.exe", "C:\\Tools\\Quorvel.ini"},
      {"C:\\v1.2\\Quorvel.exe", "C:\\v1.2\\Quorvel.ini"},
      {"C:\\v1.2\\Quorvel", "C:\\v1.2\\Quorvel.ini"},  // a dot in a folder is no extension
      {"C:\\a\\b.c.exe", "C:\\a\\b.c.ini"},             // only the last extension goes
      {"C:\\表\\ソ.exe", "C:\\表\\ソ.ini"},
      {"Quorvel", "Quorvel.ini"},
  };
  // The streamed executable path names the failing case.
  for (const Case& c : cases) EXPECT_EQ(IniFileNameFor(c.exe), c.ini) << c.exe;
}

}  // namespace
