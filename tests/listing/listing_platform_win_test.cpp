// The Windows side of the listing engine on a real file system (under Wine in our runs):
// enumeration, existence, times, whole-file reading, locale separators and a real drop.
#include "listing/listing_platform_win.h"

// shellapi.h and shlobj.h need windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "base/cp932_text.h"
#include "base/win/scoped_handle_win.h"
#include "fake_listing_platform.h"
#include "listing/shell_drop_win.h"

namespace {

using Lines = std::vector<std::string>;

// Deletes a folder and everything below it, depth first, without checking any result, so it can
// also run on a path that does not exist. Attributes are reset to normal first, because the tests
// mark some files read-only and a read-only file cannot be deleted.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA data;
  ScopedFind find(FindFirstFileA((path + "\\*").c_str(), &data));
  if (find) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(find.get(), &data));
  }
  // The search handle is closed before the folder it searched is removed.
  find.reset();
  RemoveDirectoryA(path.c_str());
}

class ListingPlatformWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    // One folder per process id keeps concurrent test processes apart. Anything left there by an
    // earlier process with the same id is removed first.
    root_ = std::string(temp) + "quorvel-listing-" + std::to_string(GetCurrentProcessId());
    RemoveTree(root_);
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr)) << root_;
  }
  void TearDown() override { RemoveTree(root_); }

  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

  // Makes the file and its missing folders; returns its full path.
  std::string Write(const std::string& relative, const std::string& content = "x") {
    // Character-wise: the 0x5C in "表" is no separator.
    for (std::size_t pos = 0; pos < relative.size(); pos += cp932::CharLength(relative, pos)) {
      // Each real backslash ends a folder prefix, and the prefixes are created outer first. The
      // failure for a prefix that already exists is ignored.
      if (relative[pos] == '\\') CreateDirectoryA(Path(relative.substr(0, pos)).c_str(), nullptr);
    }
    const std::string path = Path(relative);
    // CREATE_ALWAYS truncates an existing file, so writing a path twice leaves only the second
    // content.
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.valid()) << path;
    DWORD written = 0;
    WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    EXPECT_EQ(written, content.size());
    return path;
  }

  // Sets the last-write time to the given local time.
  void SetLocalTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour,
                    WORD minute, WORD second) {
    // SYSTEMTIME lists year, month, day of week, day, hour, minute, second and milliseconds. The
    // day of week stays 0 because the conversion ignores it.
    SYSTEMTIME local_time = {year, month, 0, day, hour, minute, second, 0};
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local_time, &local));
    // File times are stored in UTC, so the local time is converted first. The platform under test
    // has to turn it back into local time.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    ScopedFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.valid());
    // Only the last-write time is set; the null arguments leave creation and access times alone.
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &utc));
  }

  // Runs one drop through the shared engine and checks that the drop was released exactly once,
  // whatever the run listed.
  Lines Run(const Lines& paths, ZProSetting setting, RecordingSink& sink) {
    FakeDrop drop(paths);
    engine_.WMDropFiles(drop, sink, setting);
    EXPECT_EQ(drop.finished, 1);
    return sink.lines;
  }
  // Default settings with the given template and folder search on, into a fresh sink.
  Lines Run(const Lines& paths, const std::string& format) {
    RecordingSink sink;
    ZProSetting setting;
    InitProSetting(setting, "C:\\Quorvel.exe");
    setting.Format = format;
    setting.FolderSearch = true;
    return Run(paths, setting, sink);
  }

  std::string root_;
  WinListingPlatform platform_;
  ListingEngine engine_{platform_};
};

// Only an existing regular file counts. A folder, a missing name and a wildcard pattern that would
// match a.txt are all rejected.
TEST_F(ListingPlatformWinTest, IsExistingFile) {
  Write("dir\\a.txt");
  EXPECT_TRUE(platform_.IsExistingFile(Path("dir\\a.txt")));
  EXPECT_FALSE(platform_.IsExistingFile(Path("dir")));
  EXPECT_FALSE(platform_.IsExistingFile(Path("dir\\missing.txt")));
  EXPECT_FALSE(platform_.IsExistingFile(Path("dir\\*.txt")));
}

// Read into a set because the system's enumeration order is its own. The . and .. entries, a file
// that is hidden, system and read-only, a double-byte name and a subfolder must all come back,
// each with the right folder flag.
TEST_F(ListingPlatformWinTest, EnumeratesEveryKindOfEntry) {
  Write("dir\\README");
  Write("dir\\a.txt");
  const std::string secret = Write("dir\\secret.sys");
  ASSERT_TRUE(SetFileAttributesA(
      secret.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
  Write("dir\\表ソ.txt");
  Write("dir\\sub\\inner.c");

  std::set<std::pair<std::string, bool>> seen;
  {
    // Scoped so the enumeration is destroyed before the later calls.
    std::unique_ptr<FolderEnumeration> listing = platform_.EnumerateFolder(Path("dir\\*.*"));
    ASSERT_TRUE(listing);
    FolderEntry entry;
    while (listing->Next(entry)) seen.emplace(entry.name, entry.is_directory);
  }
  const std::set<std::pair<std::string, bool>> expected = {
      {".", true},           {"..", true},        {"README", false}, {"a.txt", false},
      {"secret.sys", false}, {"表ソ.txt", false}, {"sub", true}};
  EXPECT_EQ(seen, expected);

  // A missing folder and a pattern that matches nothing both give a null enumeration, not an empty
  // one.
  EXPECT_EQ(platform_.EnumerateFolder(Path("missing\\*.*")), nullptr);
  EXPECT_EQ(platform_.EnumerateFolder(Path("dir\\*.none")), nullptr);
}

TEST_F(ListingPlatformWinTest, HiddenAndSystemFilesAreListed) {
  const std::string hidden = Write("w\\hidden.c");
  const std::string system = Write("w\\system.c");
  ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_SYSTEM));
  // These reads confirm the attributes took effect, so a missing line points at the walk and not
  // at the setup.
  ASSERT_TRUE(GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(GetFileAttributesA(system.c_str()) & FILE_ATTRIBUTE_SYSTEM);
  Lines lines = Run({Path("w")}, "$FileName");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{"hidden.c", "system.c"}));
}

TEST_F(ListingPlatformWinTest, CvsFoldersSkippedOtherCasesWalked) {
  Write("w\\CVS\\Entries", "/top.c/1.1///\n");
  Write("w\\CVS\\x.c");
  Write("w\\top.c");
  Write("w\\one\\cvs\\l.c");
  Write("w\\two\\Cvs\\m.c");
  Lines lines = Run({Path("w")}, "$FileExFullPath $FileVer");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{Path("w\\one\\cvs\\l.c") + " ", Path("w\\top.c") + " 1.1",
                          Path("w\\two\\Cvs\\m.c") + " "}));
  Lines cvs_folder = Run({Path("w\\CVS")}, "$FileName");
  std::sort(cvs_folder.begin(), cvs_folder.end());
  EXPECT_EQ(cvs_folder, (Lines{"Entries", "x.c"}));
}

// The dropped folder's trailing backslash must not be doubled when names are joined to it.
TEST_F(ListingPlatformWinTest, FolderGivenWithItsBackslash) {
  Write("w\\a.c");
  EXPECT_EQ(Run({Path("w\\")}, "$FileFullPath"), (Lines{Path("w\\a.c")}));
}

TEST_F(ListingPlatformWinTest, SubfolderFilesComeRightAfterItsEntry) {
  // Whatever order the system enumerates in, a subfolder's files form one block.
  Write("w\\a.c");
  Write("w\\m\\1.c");
  Write("w\\m\\2.c");
  Write("w\\z.c");
  const Lines lines = Run({Path("w")}, "$FileExFullPath");
  ASSERT_EQ(lines.size(), 4u);
  const auto first = std::find(lines.begin(), lines.end(), Path("w\\m\\1.c"));
  const auto second = std::find(lines.begin(), lines.end(), Path("w\\m\\2.c"));
  ASSERT_NE(first, lines.end());
  ASSERT_NE(second, lines.end());
  // Only adjacency is checked, not where the block sits, because the system may enumerate m before
  // or after a.c and z.c.
  EXPECT_EQ(std::abs(first - second), 1);
}

// 7 seconds are stored as 3 half-seconds, so the packed time is 4<<11 | 5<<5 | 3 and the line
// shows 06.
TEST_F(ListingPlatformWinTest, LastWriteTimeInLocalDosForm) {
  const std::string file = Write("t\\f.c");
  SetLocalTime(file, 2001, 2, 3, 4, 5, 7);
  const std::optional<std::uint32_t> packed = platform_.LastWriteDosDateTime(file);
  ASSERT_TRUE(packed);
  EXPECT_EQ(*packed, (((2001u - 1980) << 9 | 2 << 5 | 3) << 16) | (4 << 11 | 5 << 5 | 3));
  EXPECT_EQ(Run({file}, "$FileTime"), (Lines{"2001/02/03 04:05:06"}));

  // 1975 lies before the 1980 start of the DOS form, so there is no packed time and $FileTime
  // expands to nothing.
  SetLocalTime(file, 1975, 6, 1, 12, 0, 0);
  EXPECT_EQ(platform_.LastWriteDosDateTime(file), std::nullopt);
  EXPECT_EQ(Run({file}, "[$FileTime]"), (Lines{"[]"}));

  // A missing file and a folder both give no time.
  EXPECT_EQ(platform_.LastWriteDosDateTime(Path("t\\missing.c")), std::nullopt);
  EXPECT_EQ(platform_.LastWriteDosDateTime(Path("t")), std::nullopt);
}

// The expected separators hold only on a machine whose locale uses / and :.
TEST_F(ListingPlatformWinTest, LocaleSeparatorsOfAJapaneseSystem) {
  const DateTimeSeparators separators = platform_.LocaleSeparators();
  EXPECT_EQ(separators.date, "/");
  EXPECT_EQ(separators.time, ":");
}

TEST_F(ListingPlatformWinTest, ReadsWholeFilesByteForByte) {
  // The length is given explicitly so the embedded zero byte is kept. The content mixes CRLF, lone
  // CR and LF endings and ends in a byte pair whose second byte is 0x5C, all of which must come
  // back unchanged.
  const std::string content("a\r\nb\rc\0d\n\x95\x5C", 12);
  // With the empty file below, this covers both ends of the size range. A missing file throws
  // ListingError instead of giving empty text.
  const std::string big(200000, 'q');
  EXPECT_EQ(platform_.ReadWholeFile(Write("r\\small", content)), content);
  EXPECT_EQ(platform_.ReadWholeFile(Write("r\\big", big)), big);
  EXPECT_EQ(platform_.ReadWholeFile(Write("r\\empty", "")), "");
  EXPECT_THROW(platform_.ReadWholeFile(Path("r\\missing")), ListingError);
}

TEST_F(ListingPlatformWinTest, LockedEntriesEndsTheRun) {
  const std::string first = Write("ok.c");
  Write("locked\\a.c");
  Write("locked\\b.c");
  const std::string entries = Write("locked\\CVS\\Entries", "/a.c/1.1///\n");
  const std::string later = Write("later.c");
  // Share mode 0 holds the Entries file exclusively, so the platform's own open of it fails while
  // this handle lives.
  ScopedFile exclusive(CreateFileA(entries.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(exclusive.valid());

  try {
    platform_.ReadWholeFile(entries);
    ADD_FAILURE() << "an exclusively opened file was read";
  } catch (const ListingError& error) {
    // The error must name the path it failed on and carry a nonzero system code.
    EXPECT_NE(std::string(error.what()).find(entries), std::string::npos) << error.what();
    EXPECT_NE(error.Code(), 0);
  }

  RecordingSink sink;
  ZProSetting setting;
  InitProSetting(setting, "C:\\Quorvel.exe");
  setting.Format = "$FileName";
  // ViewStopFlg and AutoClip are on to show what a failing run still does: end is sent, but the
  // copy is not.
  setting.FolderSearch = setting.ViewStopFlg = setting.AutoClip = true;
  FakeDrop drop({first, Path("locked"), later});
  // ok.c is listed first. The walk of locked then throws on its Entries file, so a.c, b.c and
  // later.c are never listed.
  EXPECT_THROW(engine_.WMDropFiles(drop, sink, setting), ListingError);
  EXPECT_EQ(sink.log, (Lines{"begin", "line:ok.c", "end"}));
  EXPECT_EQ(drop.finished, 1);

  // Once the exclusive handle is closed, the same Entries file reads normally.
  exclusive.reset();
  EXPECT_EQ(Run({Path("locked\\a.c")}, "$FileVer"), (Lines{"1.1"}));
}

// Entries files that cvs does not write, read through the real file functions.
TEST_F(ListingPlatformWinTest, HandMadeEntriesFiles) {
  // Lone CRs, a zero byte that hides the z.c line, no sixth field for a.c, a one-letter
  // sticky field for b.c, and main.c.orig standing before main.c.
  const std::string odd = std::string("/main.c.orig/9.9/x//Told\r/main.c/1.5/x//Tfix\r") +
                          "/a.c/1.7/x\r/b.c/1.8/x//T\r" + '\0' + "/z.c/2.2/x//\r";
  // The same bytes with LF for each CR, so both line-ending forms are parsed alike.
  std::string unix_ends = odd;
  std::replace(unix_ends.begin(), unix_ends.end(), '\r', '\n');
  // Each folder gets the four files and one of the two Entries forms.
  for (const char* folder_name : {"cr", "lf"}) {
    const std::string folder = folder_name;
    for (const char* name : {"main.c", "a.c", "b.c", "z.c"}) Write(folder + "\\" + name);
    Write(folder + "\\CVS\\Entries", folder == "cr" ? odd : unix_ends);
    Lines lines = Run({Path(folder)}, "$FileName $FileVer $FileBrunch");
    std::sort(lines.begin(), lines.end());
    // main.c takes 1.5 and fix, not the main.c.orig line. a.c gets an empty branch because its
    // sixth field is missing, and the lone T stays as b.c's branch. z.c's line lies behind the
    // zero byte and is not seen, which leaves two spaces.
    EXPECT_EQ(lines, (Lines{"a.c 1.7 ", "b.c 1.8 T", "main.c 1.5 fix", "z.c  "})) << folder;
  }
}

// A real drop block as the shell builds it, read by DragQueryFileA.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
  // One character for the empty string that ends the list, and one per path for its terminator.
  std::size_t chars = 1;
  for (const std::wstring& path : paths) chars += path.size() + 1;
  // GHND zero-fills the block, so every terminator is already in place and the loop only copies
  // characters.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  {
    GlobalLockGuard lock(memory);
    auto* header = static_cast<DROPFILES*>(lock.data());
    // pFiles is the offset from the header to the first path, which follows the header directly;
    // fWide marks the paths as wide characters.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& path : paths) {
      std::copy(path.begin(), path.end(), text);
      text += path.size() + 1;
    }
  }
  // The handle goes to ShellDropSource, which reports a count of 0 once its Finish has run.
  return static_cast<HDROP>(memory);
}

// The 307-character path comes back cut to its first 254 bytes: "C:\" and 251 letters. The paths
// come out in drop order as narrow text.
TEST(ShellDropSource, PathsInDropOrderCutAt254) {
  const std::wstring long_path = L"C:\\" + std::wstring(300, L'a') + L".txt";
  ShellDropSource drop(MakeDrop({L"C:\\first.txt", long_path, L"C:\\\x8868.c"}));
  ASSERT_EQ(drop.Count(), 3u);
  EXPECT_EQ(drop.Path(0), "C:\\first.txt");
  EXPECT_EQ(drop.Path(1), "C:\\" + std::string(251, 'a'));
  EXPECT_EQ(drop.Path(1).size(), 254u);
  EXPECT_EQ(drop.Path(2), "C:\\表.c");
  drop.Finish();
  EXPECT_EQ(drop.Count(), 0u);
}

TEST_F(ListingPlatformWinTest, ARealDropThroughTheEngine) {
  const std::string file = Write("d\\f.c");
  std::wstring wide(file.begin(), file.end());  // the temp path is ASCII here
  // The second path does not exist and is skipped without an error, leaving one line.
  ShellDropSource drop(MakeDrop({wide, wide + L"-missing"}));
  RecordingSink sink;
  ZProSetting setting;
  InitProSetting(setting, "C:\\Quorvel.exe");
  setting.Format = "$FileName";
  engine_.WMDropFiles(drop, sink, setting);
  EXPECT_EQ(sink.lines, (Lines{"f.c"}));
  EXPECT_EQ(drop.Count(), 0u);  // released by the run
}

// Unix symbolic links under Wine stand for junctions and folder links (made by
// make_link_tree.sh): a link on the way down is not followed again, a link elsewhere is.
TEST(ListingPlatformWinLinks, LinksAreFollowedOncePerWayDown) {
  // The tree comes from the environment. Without it the test fails instead of passing with nothing
  // checked.
  const char* unix_root = std::getenv("QUORVEL_LINK_TREE");
  ASSERT_NE(unix_root, nullptr) << "QUORVEL_LINK_TREE names the tree of make_link_tree.sh";
  // The Z: prefix and backslashes turn the Unix path into the Windows form the test environment
  // maps to it.
  std::string root = std::string("Z:") + unix_root;
  std::replace(root.begin(), root.end(), '/', '\\');
  WinListingPlatform platform;

  WIN32_FIND_DATAA data;
  ScopedFind find(FindFirstFileA((root + "\\p\\sub\\up").c_str(), &data));
  ASSERT_TRUE(find.valid());
  // The link must look like a folder that is also a reparse point, which is how the walk tells it
  // apart from a plain folder.
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  const auto parent = platform.IdentifyFolder(root + "\\p");
  ASSERT_TRUE(parent.has_value());
  // A link and its target share one identity, while a real subfolder has its own; a missing folder
  // has none.
  EXPECT_EQ(platform.IdentifyFolder(root + "\\p\\sub\\up"), parent);
  EXPECT_NE(platform.IdentifyFolder(root + "\\p\\sub"), parent);
  EXPECT_FALSE(platform.IdentifyFolder(root + "\\nowhere").has_value());

  struct Case {
    const char* dropped;
    Lines expected;  // sorted: the system's enumeration order is its own
  } const cases[] = {
      {"self", {"self\\a.c"}},
      {"p", {"p\\g.c", "p\\sub\\f.c"}},
      {"p\\sub", {"p\\sub\\f.c", "p\\sub\\up\\g.c"}},
      {"t", {"t\\a\\x.c", "t\\b\\x.c", "t\\e\\d.c", "t\\t.c"}},
  };
  // A new engine per case, so nothing the engine keeps carries into the next drop.
  for (const Case& c : cases) {
    RecordingSink sink;
    ZProSetting setting;
    InitProSetting(setting, "C:\\Quorvel.exe");
    setting.Format = "$FileFullPath";
    setting.FolderSearch = true;
    FakeDrop drop({root + "\\" + c.dropped});
    ListingEngine(platform).WMDropFiles(drop, sink, setting);
    Lines lines;
    // Each line loses the root and its backslash, so the expectations stay relative.
    for (const std::string& line : sink.lines) lines.push_back(line.substr(root.size() + 1));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, c.expected) << c.dropped;
  }
}

}  // namespace
