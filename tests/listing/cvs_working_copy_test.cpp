// The listing engine over working copies made by the real cvs command
// (make_cvs_working_copies.sh; QUORVEL_CVS_FIXTURES names the folder). Under Windows the real
// file functions read them; natively the tree is loaded into the in-memory file system, with
// the names turned into Shift-JIS as a Japanese Windows would show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/cp932_text.h"
#include "fake_listing_platform.h"
#include "listing/listing_run.h"

#ifdef _WIN32
#include "listing/listing_platform_win.h"
#else
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#endif

namespace {

using Lines = std::vector<std::string>;

// The fixture folder as a Windows path: Wine shows the Linux root as drive Z:.
std::string FixtureRoot() {
  // Only an absolute Unix path is taken, e.g. "/tmp/fx" becomes "Z:\tmp\fx". An unset or relative
  // value gives an empty root, which SetUp reports as a failure.
  const char* unix_path = std::getenv("QUORVEL_CVS_FIXTURES");
  if (!unix_path || unix_path[0] != '/') return {};
  std::string root = std::string("Z:") + unix_path;
  std::replace(root.begin(), root.end(), '/', '\\');
  return root;
}

#ifndef _WIN32
// Converts a UTF-8 name to CP932 with iconv and returns the name unchanged if the conversion
// fails. The buffer allows twice the input size plus four bytes.
std::string Utf8ToShiftJis(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in_ptr = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) return utf8;
  // out_left is the unused tail, so this trims the string to the converted bytes.
  out.resize(out.size() - out_left);
  return out;
}

// Copies a real folder tree into the fake file system depth first, each folder before its contents
// and each file's bytes read in binary. Only the child names are converted to Shift-JIS; the path
// passed in is kept as given.
void Load(FakeListingPlatform& fs, const std::filesystem::path& dir, const std::string& path) {
  fs.AddFolder(path);
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const std::string child = path + "\\" + Utf8ToShiftJis(item.path().filename().string());
    if (item.is_directory()) {
      Load(fs, item.path(), child);
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      fs.AddFile(child, content.str());
    }
  }
}
#endif

class CvsWorkingCopyTest : public ::testing::Test {
 protected:
  // Under Windows the real platform reads the fixtures in place, so only the "ready" file is
  // checked. Natively the marker is checked on the Unix side and the whole tree is loaded under
  // the Z: root, so both builds see the same paths.
  void SetUp() override {
    root_ = FixtureRoot();
    ASSERT_FALSE(root_.empty()) << "QUORVEL_CVS_FIXTURES must name the working copies";
#ifdef _WIN32
    ASSERT_TRUE(platform_.IsExistingFile(root_ + "\\ready")) << root_;
#else
    const char* unix_path = std::getenv("QUORVEL_CVS_FIXTURES");
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(unix_path) / "ready"));
    Load(platform_, unix_path, root_);
#endif
  }

  // Builds a path under the root for each name, hands them to the engine as one drop, and returns
  // the lines written to the sink in the engine's order.
  Lines Run(const Lines& names, const ZProSetting& setting) {
    Lines paths;
    for (const std::string& name : names) paths.push_back(root_ + "\\" + name);
    FakeDrop drop(paths);
    RecordingSink sink;
    engine_.WMDropFiles(drop, sink, setting);
    return sink.lines;
  }

  // FolderSearch makes dropped folders walked, and DelFormat holds the root with a trailing
  // backslash, so lines start at the working copy's name, e.g. "wc\main.c".
  ZProSetting Setting(std::string format) const {
    ZProSetting setting;
    InitProSetting(setting, "C:\\Quorvel.exe");
    setting.Format = std::move(format);
    setting.FolderSearch = true;
    // Upper case: the deletion ignores letter case.
    setting.DelFormat = cp932::AsciiUpper(root_ + "\\");
    return setting;
  }

  // Sorting both sides lets a comparison ignore the order in which files are listed.
  static Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::string root_;
#ifdef _WIN32
  WinListingPlatform platform_;
#else
  FakeListingPlatform platform_;
#endif
  // Members are built in declaration order, so platform_ exists before engine_ is given it.
  ListingEngine engine_{platform_};
};

TEST_F(CvsWorkingCopyTest, RevisionsAndStickyTagsFromCvs) {
  const Lines lines = Run({"wc", "wc-branch", "wc-tag", "wc-date", "wc-sjis"},
                          Setting("$FileExFullPath|$FileVer|$FileBrunch"));
  EXPECT_EQ(Sorted(lines), Sorted({
                               "wc\\README|1.1.1.1|",
                               "wc\\logo.png|1.1|",
                               "wc\\main.c|1.2|",
                               "wc\\sub\\util.c|1.1.1.1|",
                               "wc-branch\\README|1.1.1.1|fix-1",
                               "wc-branch\\logo.png|1.1|fix-1",
                               "wc-branch\\main.c|1.2.2.1|fix-1",
                               "wc-branch\\sub\\util.c|1.1.1.1|fix-1",
                               "wc-tag\\README|1.1.1.1|rel-1",
                               "wc-tag\\logo.png|1.1|rel-1",
                               "wc-tag\\main.c|1.2|rel-1",
                               "wc-tag\\sub\\util.c|1.1.1.1|rel-1",
                               "wc-date\\README|1.1.1.1|2099.01.10.00.00.00",
                               "wc-date\\logo.png|1.1|2099.01.10.00.00.00",
                               "wc-date\\main.c|1.2|2099.01.10.00.00.00",
                               "wc-date\\sub\\util.c|1.1.1.1|2099.01.10.00.00.00",
                               "wc-sjis\\$FileExt.txt|1.1.1.1|",
                               "wc-sjis\\.hidden|1.1.1.1|",
                               "wc-sjis\\ソ\\表.c|1.1.1.1|",
                           }));
}

TEST_F(CvsWorkingCopyTest, BinaryFileEntryCarriesItsOption) {
  // Checks the fixture itself: cvs wrote a line for logo.png and a "-kb" option field.
  const std::string entries = platform_.ReadWholeFile(root_ + "\\wc\\CVS\\Entries");
  EXPECT_NE(entries.find("/logo.png/1.1/"), std::string::npos) << entries;
  EXPECT_NE(entries.find("/-kb/"), std::string::npos) << entries;
}

TEST_F(CvsWorkingCopyTest, DroppedFilesGetTheirValuesToo) {
  // Dropped files come out in drop order, so nothing is sorted. A file with no sticky value still
  // keeps the space before its empty last field.
  EXPECT_EQ(Run({"wc-branch\\main.c", "wc\\sub\\util.c", "wc-sjis\\ソ\\表.c"},
                Setting("$FileName $FileVer $FileBrunch")),
            (Lines{"main.c 1.2.2.1 fix-1", "util.c 1.1.1.1 ", "表.c 1.1.1.1 "}));
}

TEST_F(CvsWorkingCopyTest, ShiftJisPathsAndPlaceholderNames) {
  // The file really named "$FileExt.txt" shows substitution reaching into values: in $FileFullPath
  // its name turns into "txt.txt", while the slash path keeps the name.
  EXPECT_EQ(Sorted(Run({"wc-sjis"}, Setting("$SlashFileExFullPath|$FileFullPath"))),
            Sorted({"wc-sjis/$FileExt.txt|" + root_ + "\\wc-sjis\\txt.txt",
                    "wc-sjis/.hidden|" + root_ + "\\wc-sjis\\.hidden",
                    "wc-sjis/ソ/表.c|" + root_ + "\\wc-sjis\\ソ\\表.c"}));
}

TEST_F(CvsWorkingCopyTest, RunMatchesFileByFileReading) {
  const Lines names = {"wc", "wc-branch", "wc-tag", "wc-date", "wc-sjis"};
  // "$FileExFullPath" comes after "$FileExt", so "$FileExt.txt" keeps its name here.
  ZProSetting path_setting = Setting("$FileExFullPath");
  // With DelFormat cleared the lines are whole paths, which MakeFileLine takes below.
  path_setting.DelFormat.clear();
  const Lines paths = Run(names, path_setting);
  // The five working copies hold 19 files in all, the same set as in the first test's list.
  ASSERT_EQ(paths.size(), 19u);
  const ZProSetting setting = Setting("$FileName\\t$FileVer\\t$FileBrunch\\t$FileExPath");
  const Lines run_lines = Run(names, setting);
  ASSERT_EQ(run_lines.size(), paths.size());
  // Each line from the folder run must equal the line made for its path alone. The indexes pair up
  // because both runs list files in the same order.
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(run_lines[i], engine_.MakeFileLine(paths[i], setting)) << paths[i];
}

}  // namespace
