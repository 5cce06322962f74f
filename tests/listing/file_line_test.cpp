/*
 * Checks the three text helpers each listing line is built from: splitting a path into folder,
 * name and extension, formatting a packed DOS date and time with locale separators, and expanding
 * a line template from one file's values. Each test runs a table of cases and streams the input
 * into any failure, so a new row is a new check. Many rows use double-byte names whose second byte
 * is 0x5C, to check that each helper scans by character and not by byte.
 */
#include "listing/file_line.h"

#include <gtest/gtest.h>

namespace {

// The folder keeps its trailing separator, and the extension is taken after the last dot of the
// name only. A dot in the folder (C:\dir.x\README) gives no extension, a trailing dot gives an
// empty one, and a name whose only dot comes first (.profile) gives the rest as its extension.
TEST(FileLine, SplitFilePath) {
  struct Case {
    std::string path, folder, name, extension;
  } const cases[] = {
      {"C:\\work\\src\\main.c", "C:\\work\\src\\", "main.c", "c"},
      {"C:\\a\\archive.tar.gz", "C:\\a\\", "archive.tar.gz", "gz"},
      {"C:\\a\\.profile", "C:\\a\\", ".profile", "profile"},
      {"C:\\a\\README", "C:\\a\\", "README", ""},
      {"C:\\a\\name.", "C:\\a\\", "name.", ""},
      {"C:\\dir.x\\README", "C:\\dir.x\\", "README", ""},
      {"README", "", "README", ""},
      {"C:a.c", "C:", "a.c", "c"},
      {"\\\\server\\share\\f.txt", "\\\\server\\share\\", "f.txt", "txt"},
      // ソ and 表 end in the byte 0x5C, which is not a separator there.
      {"C:\\ソ\\表.c", "C:\\ソ\\", "表.c", "c"},
      {"C:\\dir\\ソ", "C:\\dir\\", "ソ", ""},
      {"C:\\表.ソ", "C:\\", "表.ソ", "ソ"},
  };
  for (const Case& c : cases) {
    const FilePathParts parts = SplitFilePath(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

// Packs the DOS layout. The date goes in the high 16 bits: years since 1980 from bit 9, month from
// bit 5, day in bits 0-4. The time goes in the low 16: hour from bit 11, minute from bit 5,
// seconds halved in bits 0-4. Example: Pack(2001, 2, 3, 4, 5, 3) gives date 21<<9 | 2<<5 | 3 =
// 10819 and time 4<<11 | 5<<5 | 3 = 8355, shown as 04:05:06. Nothing is range-checked, so month 13
// or minute 60 still fit their bits and reach the formatter as given.
constexpr std::uint32_t Pack(int year, int month, int day, int hour, int minute, int half_sec) {
  return (static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16) |
         static_cast<std::uint32_t>((hour << 11) | (minute << 5) | half_sec);
}

// An impossible date or time gives an empty string, and so does the all-zero word, whose month and
// day are 0. Leap days follow the Gregorian rule: 2000 and 2004 have 29 February, 2100 and 2005 do
// not. The top row is the largest storable year, 1980 + 127 = 2107, with 29 half-seconds shown as
// 58.
TEST(FileLine, FormatDosDateTime) {
  struct Case {
    std::uint32_t packed;
    std::string text;
  } const cases[] = {
      {Pack(2005, 1, 10, 12, 0, 0), "2005/01/10 12:00:00"},
      {Pack(1980, 1, 1, 0, 0, 0), "1980/01/01 00:00:00"},
      {Pack(2107, 12, 31, 23, 59, 29), "2107/12/31 23:59:58"},
      {Pack(2001, 2, 3, 4, 5, 3), "2001/02/03 04:05:06"},  // two-second steps: always even
      {Pack(2004, 2, 29, 1, 2, 0), "2004/02/29 01:02:00"},
      {Pack(2000, 2, 29, 1, 2, 0), "2000/02/29 01:02:00"},
      {Pack(2100, 2, 29, 1, 2, 0), ""},
      {Pack(2005, 2, 29, 1, 2, 0), ""},
      {Pack(2005, 4, 31, 0, 0, 0), ""},
      {Pack(2005, 0, 1, 0, 0, 0), ""},
      {Pack(2005, 13, 1, 0, 0, 0), ""},
      {Pack(2005, 1, 0, 0, 0, 0), ""},
      {Pack(2005, 1, 1, 24, 0, 0), ""},
      {Pack(2005, 1, 1, 0, 60, 0), ""},
      {Pack(2005, 1, 1, 0, 0, 30), ""},
      {0, ""},
  };
  // Default separators give the slash and colon form seen in the table.
  for (const Case& c : cases)
    EXPECT_EQ(FormatDosDateTime(c.packed, DateTimeSeparators{}), c.text) << std::hex << c.packed;
  // The first separator goes between year, month and day, the second between hour, minute and
  // second. 7 half-seconds print as 14.
  EXPECT_EQ(FormatDosDateTime(Pack(2005, 1, 10, 9, 8, 7), {"-", "."}), "2005-01-10 09.08.14");
  // Separators may be multibyte text and are inserted as they are.
  EXPECT_EQ(FormatDosDateTime(Pack(2005, 1, 10, 9, 8, 7), {"年", "時"}), "2005年01年10 09時08時14");
}

// One expansion: the file's path, the text to cut from the Ex values (del_format), the template
// and the expected line.
struct ExpandCase {
  const char* what;
  std::string path, del_format, format, line;
};

// Revision and branch are set to 1.4 and fix-1, the time to 2005/01/10 12:00:00.
const ExpandCase kExpandCases[] = {
    {"empty template", "C:\\src\\main.c", "", "", ""},
    {"name, tab, revision", "C:\\src\\main.c", "", "$FileName\\t$FileVer", "main.c\t1.4"},
    {"every value", "C:\\Work\\src\\a.c", "c:\\work",
     "$FileFullPath|$FileName|$FilePath|$FileTime|$FileExt|$FileExFullPath|$FileExPath|"
     "$FileVer|$FileBrunch|$SlashFileFullPath|$SlashFilePath|$SlashFileExFullPath|"
     "$SlashFileExPath",
     "C:\\Work\\src\\a.c|a.c|C:\\Work\\src\\|2005/01/10 12:00:00|c|\\src\\a.c|\\src\\|1.4|"
     "fix-1|C:/Work/src/a.c|C:/Work/src/|/src/a.c|/src/"},
    {"other case stays", "C:\\src\\main.c", "", "$filename $FILEVER $FileNames",
     "$filename $FILEVER main.cs"},
    {"unknown words and escapes stay", "C:\\m.c", "", "$Size \\n \\\\t 100%",
     "$Size \\n \\\t 100%"},
    {"no tab from a path", "C:\\temp\\x.c", "", "$FileFullPath", "C:\\temp\\x.c"},
    {"a trail byte 0x5C before t is no tab", "C:\\x.c", "", "表t", "表t"},
    {"extension missing", "C:\\src\\README", "", "[$FileExt]", "[]"},
    {"last extension", "C:\\src\\archive.tar.gz", "", "$FileExt", "gz"},
    {"exclusion ignores case", "C:\\Work\\src\\a.c", "C:\\WORK", "$FileExFullPath|$FileExPath",
     "\\src\\a.c|\\src\\"},
    {"slash excluded values alone", "C:\\Work\\src\\a.c", "c:\\WORK\\",
     "$SlashFileExPath $SlashFileExFullPath", "src/ src/a.c"},
    {"exclusion twice", "C:\\ab\\AB\\x.c", "ab", "$FileExFullPath|$SlashFileExFullPath",
     "C:\\\\\\x.c|C:///x.c"},
    {"exclusion in the middle", "D:\\proj\\tmp\\proj\\f.h", "proj\\", "$FileExPath", "D:\\tmp\\"},
    {"placeholder inside a file name", "C:\\w\\$FileExt.txt", "", "$FileFullPath",
     "C:\\w\\txt.txt"},
    {"earlier placeholder inside a folder", "C:\\$FileName\\a.c", "", "$FilePath|$FileFullPath",
     "C:\\$FileName\\|C:\\a.c\\a.c"},
    {"later placeholder inside a folder", "C:\\$FileVer\\a.c", "", "$FilePath", "C:\\1.4\\"},
    {"shift-jis slash variants", "C:\\ソ\\表.c", "",
     "$SlashFileFullPath|$SlashFilePath|$FileName|$FilePath", "C:/ソ/表.c|C:/ソ/|表.c|C:\\ソ\\"},
    {"shift-jis exclusion of the separator", "C:\\ソ\\表.c", "\\", "$FileExFullPath", "C:ソ表.c"},
    {"exclusion does not start inside a character", "C:\\表t\\a.c", "\\t", "$FileExFullPath",
     "C:\\表t\\a.c"},
};

// The rows show placeholders being replaced one after another over the whole line. $FileName
// inside a folder is replaced when it arrives through $FileFullPath but stays when it arrives
// through $FilePath, and $FileVer arriving through $FilePath is replaced. Names match only in
// their exact case, a longer word such as $FileNames is matched by its prefix, and \t is the only
// escape turned into a character.
TEST(FileLine, ExpandLineTemplate) {
  for (const ExpandCase& c : kExpandCases) {
    // The exclusion is matched without regard to case, at every occurrence and only at character
    // starts. It never starts on the 0x5C second byte of a double-byte character, yet a real
    // separator can be cut out.
    FileLineValues values(c.path, c.del_format);
    // Time, revision and branch are set by hand, so these cases touch no file system.
    values.time = "2005/01/10 12:00:00";
    values.revision = "1.4";
    values.branch = "fix-1";
    EXPECT_EQ(ExpandLineTemplate(c.format, values), c.line) << c.what;
  }
}

}  // namespace
