/*
 * Checks ShortcutWorkingDirectory, which returns the folder of a shortcut's target without a
 * trailing backslash. It reads the path as CP932, so a double-byte character's 0x5C second byte
 * never counts as a separator. It also checks ShortcutFilePath, which joins a folder and a name
 * with a backslash and adds ".lnk".
 */
#include "desktop/shortcut_paths.h"

#include <gtest/gtest.h>

namespace {

struct DirectoryCase {
  const char* target;
  const char* expected;
};

// A target with no backslash keeps only a leading drive and colon, and a bare name or an empty
// path gives an empty folder.
constexpr DirectoryCase kDirectoryCases[] = {
    {"C:\\Tools\\Quorvel.exe", "C:\\Tools"},
    {"C:\\Program Files\\Quorvel\\Quorvel.exe", "C:\\Program Files\\Quorvel"},
    {"C:\\Quorvel.exe", "C:"},  // a drive's root: the drive with its colon only
    {"Z:\\work\\表\\Quorvel.exe", "Z:\\work\\表"},
    // 表 is 0x95 0x5C: its second byte is no backslash.
    {"C:\\表\\Quorvel.exe", "C:\\表"},
    {"C:\\ソ表\\Quorvel.exe", "C:\\ソ表"},
    {"C:\\表", "C:"},
    {"\\\\server\\share\\Quorvel.exe", "\\\\server\\share"},
    {"C:Quorvel.exe", "C:"},
    {"Quorvel.exe", ""},
    {"", ""},
};

TEST(ShortcutWorkingDirectory, FolderWithoutTrailingBackslash) {
  for (const DirectoryCase& c : kDirectoryCases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(ShortcutWorkingDirectory(c.target), c.expected);
  }
}

TEST(ShortcutFilePath, FolderNameAndExtension) {
  EXPECT_EQ(ShortcutFilePath("C:\\Users\\u\\Desktop", "Quorvel"),
            "C:\\Users\\u\\Desktop\\Quorvel.lnk");
  EXPECT_EQ(ShortcutFilePath("C:\\表", "Quorvel"), "C:\\表\\Quorvel.lnk");
}

}  // namespace
