// A save that fails for real: the settings file lives on a small filesystem that the test
// fills up (mounted by small_fs.sh as a CTest fixture; needs root).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/settings_store.h"
#include "settings_test_support.h"

namespace {

using settings_test::ReadBytes;
using settings_test::Separator;

std::string SmallFsFolder() {
  const char* unix_path = std::getenv("QUORVEL_SMALL_FS");
  if (unix_path == nullptr) return "";
  std::string path = unix_path;
#ifdef _WIN32
  for (char& c : path) c = c == '/' ? '\\' : c;
  path = "Z:" + path;
#endif
  return path;
}

// Writes until the filesystem refuses; returns the bytes written.
std::size_t FillUp(const std::string& path, std::size_t limit) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string chunk(512, 'x');
  std::size_t written = 0;
  while (written < limit && std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size()) {
    written += chunk.size();
  }
  std::fclose(file);
  return written;
}

TEST(SaveFullDisk, OldFileStaysAndTheFailureIsReported) {
  const std::string folder = SmallFsFolder();
  ASSERT_FALSE(folder.empty()) << "QUORVEL_SMALL_FS is not set";
  const std::string filler = folder + Separator() + "filler";
  ZProSetting rec;
  InitProSetting(rec, folder + Separator() + "Quorvel.exe");
  std::remove(rec.IniFileName.c_str());
  std::remove(filler.c_str());

  rec.Format = "$FilePath";
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  const std::string before = ReadBytes(rec.IniFileName);
  ASSERT_FALSE(before.empty());

  if (FillUp(filler, 1 << 20) >= (1 << 20)) {
    std::remove(filler.c_str());
    GTEST_SKIP() << folder << " is no small filesystem (mounting it needs root)";
  }
  rec.Format = "$FilePath\\t$Rev\\t$Branch, and longer than before";
  rec.TopMost = true;
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kWriteFailed);
  EXPECT_EQ(ReadBytes(rec.IniFileName), before);
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_TRUE(entry.path().filename() == "Quorvel.ini" || entry.path().filename() == "filler")
        << entry.path();  // the temporary file is gone
    ++entries;
  }
  EXPECT_EQ(entries, 2u);

  // With room again the same save goes through.
  ASSERT_EQ(std::remove(filler.c_str()), 0);
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  ZProSetting loaded;
  InitProSetting(loaded, folder + Separator() + "Quorvel.exe");
  ASSERT_EQ(LoadProSetting(loaded), IniLoadResult::kLoaded);
  EXPECT_EQ(loaded.Format, rec.Format);
  EXPECT_TRUE(loaded.TopMost);
}

}  // namespace
