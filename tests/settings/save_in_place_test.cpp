// A folder where the settings file may be written but no other file created (a tmpfs with
// room for one file and one page, mounted by small_fs.sh as a CTest fixture; needs root). No
// temporary file fits beside the settings file, so it is rewritten in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_store.h"
#include "settings_test_support.h"

namespace {

using settings_test::ReadBytes;
using settings_test::Separator;

std::string OneFileFolder() {
  const char* unix_path = std::getenv("QUORVEL_ONE_FILE_FS");
  if (unix_path == nullptr) return "";
  std::string path = unix_path;
#ifdef _WIN32
  for (char& c : path) c = c == '/' ? '\\' : c;
  path = "Z:" + path;
#endif
  return path;
}

ZProSetting Loaded(const std::string& ini) {
  ZProSetting loaded;
  loaded.IniFileName = ini;
  EXPECT_EQ(LoadProSetting(loaded), IniLoadResult::kLoaded);
  return loaded;
}

TEST(SaveInPlace, AFolderWhereOnlyTheFileIsWritableStillGetsTheSettings) {
  const std::string folder = OneFileFolder();
  ASSERT_FALSE(folder.empty()) << "QUORVEL_ONE_FILE_FS is not set";
  ZProSetting rec;
  InitProSetting(rec, folder + Separator() + "Quorvel.exe");
  std::remove(rec.IniFileName.c_str());

  // The first save makes the file through a temporary one, renamed.
  rec.Format = "$FilePath";
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  const std::string probe = folder + Separator() + "probe";
  if (std::ofstream(probe)) {
    std::remove(probe.c_str());
    GTEST_SKIP() << folder << " has room for more files (mounting it needs root)";
  }

  rec.Format = "$FileName\\t$FileVer";
  rec.TopMost = true;
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  EXPECT_EQ(Loaded(rec.IniFileName).Format, "$FileName\\t$FileVer");
  EXPECT_TRUE(Loaded(rec.IniFileName).TopMost);
  const std::string saved = ReadBytes(rec.IniFileName);

  // A text the filesystem has no room for fails, and the file keeps what it had.
  ZProSetting too_long = rec;
  too_long.Format = std::string(6000, 'x');
  EXPECT_EQ(SaveProSetting(too_long), IniSaveResult::kWriteFailed);
  EXPECT_EQ(ReadBytes(rec.IniFileName), saved);

  // A shorter text leaves nothing of the longer one behind.
  rec.Format = "$FileExt";
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  EXPECT_EQ(Loaded(rec.IniFileName).Format, "$FileExt");
  EXPECT_LT(ReadBytes(rec.IniFileName).size(), saved.size());
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename(), "Quorvel.ini");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
