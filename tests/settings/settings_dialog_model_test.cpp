/*
 * Checks the dialog model's plain functions: how the ten-entry template history is updated under
 * two interchangeable text comparisons, the ASCII-only comparison itself, the lookup from control
 * names to record fields, the placeholder menu table with its lookup by name, and how a typed
 * folder is joined to a base folder. The history expectations sit in one table that
 * CheckHistoryCases runs for each comparison function, so both must agree on every case. On
 * Windows the locale comparison also gets a full-width case that only it folds. The field lookups
 * are checked by changing the field reached through the name and comparing the whole record with
 * one changed through a member pointer, so a name that reaches the wrong field fails.
 */
#include "settings/settings_dialog_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include "settings/settings_dialog_win.h"
#endif

namespace {

using History = std::array<std::string, 10>;

// A full history with one recognisable entry at index 3, so removing an entry from the middle can
// be told apart from pushing every entry back one place.
const History kHistory = {"h0", "h1", "h2", "$FileName\\t$FileVer", "h4", "h5", "h6",
                          "h7", "h8", "h9"};

// One history update: what is printed when the case fails, before is the starting history, format
// is the template passed in, and after is the whole array expected afterwards.
struct HistoryCase {
  const char* what;
  History before;
  std::string format;
  History after;
};

// The rule these cases pin down: the first entry that the comparison finds equal to the template
// is removed, the entries before it move back one place, and the template goes in front exactly as
// typed; with no match the last entry drops out. For "h9", entry 9 matches, h0 to h8 move to
// places 1 to 9, and h9 takes place 0.
const HistoryCase kHistoryCases[] = {
    {"entry 3 in other letters moves to the front as typed; 4 to 9 keep their places",
     kHistory,
     "$FILENAME\\t$filever",
     {"$FILENAME\\t$filever", "h0", "h1", "h2", "h4", "h5", "h6", "h7", "h8", "h9"}},
    {"a new template pushes every entry back and drops entry 9",
     kHistory,
     "new",
     {"new", "h0", "h1", "h2", "$FileName\\t$FileVer", "h4", "h5", "h6", "h7", "h8"}},
    {"the template already first stays first, nothing else moves",
     kHistory,
     "H0",
     {"H0", "h1", "h2", "$FileName\\t$FileVer", "h4", "h5", "h6", "h7", "h8", "h9"}},
    {"the last entry moves to the front",
     kHistory,
     "h9",
     {"h9", "h0", "h1", "h2", "$FileName\\t$FileVer", "h4", "h5", "h6", "h7", "h8"}},
    {"an empty template is accepted and takes the place of the first empty entry",
     {"a", "", "b", "", "", "", "", "", "", ""},
     "",
     {"", "a", "b", "", "", "", "", "", "", ""}},
    {"an empty template in a full history pushes out entry 9",
     kHistory,
     "",
     {"", "h0", "h1", "h2", "$FileName\\t$FileVer", "h4", "h5", "h6", "h7", "h8"}},
    {"only the first of two matching entries goes",
     {"x", "DUP", "y", "dup", "", "", "", "", "", ""},
     "Dup",
     {"Dup", "x", "y", "dup", "", "", "", "", "", ""}},
    {"a fresh history", {}, "$FileName", {"$FileName", "", "", "", "", "", "", "", "", ""}},
    // ア is 83 41 and ヂ is 83 61: their trail bytes differ only as A and a would.
    {"double-byte characters are not folded by their trail bytes",
     {"ア", "", "", "", "", "", "", "", "", ""},
     "ヂ",
     {"ヂ", "ア", "", "", "", "", "", "", "", ""}},
    {"Shift-JIS text with a 0x5C trail byte matches itself",
     {"a", "表$FileName", "", "", "", "", "", "", "", ""},
     "表$FILENAME",
     {"表$FILENAME", "a", "", "", "", "", "", "", "", ""}},
};

// Each case starts from a fresh copy of before, so no case sees what an earlier one left, and a
// failure is tagged with the case's what text.
void CheckHistoryCases(const SameTextFunction& same_text) {
  for (const HistoryCase& c : kHistoryCases) {
    History history = c.before;
    UpdateFormatHistory(history, c.format, same_text);
    EXPECT_EQ(history, c.after) << c.what;
  }
}

// The ASCII-only comparison must meet every case, the double-byte ones included.
TEST(FormatHistory, UpdateIgnoringAsciiCase) { CheckHistoryCases(SameTextIgnoringAsciiCase); }

#ifdef _WIN32
// The locale comparison must give exactly the same results as the ASCII one on the shared table.
TEST(FormatHistory, UpdateByTheLocale) { CheckHistoryCases(SameTextByLocale); }

TEST(FormatHistory, TheLocaleFoldsFullWidthLetters) {
  // Ａａ are full-width letters: the system's comparison knows they differ only in case.
  EXPECT_TRUE(SameTextByLocale("ＡＢＣ", "ａｂｃ"));
  // This is where the two comparisons part: the ASCII-only one folds nothing outside ASCII
  // letters.
  EXPECT_FALSE(SameTextIgnoringAsciiCase("ＡＢＣ", "ａｂｃ"));
  // The full-width entry at index 1 is the match, so it is removed, "x" moves back one place, and
  // the template goes in front as typed.
  History history = {"x", "ａｂｃ", "", "", "", "", "", "", "", ""};
  UpdateFormatHistory(history, "ＡＢＣ", SameTextByLocale);
  EXPECT_EQ(history, (History{"ＡＢＣ", "x", "", "", "", "", "", "", "", ""}));
}
#endif

// Equality is exact apart from ASCII letter case: a trailing space makes two texts differ, and two
// empty texts are equal.
TEST(SameTextIgnoringAsciiCase, Cases) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"abc", "ABC", true},
      {"abc", "abd", false},
      {"abc", "abc ", false},
      {"ア", "ヂ", false},
      {"表", "表", true},
      {"$FileName", "$filename", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameTextIgnoringAsciiCase(c.a, c.b), c.same) << c.a;
}

// Each name reaches exactly its field: set through the name, compared with the record set by
// hand.
TEST(SettingFields, CheckBoxesByName) {
  // Each case pairs a control name with a pointer to the bool member that name must reach.
  struct Case {
    const char* name;
    bool ZProSetting::*field;
  } cases[] = {
      {"ZRKSAutoClip", &ZProSetting::AutoClip},
      {"ZRKSAutoClear", &ZProSetting::AutoClear},
      {"ZRKSFolderSearch", &ZProSetting::FolderSearch},
      {"ZRKSWindowPositionFlg", &ZProSetting::WindowPositionFlg},
      {"ZRKSWindowSizeFlg", &ZProSetting::WindowSizeFlg},
      {"ZRKSAutoTasktray", &ZProSetting::AutoTasktray},
      {"ZRKSExitCheck", &ZProSetting::ExitCheck},
      {"ZRKSExHidemaru", &ZProSetting::IsHidemaru},
      {"ZRKSExEmeditor", &ZProSetting::IsEmEditor},
      {"ZRKSViewStop", &ZProSetting::ViewStopFlg},
      {"ZRKSStartMinimize", &ZProSetting::StartMinimize},
  };
  for (const Case& c : cases) {
    ZProSetting through_name, by_hand;
    bool* field = CheckBoxField(through_name, c.name);
    // ASSERT rather than EXPECT, because the next line would dereference a null pointer.
    ASSERT_NE(field, nullptr) << c.name;
    *field = !*field;
    // Flipping the field instead of setting it works whatever the default is, and comparing the
    // whole records catches a name that reaches a different field.
    by_hand.*c.field = !(by_hand.*c.field);
    EXPECT_EQ(through_name, by_hand) << c.name;
  }
}

TEST(SettingFields, EditsByName) {
  struct Case {
    const char* name;
    std::string ZProSetting::*field;
  } cases[] = {
      {"ZRKSDelFormat", &ZProSetting::DelFormat},
      {"ZRKSFormat", &ZProSetting::Format},
      {"ZRKSExHidemaruPath", &ZProSetting::HidemaruPath},
      {"ZRKSExEmeditorPath", &ZProSetting::EmEditorPath},
  };
  // Same method as for the check boxes, with a text that differs from every default instead of a
  // flip.
  for (const Case& c : cases) {
    ZProSetting through_name, by_hand;
    std::string* field = EditBoxField(through_name, c.name);
    ASSERT_NE(field, nullptr) << c.name;
    *field = "表\\x";
    by_hand.*c.field = "表\\x";
    EXPECT_EQ(through_name, by_hand) << c.name;
  }
}

// The lists include names of the other kind, so each lookup must answer only for its own set of
// controls.
TEST(SettingFields, OtherNamesReachNothing) {
  ZProSetting rec;
  // Exact names only: no other case, no prefix, not the other kind's names.
  for (const char* name : {"", "zrksautoclip", "ZRKSAUTOCLIP", "ZRKSAutoClip ", "AutoClip",
                           "ZRKSFormat", "ZRKSDelFormatButton", "ZRKSOkButton"}) {
    EXPECT_EQ(CheckBoxField(rec, name), nullptr) << name;
  }
  for (const char* name : {"", "zrksformat", "ZRKSFormatX", "ZRKSAutoClip",
                           "ZRKSExHidemaruPathButton", "ZRKSExEmEditorPath"}) {
    // "ZRKSExEmEditorPath" differs from the real name only in the case of one letter, and case
    // counts.
    EXPECT_EQ(EditBoxField(rec, name), nullptr) << name;
  }
}

// A row with a null name stands for a separator, of which only the kind is checked; a row with a
// name but no text is the clear item, every other named row inserts its text.
TEST(PlaceholderMenu, ItemsInMenuOrderWithTheirTexts) {
  struct Expected {
    const char* name;
    const char* caption;
    const char* text;
  } expected[] = {
      {"ZRKSPFileFullPath", "ファイルフルパス", "$FileFullPath"},
      {"ZRKSPFileName", "ファイル名", "$FileName"},
      {"ZRKSPFilePath", "ファイルパス", "$FilePath"},
      {"ZRKSPFileExt", "ファイル拡張子", "$FileExt"},
      {"ZRKSPFileTime", "ファイルタイムスタンプ", "$FileTime"},
      {"ZRKSPExFullPath", "ファイル除外文字抜きフルパス", "$FileExFullPath"},
      {"ZRKSPExPath", "ファイル除外文字抜きパス", "$FileExPath"},
      {nullptr, nullptr, nullptr},
      {"ZRKSPFileVer", "ファイルバージョン", "$FileVer"},
      {"ZRKSPBrunch", "ファイルブランチ・タグ", "$FileBrunch"},
      {nullptr, nullptr, nullptr},
      {"ZRKSPSlashFullPath", "ファイルフルパス(/編集あり)", "$SlashFileFullPath"},
      {"ZRKSPSlashFilePath", "ファイルパス(/編集あり)", "$SlashFilePath"},
      {"ZRKSPSlashExFullPath", "ファイル除外文字抜きフルパス(/編集あり)", "$SlashFileExFullPath"},
      {"ZRKSPSlashExPath", "ファイル除外文字抜きパス(/編集あり)", "$SlashFileExPath"},
      {nullptr, nullptr, nullptr},
      {"ZRKSPTab", "タブ文字", "\\t"},
      {"ZRKSPClear", "クリア", nullptr},
  };
  const auto items = PlaceholderMenuItems();
  // Comparing sizes first makes an added or missing item fail here, before the loop indexes into
  // expected.
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Expected& e = expected[i];
    if (!e.name) {
      EXPECT_EQ(items[i].kind, PlaceholderKind::kSeparator) << i;
      continue;
    }
    EXPECT_STREQ(items[i].name, e.name);
    EXPECT_STREQ(items[i].caption, e.caption) << e.name;
    if (e.text) {
      EXPECT_EQ(items[i].kind, PlaceholderKind::kInsert) << e.name;
      EXPECT_STREQ(items[i].text, e.text) << e.name;
    } else {
      EXPECT_EQ(items[i].kind, PlaceholderKind::kClear) << e.name;
    }
    // The lookup by name must yield the very element the list holds; separators have no name and
    // are not looked up.
    EXPECT_EQ(FindPlaceholderItem(e.name), &items[i]);
  }
  // The lookup is exact, so another letter case finds nothing, and so does the empty name.
  EXPECT_EQ(FindPlaceholderItem("zrkspfilename"), nullptr);
  EXPECT_EQ(FindPlaceholderItem(""), nullptr);
}

// A relative typed folder is joined to the base with a single separator, even when the base
// already ends in one; a drive letter or a leading double backslash replaces the base; a single
// leading backslash keeps only the base's drive; an empty base leaves the typed text as it is.
TEST(ResolveTypedDirectory, Cases) {
  struct Case {
    const char* base;
    const char* typed;
    const char* resolved;
  } cases[] = {
      {"C:\\work", "new", "C:\\work\\new"},
      {"C:\\work\\", "new", "C:\\work\\new"},
      {"C:\\", "new\\deeper", "C:\\new\\deeper"},
      {"C:\\work", "D:\\other", "D:\\other"},
      {"C:\\work", "d:\\other", "d:\\other"},
      {"C:\\work", "\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"C:\\work", "\\top", "C:\\top"},
      {"", "new", "new"},
      // 表 is 95 5C: the folder ends in a character, not in a separator.
      {"C:\\表", "new", "C:\\表\\new"},
      {"C:\\表\\", "ソ", "C:\\表\\ソ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveTypedDirectory(c.base, c.typed), c.resolved) << c.base << " + " << c.typed;
  }
}

}  // namespace
