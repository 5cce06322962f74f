// Drops onto the real window, with real WM_DROPFILES drop blocks: the pane's lines, and what
// AutoClear, AutoClip, FolderSearch and ViewStopFlg do around a run.
#include <algorithm>
#include <functional>

#include "base/win/scoped_handle_win.h"
#include "main_window_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class DropTest : public MainWindowTest {
 protected:
  // tree\表\ソ.c          a name whose both characters end in the byte 0x5C
  // tree\CVS\Entries      a metadata folder: skipped inside a walk
  // tree\sub\cvs\x.txt    not "CVS": walked (names are case-blind here, so a folder of its own)
  // tree\.hidden          hidden and system attributes: listed all the same
  void MakeTree() {
    tree_ = Sandbox("tree");
    MakeFiles(tree_, {"表\\ソ.c", "CVS\\Entries", "sub\\cvs\\x.txt", ".hidden", "one.txt"});
    SetFileAttributesA((tree_ + "\\.hidden").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
  std::string tree_;
};

// Gives the file this last-write time, read as local time.
void SetLocalWriteTime(const std::string& path, SYSTEMTIME local_time) {
  FILETIME local, utc;
  ASSERT_TRUE(SystemTimeToFileTime(&local_time, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  ScopedFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.valid()) << path;
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &utc));
}

TEST_F(DropTest, FilesAndWalkedFoldersInDropOrder) {
  Start([](ZProSetting& s) {
    s.Format = "$FileFullPath";
    s.FolderSearch = true;
  });
  MakeTree();
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\one.txt", tree_, tree_ + "\\表\\ソ.c"}));
  Lines lines = PaneLines();
  ASSERT_EQ(lines.size(), 6u) << PaneText();
  EXPECT_EQ(lines.front(), tree_ + "\\one.txt");
  EXPECT_EQ(lines.back(), tree_ + "\\表\\ソ.c");
  // Inside the walked folder the order is the file system's; the set is fixed.
  Lines walked(lines.begin() + 1, lines.end() - 1);
  std::sort(walked.begin(), walked.end());
  Lines expected = {tree_ + "\\.hidden", tree_ + "\\sub\\cvs\\x.txt", tree_ + "\\one.txt",
                    tree_ + "\\表\\ソ.c"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walked, expected);
}

TEST_F(DropTest, JapaneseNamesKeepTheirTrailBytesInEveryPathForm) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName|$SlashFilePath|$FileExt";
    s.FolderSearch = true;
  });
  MakeTree();
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\表\\ソ.c"}));
  std::string slash_tree = tree_;  // ASCII only, so a byte-wise replacement is right here
  std::replace(slash_tree.begin(), slash_tree.end(), '\\', '/');
  // Only real backslashes became slashes: the 0x5C bytes of 表 and ソ are intact.
  EXPECT_EQ(PaneLines(), Lines{"ソ.c|" + slash_tree + "/表/|c"});
}

TEST_F(DropTest, WithoutFolderSearchOnlyFilesCountAndMissingPathsGiveNothing) {
  Start([](ZProSetting& s) { s.Format = "$FileName"; });
  MakeTree();
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_, tree_ + "\\missing.txt", tree_ + "\\one.txt"}));
  EXPECT_EQ(PaneLines(), Lines{"one.txt"});
}

TEST_F(DropTest, DropsAccumulateUnlessAutoClear) {
  for (bool auto_clear : {false, true}) {
    SCOPED_TRACE(auto_clear ? "AutoClear" : "no AutoClear");
    Start([&](ZProSetting& s) {
      s.Format = "$FileName";
      s.AutoClear = auto_clear;
    });
    MakeTree();
    ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\one.txt"}));
    ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\.hidden"}));
    EXPECT_EQ(PaneLines(), (auto_clear ? Lines{".hidden"} : Lines{"one.txt", ".hidden"}));
    // With AutoClear a folder dropped without folder search still empties the pane.
    ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_}));
    EXPECT_EQ(PaneLines(), (auto_clear ? Lines{} : Lines{"one.txt", ".hidden"}));
    CloseAndWait();
  }
}

TEST_F(DropTest, AutoClipCopiesTheWholePaneAndLeavesTheCaretAtTheStart) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName\\t$FileExt";
    s.AutoClip = true;
  });
  MakeTree();
  e2e::SetClipboardText("before");
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\one.txt"}));
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\表\\ソ.c"}));
  EXPECT_EQ(PaneText(), "one.txt\ttxt\r\nソ.c\tc\r\n");
  const std::string both = "one.txt\ttxt\r\nソ.c\tc\r\n";
  EXPECT_EQ(e2e::AwaitClipboardText(both), both);
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(DropTest, ViewStopFlgGivesTheSameLinesAndTheWindowAnswersAfterwards) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName";
    s.ViewStopFlg = true;
    s.FolderSearch = true;
  });
  MakeTree();
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\sub", tree_ + "\\one.txt"}));
  EXPECT_EQ(PaneLines(), (Lines{"x.txt", "one.txt"}));
  // Repainting is on again: the pane redraws when asked.
  EXPECT_TRUE(RedrawWindow(Pane(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  EXPECT_TRUE(e2e::Sync(main_, 5000));
}

TEST_F(DropTest, AnUnreadableEntriesFileEndsTheRunAndKeepsTheLinesSoFar) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName $FileVer";
    s.ViewStopFlg = true;
  });
  MakeTree();
  // An Entries file that another program holds open without sharing cannot be read.
  MakeFiles(Sandbox("broken"), {"CVS\\Entries", "main.c"});
  ScopedFile lock(CreateFileA(Sandbox("broken\\CVS\\Entries").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.valid());
  ASSERT_TRUE(quorvel_.DropFiles(
      main_, {tree_ + "\\one.txt", Sandbox("broken\\main.c"), tree_ + "\\.hidden"}));
  HWND box = WaitForMessageBox();
  ASSERT_NE(box, nullptr);
  Screenshot("drop_error");
  e2e::PressButton(box, IDOK);
  EXPECT_TRUE(e2e::Sync(main_));
  EXPECT_EQ(PaneLines(), Lines{"one.txt "});
  // The next drop works again.
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\.hidden"}));
  EXPECT_EQ(PaneLines(), (Lines{"one.txt ", ".hidden "}));
}

TEST_F(DropTest, LinesArriveInViewModeAndAfterTextTypedInEditMode) {
  Start([](ZProSetting& s) {
    s.Format = "$FileName";
    s.EditMode = true;
  });
  MakeTree();
  SendMessageA(Pane(), EM_SETSEL, 0, 0);
  SendMessageA(Pane(), WM_CHAR, 'q', 0);  // typed by the user, no line break after it
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\one.txt"}));
  EXPECT_EQ(PaneLines(), (Lines{"q", "one.txt"}));
  Command(kEditEditMode);  // view mode
  ASSERT_TRUE(quorvel_.DropFiles(main_, {tree_ + "\\.hidden"}));
  EXPECT_EQ(PaneLines(), (Lines{"q", "one.txt", ".hidden"}));
}

// The line template as the pane shows it after a drop, one template per start. The files lie
// below a folder called "temp", so the paths hold a backslash followed by "t".
TEST_F(DropTest, EveryPlaceholderAsThePaneShowsIt) {
  const auto make_files = [this](const std::string& root) {
    MakeFiles(root,
              {"Work\\CVS\\", "Work\\main.c", "Work\\a.tar.gz", "Work\\README", "Work\\old.txt",
               "Work\\$FileExt.txt", "Work\\表\\ソ.c", "Work\\ｄａｔａ\\x.c"});
    e2e::WriteFileBytes(root + "\\Work\\CVS\\Entries",
                        "/main.c/1.2.2.1/Mon Jan 10 12:00:00 2005//Tfix-1\n/README/1.4///\n");
    for (const char* name : {"main.c", "a.tar.gz", "README", "$FileExt.txt"}) {
      SetLocalWriteTime(root + "\\Work\\" + name, {2004, 5, 0, 6, 7, 8, 9, 0});
    }
    SetLocalWriteTime(root + "\\Work\\old.txt", {1975, 6, 0, 1, 12, 0, 0, 0});
  };
  struct Case {
    const char* format;
    std::function<std::string()> del_format;  // none: DelFormat stays empty
    std::vector<std::string> files;
    std::function<Lines(const std::string& work, const std::string& slash_work)> expected;
  };
  const auto upper_cased_work = [this] {
    std::string text = Sandbox("temp\\work");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; });
    return text;
  };
  const Case cases[] = {
      {"$FileName|$FileExt|$FileVer|$FileBrunch|$FileTime",
       nullptr,
       {"main.c", "a.tar.gz", "README", "old.txt"},
       [](const std::string&, const std::string&) {
         // Two-second steps: 09 shows as 08. Before 1980 there is no time to show.
         return Lines{"main.c|c|1.2.2.1|fix-1|2004/05/06 07:08:08",
                      "a.tar.gz|gz|||2004/05/06 07:08:08", "README||1.4||2004/05/06 07:08:08",
                      "old.txt|txt|||"};
       }},
      {"$FilePath\\t$FileFullPath",
       nullptr,
       {"main.c"},
       [](const std::string& work, const std::string&) {
         return Lines{work + "\\\t" + work + "\\main.c"};
       }},
      {"$FileExFullPath|$FileExPath|$SlashFileExFullPath|$SlashFileExPath",
       upper_cased_work,
       {"main.c", "表\\ソ.c"},
       [](const std::string&, const std::string&) {
         return Lines{"\\main.c|\\|/main.c|/", "\\表\\ソ.c|\\表\\|/表/ソ.c|/表/"};
       }},
      // Full-width letters in another case are the same letters too.
      {"$FileExFullPath|$FileExPath",
       [] { return std::string("\\ＤＡＴＡ"); },
       {"ｄａｔａ\\x.c"},
       [](const std::string& work, const std::string&) {
         return Lines{work + "\\x.c|" + work + "\\"};
       }},
      {"$SlashFileFullPath|$SlashFilePath",
       nullptr,
       {"表\\ソ.c"},
       [](const std::string&, const std::string& slash_work) {
         return Lines{slash_work + "/表/ソ.c|" + slash_work + "/表/"};
       }},
      // A name holding a placeholder is expanded by the later steps; other cases stay as typed.
      {"$filename $FILEEXT $FileFullPath",
       nullptr,
       {"$FileExt.txt"},
       [](const std::string& work, const std::string&) {
         return Lines{"$filename $FILEEXT " + work + "\\txt.txt"};
       }},
      {"",
       nullptr,
       {"main.c", "README"},
       [](const std::string&, const std::string&) {
         return Lines{"", ""};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Start([&](ZProSetting& s) {
      s.Format = c.format;
      if (c.del_format) s.DelFormat = c.del_format();
    });
    const std::string work = Sandbox("temp\\Work");
    make_files(Sandbox("temp"));
    std::vector<std::string> paths;
    for (const std::string& file : c.files) paths.push_back(work + "\\" + file);
    ASSERT_TRUE(quorvel_.DropFiles(main_, paths));
    std::string slash_work = work;  // ASCII only, so a byte-wise replacement is right here
    std::replace(slash_work.begin(), slash_work.end(), '\\', '/');
    EXPECT_EQ(PaneLines(), c.expected(work, slash_work)) << PaneText();
    CloseAndWait();
  }
}

}  // namespace
