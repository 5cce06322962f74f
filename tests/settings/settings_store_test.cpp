// The INI store over text and over real files (the standard library natively, the Windows
// file functions under Wine).
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/protected_value.h"
#include "settings_test_support.h"

namespace {

using settings_test::ReadBytes;
using settings_test::ScratchDir;
using settings_test::WriteBytes;

// The INI path is derived beside the executable; the store tests over text never open it.
ZProSetting Defaults() {
  ZProSetting rec;
  InitProSetting(rec, "C:\\Quorvel\\Quorvel.exe");
  return rec;
}

// The record is taken by value, so keys missing from the text leave the caller's starting values
// in place.
ZProSetting LoadText(const std::string& text, ZProSetting rec = Defaults()) {
  ReadProSettingFromIni(IniText(text), rec);
  return rec;
}

// Writing into existing text merges with it; an empty string gives a file built from nothing.
std::string SaveText(const ZProSetting& rec, const std::string& existing = "") {
  IniText ini(existing);
  WriteProSettingToIni(rec, ini);
  return ini.Text();
}

// The protected values below are the Python-computed pairs of fixtures/protected_values.txt.
TEST(ProSettingStore, AFileFromNothingHasTheFixedOrder) {
  ZProSetting rec = Defaults();
  rec.TopMost = true;
  rec.ExPassword = true;
  rec.WindowTop = -8;
  rec.WindowLeft = 1930;
  rec.Format = "$FilePath";
  rec.DelFormat = "C:\\表\\予定.txt";
  rec.FormatHis[0] = "表示 $FileName ソース";
  rec.FormatHis[2] = "$Rev 表";
  rec.IsHidemaru = true;
  rec.HidemaruPath = "C:\\秀丸\\Hidemaru.exe";
  // Sections come in the fixed order BASIC, WINDOW, CSUTUM, EX_SETTING, with CRLF endings; each
  // protected value is stored with a checksum key, empty history entries 1 and 3 to 9 get no keys,
  // and EX_PASSWORD is not written although it is true.
  EXPECT_EQ(SaveText(rec),
            "[BASIC]\r\n"
            "TOP_MOST=1\r\n"
            "EDIT_MODE=0\r\n"
            "STATUS_BAR=0\r\n"
            "VIEW_STOP_FLG=0\r\n"
            "[WINDOW]\r\n"
            "POSITION=0\r\n"
            "SIZE=0\r\n"
            "TOP=-8\r\n"
            "LEFT=1930\r\n"
            "WIDTH=200\r\n"
            "HEIGHT=300\r\n"
            "[CSUTUM]\r\n"
            "AUTO_CLIP=0\r\n"
            "AUTO_CLEAR=0\r\n"
            "AUTO_TASKTRAY=0\r\n"
            "FOLDER_SEARCH=0\r\n"
            "EXIT_CHECK=0\r\n"
            "START_MINIMIZE=0\r\n"
            "FIRST_START=1\r\n"
            "FORMAT=JEZpbGVQYXRo\r\n"
            "FORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\r\n"
            "DEL_FORMAT=QzpclVxcl1yS6C50eHQ=\r\n"
            "DEL_FORMAT_CHECKSUM=ea1cf537db9519fdf5169ea2fc81c92c\r\n"
            "FORMAT_HIS0=lVyOpiAkRmlsZU5hbWUgg1yBW4NY\r\n"
            "FORMAT_HIS_CHECKSUM0=686e71d2ec3f3bdabb88e2f8ef2f7b3d\r\n"
            "FORMAT_HIS2=JFJldiCVXA==\r\n"
            "FORMAT_HIS_CHECKSUM2=01505adb1da039ccc457d10acd6d9d6b\r\n"
            "[EX_SETTING]\r\n"
            "IS_HIDEMARU=1\r\n"
            "HIDEMARU_PATH=C:\\秀丸\\Hidemaru.exe\r\n"
            "IS_EMEDITOR=0\r\n"
            "EMEDITOR_PATH=\r\n");
}

TEST(ProSettingStore, EveryFieldSurvivesSaveAndLoad) {
  ZProSetting rec = Defaults();
  rec.TopMost = rec.EditMode = rec.StatusBar = rec.ViewStopFlg = true;
  rec.WindowPositionFlg = rec.WindowSizeFlg = true;
  // The int32 extremes and a height of 0 must come back unchanged, as must the spaces around the
  // template and the path.
  rec.WindowTop = -2147483647 - 1;
  rec.WindowLeft = 2147483647;
  rec.WindowWidth = 640;
  rec.WindowHeight = 0;
  rec.AutoClip = rec.AutoClear = rec.AutoTasktray = rec.FolderSearch = rec.ExitCheck = true;
  rec.StartMinimize = true;
  rec.FirstStart = false;
  rec.Format = " $FilePath\\t$Rev ";
  for (int i = 0; i < 10; ++i) rec.FormatHis[i] = "表" + std::to_string(i);
  rec.DelFormat = "C:\\work\\";
  rec.ExPassword = true;
  rec.IsHidemaru = rec.IsEmEditor = true;
  rec.HidemaruPath = "  C:\\秀丸\\Hidemaru.exe";
  rec.EmEditorPath = "C:\\EmEditor\\EmEditor.exe";

  ZProSetting expected = rec;
  expected.ExPassword = false;  // never written
  // Loading fills the checksum fields from the file, so the expected record carries the checksums
  // the save wrote, computed with the same salt.
  expected.FormatChecksum = ValueChecksum(rec.Format, kSettingsChecksumSalt);
  expected.DelFormatChecksum = ValueChecksum(rec.DelFormat, kSettingsChecksumSalt);
  for (int i = 0; i < 10; ++i) {
    expected.FormatHisChecksum[i] = ValueChecksum(rec.FormatHis[i], kSettingsChecksumSalt);
  }
  EXPECT_EQ(LoadText(SaveText(rec)), expected);
}

// A flag is true for any valid integer other than 0; text that is not a whole int32, surrounding
// spaces allowed, leaves the field unchanged. For example "2147483648" is out of range, so TOP
// stays 77 and TOP_MOST keeps whatever it had.
TEST(ProSettingStore, NumbersAndFlags) {
  const struct {
    const char* text;
    bool as_bool_from_false;
    bool as_bool_from_true;
    std::int32_t as_top;  // the field starts at 77
  } cases[] = {
      {"1", true, true, 1},
      {"0", false, false, 0},
      {"2", true, true, 2},
      {"-1", true, true, -1},
      {"+3", true, true, 3},
      {" 12 ", true, true, 12},
      {"yes", false, true, 77},
      {"abc", false, true, 77},
      {"", false, true, 77},
      {"A", false, true, 77},
      {"1.0", false, true, 77},
      {"0x10", false, true, 77},
      {"12px", false, true, 77},
      {"+-1", false, true, 77},
      {"2147483647", true, true, 2147483647},
      {"-2147483648", true, true, -2147483647 - 1},
      {"2147483648", false, true, 77},
      {"99999999999", false, true, 77},
  };
  for (const auto& c : cases) {
    const std::string text =
        std::string("[BASIC]\nTOP_MOST=") + c.text + "\n[WINDOW]\nTOP=" + c.text + "\n";
    ZProSetting rec = Defaults();
    // 77 is a start value that no case parses to, so an unchanged field cannot be mistaken for a
    // parsed 0 or 1.
    rec.WindowTop = 77;
    EXPECT_EQ(LoadText(text, rec).TopMost, c.as_bool_from_false) << c.text;
    EXPECT_EQ(LoadText(text, rec).WindowTop, c.as_top) << c.text;
    rec.TopMost = true;
    EXPECT_EQ(LoadText(text, rec).TopMost, c.as_bool_from_true) << c.text;
  }
  // Missing keys keep the defaults, TOP among them.
  EXPECT_EQ(LoadText("[WINDOW]\nLEFT=5\n").WindowTop, 0);
  EXPECT_EQ(LoadText("[WINDOW]\nLEFT=5\n").WindowWidth, 200);
  // FIRST_START defaults to true, and "yes" does not parse, so the default stays.
  EXPECT_TRUE(LoadText("[CSUTUM]\nFIRST_START=yes\n").FirstStart);
}

// A protected value is taken from the file only when its checksum matches exactly; otherwise the
// record keeps the value it had. Key names match in any letter case, but the checksum's hex digits
// do not, and a missing value or checksum counts as no match.
TEST(ProSettingStore, ProtectedValuesFallBackToTheCurrentValue) {
  const std::string good =
      "FORMAT=JEZpbGVQYXRo\nFORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\n";
  const struct {
    const char* what;
    std::string csutum;
    std::string format;
  } cases[] = {
      {"matching pair", good, "$FilePath"},
      {"key names in lower case",
       "format=JEZpbGVQYXRo\nformat_checksum=f0307f3fd128f4cd106284e37ac95bac\n", "$FilePath"},
      {"hand-edited value",
       "FORMAT=JEZpbGVQYXRp\nFORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\n", "current"},
      {"upper-case checksum",
       "FORMAT=JEZpbGVQYXRo\nFORMAT_CHECKSUM=F0307F3FD128F4CD106284E37AC95BAC\n", "current"},
      {"checksum missing", "FORMAT=JEZpbGVQYXRo\n", "current"},
      {"value missing", "FORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\n", "current"},
      {"truncated value", "FORMAT=JEZpbGVQ\nFORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\n",
       "current"},
  };
  for (const auto& c : cases) {
    ZProSetting rec = Defaults();
    rec.Format = "current";
    rec.FormatChecksum = "old checksum";
    const ZProSetting loaded = LoadText("[CSUTUM]\n" + c.csutum, rec);
    EXPECT_EQ(loaded.Format, c.format) << c.what;
    // The checksum field mirrors the file, or keeps its value when the key is missing.
    const auto in_file = IniText("[CSUTUM]\n" + c.csutum).Find("CSUTUM", "FORMAT_CHECKSUM");
    EXPECT_EQ(loaded.FormatChecksum, in_file.value_or("old checksum")) << c.what;
  }
  // With the defaults of a first start a damaged template is the empty template.
  EXPECT_EQ(
      LoadText("[CSUTUM]\nFORMAT=JEZpbGVQYXRp\nFORMAT_CHECKSUM=f0307f3fd128f4cd106284e37ac95bac\n")
          .Format,
      "");
}

// Lines the store does not own survive a save: the comment line, the blank line, an unknown key, a
// whole unknown section and EX_PASSWORD, which is read but never written.
TEST(ProSettingStore, HandWrittenKeysSurviveSaves) {
  const std::string file =
      "; my settings\r\n"
      "[BASIC]\r\n"
      "EX_PASSWORD=1\r\n"
      "TOP_MOST=0\r\n"
      "MY_OWN_KEY=keep me\r\n"
      "\r\n"
      "[EX_SETTING]\r\n"
      "IS_HIDEMARU=1\r\n"
      "HIDEMARU_PATH=C:\\秀丸\\Hidemaru.exe\r\n"
      "[PLUGIN]\r\n"
      "X=1\r\n";
  ZProSetting rec = LoadText(file);
  EXPECT_TRUE(rec.ExPassword);
  EXPECT_TRUE(rec.IsHidemaru);
  EXPECT_EQ(rec.HidemaruPath, "C:\\秀丸\\Hidemaru.exe");

  // Without ExPassword the editor keys stay as the file had them, whatever the record says.
  rec.ExPassword = false;
  rec.IsHidemaru = false;
  rec.HidemaruPath = "D:\\elsewhere.exe";
  const std::string saved = SaveText(rec, file);
  // New keys go right after the last existing key of their section, so EDIT_MODE lands after
  // MY_OWN_KEY and ahead of the blank line.
  EXPECT_NE(saved.find("; my settings\r\n[BASIC]\r\nEX_PASSWORD=1\r\nTOP_MOST=0\r\n"
                       "MY_OWN_KEY=keep me\r\nEDIT_MODE=0\r\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("[EX_SETTING]\r\nIS_HIDEMARU=1\r\nHIDEMARU_PATH=C:\\秀丸\\Hidemaru.exe\r\n"
                       "[PLUGIN]\r\nX=1\r\n"),
            std::string::npos)
      << saved;
  EXPECT_TRUE(LoadText(saved).ExPassword);  // read again, the hand-written key still counts

  // With ExPassword the record's editor settings are written.
  rec.ExPassword = true;
  // With ExPassword set, the record's editor values replace the ones in the file.
  const ZProSetting again = LoadText(SaveText(rec, file));
  EXPECT_FALSE(again.IsHidemaru);
  EXPECT_EQ(again.HidemaruPath, "D:\\elsewhere.exe");
}

// Emptying an entry removes nothing from existing text: the save leaves the old key pair as it
// was, so the cleared entry loads again.
TEST(ProSettingStore, AnEmptiedHistoryEntryComesBack) {
  ZProSetting rec = Defaults();
  rec.FormatHis[3] = "$OldTemplate";
  const std::string first = SaveText(rec);
  rec.FormatHis[3].clear();
  const std::string second = SaveText(rec, first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(LoadText(second).FormatHis[3], "$OldTemplate");
}

// ---- through real files ----

class ProSettingFileTest : public ::testing::Test {
 protected:
  // dir_ is declared before rec_ so that it exists when rec_'s initialiser asks it for a path.
  ScratchDir dir_;
  ZProSetting rec_ = WithIni(dir_.Child("Quorvel.ini"));

  static ZProSetting WithIni(const std::string& ini) {
    ZProSetting rec = Defaults();
    rec.IniFileName = ini;
    return rec;
  }
};

TEST_F(ProSettingFileTest, NoFileThenCreatedAtSave) {
  ZProSetting loaded = rec_;
  // When the file is absent the record is left exactly as passed in.
  EXPECT_EQ(LoadProSetting(loaded), IniLoadResult::kNoFile);
  EXPECT_EQ(loaded, rec_);
  EXPECT_EQ(SaveProSetting(rec_), IniSaveResult::kSaved);
  // A save to disk writes the same bytes as the save to text from nothing.
  EXPECT_EQ(ReadBytes(rec_.IniFileName), SaveText(rec_));
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"Quorvel.ini"});  // no temporary file left
}

TEST_F(ProSettingFileTest, SaveAndLoadInAShiftJisFolder) {
  const std::string folder = dir_.Child("表示ソフト");  // 0x5C trail bytes in the path
  ScratchDir::MakeDir(folder);
  ZProSetting rec = WithIni(folder + settings_test::Separator() + "ソ.ini");
  rec.Format = "$FileName 表";
  rec.TopMost = true;
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  rec.Format = "changed";
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);  // replaces an existing file

  ZProSetting loaded = WithIni(rec.IniFileName);
  ASSERT_EQ(LoadProSetting(loaded), IniLoadResult::kLoaded);
  EXPECT_EQ(loaded.Format, "changed");
  EXPECT_TRUE(loaded.TopMost);
}

TEST_F(ProSettingFileTest, KeepsTheRestOfTheFile) {
  WriteBytes(rec_.IniFileName, "; mine\n[BASIC]\nEX_PASSWORD=1\nTOP_MOST=1\n");
  ZProSetting rec = rec_;
  ASSERT_EQ(LoadProSetting(rec), IniLoadResult::kLoaded);
  EXPECT_TRUE(rec.ExPassword && rec.TopMost);
  rec.TopMost = false;
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  // The file has LF endings, and the keys the save adds use LF as well.
  EXPECT_EQ(ReadBytes(rec_.IniFileName).substr(0, 56),
            "; mine\n[BASIC]\nEX_PASSWORD=1\nTOP_MOST=0\nEDIT_MODE=0\nSTAT");
}

TEST_F(ProSettingFileTest, AnUnreadableFileIsNeitherLoadedNorReplaced) {
  // A folder where the file should be: it exists, but no file can be read from it.
  ScratchDir::MakeDir(rec_.IniFileName);
  ZProSetting rec = rec_;
  EXPECT_EQ(LoadProSetting(rec), IniLoadResult::kUnreadable);
  EXPECT_EQ(rec, rec_);
  // A save refuses to replace a file it could not read, and no temporary file is left beside it.
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kUnreadable);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"Quorvel.ini"});
}

TEST_F(ProSettingFileTest, AFailedWriteIsReported) {
  // The parent folder does not exist, so the file cannot be created.
  ZProSetting rec = WithIni(dir_.Child("no such folder") + settings_test::Separator() + "q.ini");
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kWriteFailed);
}

#ifdef _WIN32
TEST_F(ProSettingFileTest, ALockedFileIsNeitherLoadedNorReplaced) {
  const std::string original = "[BASIC]\r\nTOP_MOST=1\r\n";
  WriteBytes(rec_.IniFileName, original);
  {
    // Another program holds the file without sharing it.
    HANDLE lock = CreateFileA(rec_.IniFileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // With a share mode of 0, every other open of the file fails until the handle is closed.
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ZProSetting rec = rec_;
    EXPECT_EQ(LoadProSetting(rec), IniLoadResult::kUnreadable);
    // Nothing was read, so TopMost keeps its default of false.
    EXPECT_FALSE(rec.TopMost);
    EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kUnreadable);
    CloseHandle(lock);
  }
  EXPECT_EQ(ReadBytes(rec_.IniFileName), original);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"Quorvel.ini"});
}

TEST_F(ProSettingFileTest, AFileThatCannotBeReplacedStaysAsItWas) {
  const std::string original = "[BASIC]\r\nTOP_MOST=1\r\n";
  WriteBytes(rec_.IniFileName, original);
  // An editor has the file open for reading and lets others read it, but not delete it.
  HANDLE reader = CreateFileA(rec_.IniFileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ZProSetting rec = rec_;
  EXPECT_EQ(LoadProSetting(rec), IniLoadResult::kLoaded);
  rec.TopMost = false;
  // The reader's handle lets the file be read but not deleted, so loading works while replacing
  // the file fails.
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kWriteFailed);
  CloseHandle(reader);
  EXPECT_EQ(ReadBytes(rec_.IniFileName), original);
  // After the failed save the file keeps its bytes and no temporary file is left.
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"Quorvel.ini"});
}

TEST_F(ProSettingFileTest, AHiddenFileStaysHidden) {
  WriteBytes(rec_.IniFileName, "[BASIC]\r\nTOP_MOST=0\r\n");
  ASSERT_TRUE(SetFileAttributesA(rec_.IniFileName.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(GetFileAttributesA(rec_.IniFileName.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  ZProSetting rec = rec_;
  rec.TopMost = true;
  ASSERT_EQ(SaveProSetting(rec), IniSaveResult::kSaved);
  const DWORD attributes = GetFileAttributesA(rec_.IniFileName.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  // Replacing the file keeps its hidden attribute.
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  ZProSetting loaded = rec_;
  ASSERT_EQ(LoadProSetting(loaded), IniLoadResult::kLoaded);
  EXPECT_TRUE(loaded.TopMost);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"Quorvel.ini"});
}

TEST_F(ProSettingFileTest, ADeviceIsNoSettingsFile) {
  // NUL is a device name, not a file, so it is neither loaded nor written.
  ZProSetting rec = WithIni("NUL");
  EXPECT_EQ(LoadProSetting(rec), IniLoadResult::kUnreadable);
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kUnreadable);
}
#else
TEST_F(ProSettingFileTest, ADeviceIsNoSettingsFile) {
  // The settings path is a symbolic link to a device.
  std::filesystem::create_symlink("/dev/full", rec_.IniFileName);
  ZProSetting rec = rec_;
  EXPECT_EQ(LoadProSetting(rec), IniLoadResult::kUnreadable);
  EXPECT_EQ(SaveProSetting(rec), IniSaveResult::kUnreadable);
  // The save leaves the link in place instead of putting a regular file there.
  EXPECT_TRUE(std::filesystem::is_symlink(rec_.IniFileName));
}
#endif

}  // namespace
