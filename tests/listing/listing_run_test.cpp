/*
 * Runs the listing engine end to end over the in-memory platform, so enumeration order, file
 * contents, times and links are all fixed by each test. A test adds files through the platform,
 * drops paths through a drop source that counts its releases, and reads back the lines and
 * operation log the recording sink kept. The fixture's Drop helper also checks after each run that
 * the drop was released once and no enumeration was left open. Counters on the platform (reads,
 * patterns, identity lookups) let tests check how often the engine touched the file system.
 */
#include "listing/listing_run.h"

#include <gtest/gtest.h>

#include "fake_listing_platform.h"

namespace {

using Lines = std::vector<std::string>;

// Settings start from InitProSetting's defaults; only the template and folder search are set here.
ZProSetting Setting(std::string format, bool folder_search = true) {
  ZProSetting setting;
  InitProSetting(setting, "C:\\q\\Quorvel.exe");
  setting.Format = std::move(format);
  setting.FolderSearch = folder_search;
  return setting;
}

// C:\w, enumerated in this order (not sorted):
//   z.c, sub\ (b.c, deep\ (d.c), a.c), CVS\ (Entries, x.c), a.c, cvs\ (l.c), Cvs\ (m.c),
//   .hidden, README, file named "CVS"
class ListingRunTest : public ::testing::Test {
 protected:
  // Enumeration order is the order of these calls, so the expected line orders below follow it.
  // C:\e is an empty folder.
  void SetUp() override {
    fs.AddFile("C:\\w\\z.c");
    fs.AddFile("C:\\w\\sub\\b.c");
    fs.AddFile("C:\\w\\sub\\deep\\d.c");
    fs.AddFile("C:\\w\\sub\\a.c");
    fs.AddFile("C:\\w\\CVS\\Entries", "/z.c/1.3///Tfix\n/a.c/1.1///\n");
    fs.AddFile("C:\\w\\CVS\\x.c");
    fs.AddFile("C:\\w\\a.c");
    fs.AddFile("C:\\w\\cvs\\l.c");
    fs.AddFile("C:\\w\\Cvs\\m.c");
    fs.AddFile("C:\\w\\.hidden");
    fs.AddFile("C:\\w\\README");
    fs.AddFolder("C:\\e");
  }

  // std::exchange hands back this run's lines and leaves the sink empty, so one Drop's lines never
  // show up in the next.
  Lines Drop(const Lines& paths, const ZProSetting& setting) {
    FakeDrop drop(paths);
    engine.WMDropFiles(drop, sink, setting);
    EXPECT_EQ(drop.finished, 1);
    EXPECT_EQ(fs.open_enumerations, 0);
    return std::exchange(sink.lines, {});
  }

  FakeListingPlatform fs;
  RecordingSink sink;
  ListingEngine engine{fs};
};

TEST_F(ListingRunTest, WalksDepthFirstInEnumerationOrderSkippingOnlyCvs) {
  EXPECT_EQ(Drop({"C:\\w"}, Setting("$FileFullPath")),
            (Lines{"C:\\w\\z.c", "C:\\w\\sub\\b.c", "C:\\w\\sub\\deep\\d.c", "C:\\w\\sub\\a.c",
                   "C:\\w\\a.c", "C:\\w\\cvs\\l.c", "C:\\w\\Cvs\\m.c", "C:\\w\\.hidden",
                   "C:\\w\\README"}));
}

// The skip applies only below a dropped folder; a dropped CVS folder is walked.
TEST_F(ListingRunTest, DroppedFolderNamedCvsIsWalked) {
  EXPECT_EQ(Drop({"C:\\w\\CVS"}, Setting("$FileName")), (Lines{"Entries", "x.c"}));
}

TEST_F(ListingRunTest, DriveRootGetsNoDoubledBackslash) {
  fs.AddFile("D:\\root.txt");
  fs.AddFile("D:\\ソ\\x.c");
  // The fake names the root folder "D:"; the shell drops it as "D:\".
  EXPECT_EQ(Drop({"D:\\"}, Setting("$FileFullPath")), (Lines{"D:\\root.txt", "D:\\ソ\\x.c"}));
  // "ソ" ends in the byte 0x5C, which is no backslash.
  EXPECT_EQ(Drop({"D:\\ソ"}, Setting("$FileFullPath")), (Lines{"D:\\ソ\\x.c"}));
}

// Only folders are skipped by name, so a file called CVS is listed.
TEST_F(ListingRunTest, AFileNamedCvsIsListed) {
  fs.AddFile("C:\\e\\CVS");
  EXPECT_EQ(Drop({"C:\\e"}, Setting("$FileName")), (Lines{"CVS"}));
}

// Paths are handled in drop order. A missing path and an empty folder add nothing, a deep folder
// adds its file, and a repeated file is listed again.
TEST_F(ListingRunTest, DropOrderDuplicatesAndMissingPaths) {
  EXPECT_EQ(Drop({"C:\\w\\a.c", "C:\\nowhere", "C:\\w\\sub\\deep", "C:\\w\\a.c", "C:\\e"},
                 Setting("$FileName")),
            (Lines{"a.c", "d.c", "a.c"}));
}

// No pattern is built from an empty path, so nothing is enumerated at all.
TEST_F(ListingRunTest, EmptyDroppedPathWalksNothing) {
  EXPECT_EQ(Drop({""}, Setting("$FileFullPath")), Lines{});
  EXPECT_EQ(fs.patterns, Lines{});
}

// With folder search off, folders are not walked and the missing path is skipped, so only the
// dropped file is listed.
TEST_F(ListingRunTest, FolderSearchOff) {
  EXPECT_EQ(Drop({"C:\\w", "C:\\w\\z.c", "C:\\nowhere"}, Setting("$FileName", false)),
            (Lines{"z.c"}));
}

// sub holds b.c, deep\d.c and a.c, so the run gives three empty lines.
TEST_F(ListingRunTest, EmptyTemplateGivesOneEmptyLinePerFile) {
  EXPECT_EQ(Drop({"C:\\w\\sub"}, Setting("")), (Lines{"", "", ""}));
}

// The sink sees begin, clear, lines, copy and end in that order, each only when its setting is on.
// Without AutoClear the copy includes the old line, since copying takes everything the pane holds.
TEST_F(ListingRunTest, SinkOperationsFollowTheSettings) {
  struct Case {
    bool view_stop, auto_clear, auto_clip;
    Lines log;
  } const cases[] = {
      {false, false, false, {"line:d.c"}},
      {true, false, false, {"begin", "line:d.c", "end"}},
      {false, true, false, {"clear", "line:d.c"}},
      {false, false, true, {"line:d.c", "copy:old\nd.c\n"}},
      {true, true, true, {"begin", "clear", "line:d.c", "copy:d.c\n", "end"}},
  };
  for (const Case& c : cases) {
    ZProSetting setting = Setting("$FileName");
    setting.ViewStopFlg = c.view_stop;
    setting.AutoClear = c.auto_clear;
    setting.AutoClip = c.auto_clip;
    sink.lines = {"old"};
    sink.log.clear();
    FakeDrop drop({"C:\\w\\sub\\deep"});
    engine.WMDropFiles(drop, sink, setting);
    EXPECT_EQ(sink.log, c.log) << c.view_stop << c.auto_clear << c.auto_clip;
  }
}

// Clearing and copying do not wait for a listed line. Folder search is off, so the dropped folder
// gives no line, and the copy is empty because the clear came first.
TEST_F(ListingRunTest, ClearAndCopyRunEvenWhenNothingIsListed) {
  ZProSetting setting = Setting("$FileName", false);
  setting.AutoClear = true;
  setting.AutoClip = true;
  sink.lines = {"old"};
  FakeDrop drop({"C:\\w"});
  engine.WMDropFiles(drop, sink, setting);
  EXPECT_EQ(sink.log, (Lines{"clear", "copy:"}));
}

// Lines from the first drop stay in the sink, and the second copy takes both.
TEST_F(ListingRunTest, LinesAccumulateAndCopyTakesThemAll) {
  ZProSetting setting = Setting("$FileName");
  setting.AutoClip = true;
  FakeDrop first({"C:\\w\\z.c"});
  engine.WMDropFiles(first, sink, setting);
  FakeDrop second({"C:\\w\\a.c"});
  engine.WMDropFiles(second, sink, setting);
  EXPECT_EQ(sink.lines, (Lines{"z.c", "a.c"}));
  EXPECT_EQ(sink.log.back(), "copy:z.c\na.c\n");
}

TEST_F(ListingRunTest, RevisionAndTimeReachTheLine) {
  // Packs 2005/01/10 09:08 with 7 half-seconds, which show as 14 seconds with the custom
  // separators.
  fs.AddFile("C:\\t\\x.c", "", (((2005 - 1980) << 9 | 1 << 5 | 10) << 16) | (9 << 11 | 8 << 5 | 7));
  // A CRLF-ended Entries line. Its branch field Tfix-1 gives fix-1.
  fs.AddFile("C:\\t\\CVS\\Entries", "/x.c/1.2.2.1/t//Tfix-1\r\n");
  fs.separators = {"-", "."};
  // z.c stores time 0 but has an Entries line. b.c in sub has neither a time nor an Entries file,
  // so all three of its fields are empty.
  EXPECT_EQ(Drop({"C:\\t\\x.c", "C:\\w\\z.c", "C:\\w\\sub\\b.c"},
                 Setting("$FileName|$FileTime|$FileVer|$FileBrunch")),
            (Lines{"x.c|2005-01-10 09.08.14|1.2.2.1|fix-1", "z.c||1.3|fix", "b.c|||"}));
}

TEST_F(ListingRunTest, EntriesReadOncePerFolderPerRun) {
  for (int i = 0; i < 50; ++i) fs.AddFile("C:\\big\\f" + std::to_string(i) + ".c");
  fs.AddFile("C:\\big\\CVS\\Entries", "/f7.c/1.7///\n");
  const ZProSetting setting = Setting("$FileVer");
  const Lines lines = Drop({"C:\\big", "C:\\big\\f7.c"}, setting);
  // One read serves both the folder walk and the later single dropped file of the same run.
  EXPECT_EQ(fs.reads["C:\\big\\CVS\\Entries"], 1);
  EXPECT_EQ(lines[7], "1.7");
  EXPECT_EQ(lines.back(), "1.7");

  // A change between two drops is seen by the next drop.
  fs.Remove("C:\\big\\CVS\\Entries");
  fs.AddFile("C:\\big\\CVS\\Entries", "/f7.c/1.8///\n");
  EXPECT_EQ(Drop({"C:\\big\\f7.c"}, setting), (Lines{"1.8"}));
  EXPECT_EQ(fs.reads["C:\\big\\CVS\\Entries"], 2);
}

TEST_F(ListingRunTest, RunGivesWhatPerFileReadingGives) {
  // b.c appears twice; the first line wins, and its missing branch field gives an empty branch.
  // d.c.orig does not match d.c, and the branch field D2005 gives 2005.
  fs.AddFile("C:\\w\\sub\\CVS\\Entries", "/a.c/2.1///Tx\n/b.c/2.2/\n/b.c/9.9///\n");
  fs.AddFile("C:\\w\\sub\\deep\\CVS\\Entries", "/d.c.orig/5.5///\r/d.c/3.1///D2005\r");
  const ZProSetting setting = Setting("$FileName $FileVer $FileBrunch");
  const Lines run_lines = Drop({"C:\\w"}, setting);
  const Lines files = {"C:\\w\\z.c",      "C:\\w\\sub\\b.c", "C:\\w\\sub\\deep\\d.c",
                       "C:\\w\\sub\\a.c", "C:\\w\\a.c",      "C:\\w\\cvs\\l.c",
                       "C:\\w\\Cvs\\m.c", "C:\\w\\.hidden",  "C:\\w\\README"};
  Lines fresh_lines;
  // MakeFileLine lists one file on its own and reads Entries for it each time.
  for (const std::string& file : files) fresh_lines.push_back(engine.MakeFileLine(file, setting));
  EXPECT_EQ(run_lines, fresh_lines);
  EXPECT_EQ(run_lines[1], "b.c 2.2 ");
  EXPECT_EQ(run_lines[2], "d.c 3.1 2005");
  // The single-file call reads afresh every time.
  EXPECT_EQ(fs.reads["C:\\w\\CVS\\Entries"], 1 + 4);  // z.c, a.c, .hidden, README
}

// one.c is listed before the walk enters sub, whose Entries file throws. three.c, the rest of the
// drop and the copy never happen, but end is still sent, the drop is released and no enumeration
// is left open.
TEST_F(ListingRunTest, UnreadableEntriesEndsTheRun) {
  fs.AddFile("C:\\bad\\one.c");
  fs.AddFile("C:\\bad\\sub\\two.c");
  fs.AddFile("C:\\bad\\sub\\CVS\\Entries");
  fs.MakeUnreadable("C:\\bad\\sub\\CVS\\Entries");
  fs.AddFile("C:\\bad\\three.c");
  ZProSetting setting = Setting("$FileName");
  setting.ViewStopFlg = true;
  setting.AutoClip = true;
  FakeDrop drop({"C:\\w\\z.c", "C:\\bad", "C:\\w\\a.c"});
  EXPECT_THROW(engine.WMDropFiles(drop, sink, setting), ListingError);
  EXPECT_EQ(sink.log, (Lines{"begin", "line:z.c", "line:one.c", "end"}));
  EXPECT_EQ(drop.finished, 1);
  EXPECT_EQ(fs.open_enumerations, 0);

  // Nothing of the failed run is remembered: the next run reads again and fails again.
  FakeDrop again({"C:\\bad\\sub\\two.c"});
  EXPECT_THROW(engine.WMDropFiles(again, sink, setting), ListingError);
  // The second run reads the file again, so the failure was not kept.
  EXPECT_EQ(fs.reads["C:\\bad\\sub\\CVS\\Entries"], 2);
  EXPECT_EQ(again.finished, 1);
}

// A folder named Entries is not read as an Entries file, so the revision is empty.
TEST_F(ListingRunTest, EntriesFolderIsNoEntriesFile) {
  fs.AddFile("C:\\d\\x.c");
  fs.AddFolder("C:\\d\\CVS\\Entries");
  EXPECT_EQ(Drop({"C:\\d\\x.c"}, Setting("[$FileVer]")), (Lines{"[]"}));
  EXPECT_EQ(fs.reads.count("C:\\d\\CVS\\Entries"), 0u);
}

// Folder links: each folder is entered once per way down, links elsewhere are walked.
TEST(ListingRunLinkTest, EachFolderIsWalkedOncePerWayDown) {
  struct Link {
    std::string path, target;
  };
  // Each case gives its files, the links added after them, the dropped path and every expected
  // line in order. Two links to one folder are both walked, because neither lies on the other's
  // way down.
  struct Case {
    const char* name;
    Lines files;
    std::vector<Link> links;
    std::string dropped;
    Lines expected;
  } const cases[] = {
      {"a link to itself", {"C:\\s\\a.c"}, {{"C:\\s\\self", "C:\\s"}}, "C:\\s", {"C:\\s\\a.c"}},
      {"a link to the dropped folder from below",
       {"C:\\p\\sub\\f.c", "C:\\p\\g.c"},
       {{"C:\\p\\sub\\up", "C:\\p"}},
       "C:\\p",
       {"C:\\p\\sub\\f.c", "C:\\p\\g.c"}},
      // Dropped below the link's target: the parent is walked once through the link, and
      // the dropped folder is met again inside it.
      {"a link to a parent of the dropped folder",
       {"C:\\p\\sub\\f.c", "C:\\p\\g.c"},
       {{"C:\\p\\sub\\up", "C:\\p"}},
       "C:\\p\\sub",
       {"C:\\p\\sub\\f.c", "C:\\p\\sub\\up\\g.c"}},
      {"a loop through two links",
       {"C:\\m\\m.c", "C:\\n\\n.c"},
       {{"C:\\m\\to_n", "C:\\n"}, {"C:\\n\\to_m", "C:\\m"}},
       "C:\\m",
       {"C:\\m\\m.c", "C:\\m\\to_n\\n.c"}},
      {"two links to one folder",
       {"C:\\x\\x.c", "C:\\t\\t.c"},
       {{"C:\\t\\a", "C:\\x"}, {"C:\\t\\b", "C:\\x"}},
       "C:\\t",
       {"C:\\t\\t.c", "C:\\t\\a\\x.c", "C:\\t\\b\\x.c"}},
      {"a link elsewhere, with a folder of its own",
       {"C:\\y\\deep\\d.c", "C:\\y\\deep\\more\\e.c", "C:\\t\\t.c"},
       {{"C:\\t\\e", "C:\\y\\deep"}},
       "C:\\t",
       {"C:\\t\\t.c", "C:\\t\\e\\d.c", "C:\\t\\e\\more\\e.c"}},
      {"a link to nowhere", {"C:\\t\\t.c"}, {{"C:\\t\\gone", "C:\\none"}}, "C:\\t", {"C:\\t\\t.c"}},
      {"a dropped link",
       {"C:\\x\\x.c"},
       {{"C:\\l", "C:\\x"}, {"C:\\x\\back", "C:\\l"}},
       "C:\\l",
       {"C:\\l\\x.c"}},
  };
  // A fresh platform per case, so links from one case cannot reach another.
  for (const Case& c : cases) {
    FakeListingPlatform fs;
    for (const std::string& file : c.files) fs.AddFile(file);
    for (const Link& link : c.links) fs.AddLink(link.path, link.target);
    RecordingSink sink;
    FakeDrop drop({c.dropped});
    ListingEngine(fs).WMDropFiles(drop, sink, Setting("$FileFullPath"));
    EXPECT_EQ(sink.lines, c.expected) << c.name;
    EXPECT_EQ(fs.open_enumerations, 0) << c.name;
  }
}

// Identities are looked up only once a link has been met, so a walk without links costs none.
TEST_F(ListingRunTest, AWalkWithoutLinksLooksUpNoIdentity) {
  Drop({"C:\\w"}, Setting("$FileName"));
  EXPECT_EQ(fs.identify_calls, 0);
  // Below a link every folder is looked up, and those above it once each.
  fs.AddLink("C:\\w\\sub\\deep\\link", "C:\\e");
  fs.AddFolder("C:\\e\\inner");
  Drop({"C:\\w"}, Setting("$FileName"));
  EXPECT_EQ(fs.identify_calls, 2 + 3);  // link, inner; w, sub, deep
}

// Stops after a set number of files and records what it was told.
class StoppingMonitor : public ListingMonitor {
 public:
  // Returns false, which stops the run, once the running file count reaches stop_after. The count
  // starts at 1.
  explicit StoppingMonitor(std::uint64_t stop_after) : stop_after_(stop_after) {}
  // where is the folder being walked, or the file's own path when the file was dropped directly.
  bool FileListed(std::uint64_t files, std::string_view where) override {
    seen.emplace_back(std::to_string(files) + "@" + std::string(where));
    return files < stop_after_;
  }
  Lines seen;

 private:
  std::uint64_t stop_after_;
};

// Counts run on across dropped paths: z.c is file 4 though it is the second path.
TEST_F(ListingRunTest, MonitorHearsOfEachFileAndWhere) {
  StoppingMonitor monitor(1000);
  FakeDrop drop({"C:\\w\\sub", "C:\\w\\z.c"});
  const ListingRunResult result = engine.WMDropFiles(drop, sink, Setting("$FileName"), &monitor);
  EXPECT_EQ(monitor.seen,
            (Lines{"1@C:\\w\\sub", "2@C:\\w\\sub\\deep", "3@C:\\w\\sub", "4@C:\\w\\z.c"}));
  EXPECT_EQ(result.files, 4u);
  EXPECT_FALSE(result.stopped);
}

// With 9, the last file of C:\w stops the run, so stopping on the very last file is still reported
// as stopped. In every case the copy and end follow.
TEST_F(ListingRunTest, AStoppedRunKeepsItsLinesAndFinishesAsUsual) {
  for (const std::uint64_t stop_after : {1, 2, 3, 9}) {
    ZProSetting setting = Setting("$FileName");
    setting.ViewStopFlg = true;
    setting.AutoClip = true;
    sink.lines.clear();
    sink.log.clear();
    StoppingMonitor monitor(stop_after);
    // The second path is never fetched once the first has stopped the run.
    FakeDrop drop({"C:\\w", "C:\\w\\a.c"});
    const ListingRunResult result = engine.WMDropFiles(drop, sink, setting, &monitor);
    EXPECT_TRUE(result.stopped);
    // files equals the count at which the monitor said stop, and exactly that many lines were
    // appended.
    EXPECT_EQ(result.files, stop_after);
    ASSERT_EQ(sink.lines.size(), stop_after);
    const Lines all = {"z.c", "b.c", "d.c", "a.c", "a.c", "l.c", "m.c", ".hidden", "README"};
    EXPECT_EQ(sink.lines, Lines(all.begin(), all.begin() + stop_after));
    std::string copied;
    for (const std::string& line : sink.lines) copied += line + "\n";
    EXPECT_EQ(sink.log.back(), "end");
    EXPECT_EQ(sink.log[sink.log.size() - 2], "copy:" + copied);
    EXPECT_EQ(drop.finished, 1);
    EXPECT_EQ(fs.open_enumerations, 0);
  }
}

}  // namespace
