// The update agent's Windows machine: version resources, downloads that count what reached the
// disk, whole-file reads, digests and the script writer that never leaves half a script.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/win/file_version_win.h"
#include "driver.h"
#include "settings/md5.h"
#include "update/update_agent_win.h"

namespace {

std::string Folder() {
  const std::string folder = e2e::WindowsPath(QUORVEL_BUILD_DIR_FOR_TESTS) + "\\update-platform";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

TEST(GetFileVersionText, Table) {
  const std::string folder = Folder();
  e2e::WriteFileBytes(folder + "\\plain.txt", "no resources here");
  const std::pair<std::string, std::string> cases[] = {
      {e2e::BuiltExePath(), "2.0.0.134"},
      // This test program has no version resource at all.
      {TheWinUpdatePlatform().ExePath(), ""},
      {folder + "\\plain.txt", ""},
      {folder + "\\missing.exe", ""},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(GetFileVersionText(path), text) << path;
}

TEST(GetFileVersionText, TheSecondBuildCarriesItsOwnVersion) {
  EXPECT_EQ(GetFileVersionText(QUORVEL_NEXT_EXE_FOR_TESTS), "2.0.1.0");
}

TEST(WinUpdatePlatform, DownloadFileCountsWhatWasWritten) {
  WinUpdatePlatform& platform = TheWinUpdatePlatform();
  const std::string path = Folder() + "\\temp.bin";
  e2e::WriteFileBytes(path, std::string(10000, 'o'));  // truncated by CreateNewFile
  {
    std::unique_ptr<ZUpdateFile> file = platform.CreateNewFile(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Write("abc", 3));
    EXPECT_TRUE(file->Write(std::string(70000, 'z').data(), 70000));
    EXPECT_EQ(file->Size(), 70003);
  }
  EXPECT_EQ(e2e::ReadFileBytes(path), "abc" + std::string(70000, 'z'));
  std::string bytes;
  EXPECT_TRUE(platform.ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes.size(), 70003u);
  EXPECT_EQ(platform.FileMd5Hex(path), Md5ToHex(Md5OfString(bytes)));

  platform.DeleteIfExists(path);
  EXPECT_FALSE(e2e::FileExists(path));
  platform.DeleteIfExists(path);  // a second time: nothing there, nothing happens
  EXPECT_FALSE(platform.ReadWholeFile(path, bytes));
  EXPECT_EQ(platform.CreateNewFile(Folder() + "\\no-such-folder\\temp.bin"), nullptr);
}

TEST(WinUpdatePlatform, WriteNewFileReplacesAndReportsFailure) {
  WinUpdatePlatform& platform = TheWinUpdatePlatform();
  const std::string path = Folder() + "\\update.vbs";
  e2e::WriteFileBytes(path, std::string(5000, 'x'));
  EXPECT_TRUE(platform.WriteNewFile(path, "Dim fso,wsh\r\n"));
  EXPECT_EQ(e2e::ReadFileBytes(path), "Dim fso,wsh\r\n");
  EXPECT_FALSE(platform.WriteNewFile(Folder() + "\\no-such-folder\\update.vbs", "x"));
}

// The swap script waits while the mark exists; the program's end removes it (seen by the
// update's end-to-end test), or a release when the script did not start; nothing else may.
TEST(WinUpdatePlatform, AHeldMarkCannotBeDeletedWhileTheProgramRuns) {
  WinUpdatePlatform& platform = TheWinUpdatePlatform();
  const std::string path = Folder() + "\\running.lock";
  ASSERT_TRUE(platform.HoldUntilExit(path));
  EXPECT_TRUE(e2e::FileExists(path));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  platform.DeleteIfExists(path);
  EXPECT_TRUE(e2e::FileExists(path));
  // Asked again (a second run in the same process): the mark stays held.
  EXPECT_TRUE(platform.HoldUntilExit(path));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  platform.ReleaseHold();
  EXPECT_FALSE(e2e::FileExists(path));
  EXPECT_FALSE(platform.HoldUntilExit(Folder() + "\\no-such-folder\\running.lock"));
}

TEST(WinUpdatePlatform, AScriptOnAFullDiskIsAFailure) {
  // A name that leads to /dev/full (made by the test's set-up): every write fails with
  // "disk full".
  EXPECT_FALSE(TheWinUpdatePlatform().WriteNewFile(Folder() + "\\full.vbs", "Dim fso,wsh\r\n"));
}

}  // namespace
