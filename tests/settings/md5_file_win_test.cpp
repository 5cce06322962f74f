// Md5OfFile through the Windows file mapping (runs under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "settings/md5.h"
#include "settings_test_support.h"

namespace {

using settings_test::FixturePath;
using settings_test::ReadBytes;
using settings_test::ScratchDir;
using settings_test::WriteBytes;

constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

// The digest md5sum printed for the sample when the fixture was made.
std::string SampleDigest() { return ReadBytes(FixturePath("md5_sample.bin.md5")).substr(0, 32); }

TEST(ZMd5File, MissingEmptyAndFolderGiveTheDigestOfNothing) {
  ScratchDir dir;
  WriteBytes(dir.Child("empty.bin"), "");
  for (const std::string& path : {dir.Child("missing.bin"), dir.Child("no\\such\\folder.bin"),
                                  dir.Child("empty.bin"), dir.path()}) {
    EXPECT_EQ(Md5ToHex(Md5OfFile(path)), kEmptyDigest) << path;
  }
  // The way out for an empty file closes the file too.
  HANDLE exclusive = CreateFileA(dir.Child("empty.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
  if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

TEST(ZMd5File, SampleMatchesMd5sum) {
  ASSERT_EQ(SampleDigest().size(), 32u);
  EXPECT_EQ(Md5ToHex(Md5OfFile(FixturePath("md5_sample.bin"))), SampleDigest());

  ScratchDir dir;  // a Shift-JIS name, and a copy held open for writing by someone else
  const std::string copy = dir.Child("表示ソ.bin");
  WriteBytes(copy, ReadBytes(FixturePath("md5_sample.bin")));
  HANDLE writer = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Md5ToHex(Md5OfFile(copy)), SampleDigest());
  CloseHandle(writer);
}

TEST(ZMd5File, AFileLockedByAnotherProgramGivesTheDigestOfNothing) {
  ScratchDir dir;
  const std::string path = dir.Child("locked.bin");
  WriteBytes(path, "content");
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Md5ToHex(Md5OfFile(path)), kEmptyDigest);
  CloseHandle(lock);
  EXPECT_EQ(Md5ToHex(Md5OfFile(path)), Md5ToHex(Md5OfString("content")));
}

// A file handle left open keeps the file from being opened without sharing; a mapping or a
// view left open keeps it from being cut short (ERROR_USER_MAPPED_FILE).
TEST(ZMd5File, LeavesNoHandleBehind) {
  ScratchDir dir;
  const std::string path = dir.Child("sample.bin");
  WriteBytes(path, ReadBytes(FixturePath("md5_sample.bin")));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Md5ToHex(Md5OfFile(path)), SampleDigest());
  HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(SetEndOfFile(exclusive)) << GetLastError();
  CloseHandle(exclusive);
  EXPECT_TRUE(DeleteFileA(path.c_str())) << GetLastError();
}

}  // namespace
