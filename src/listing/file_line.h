// The text side of one listed file's line: splitting its path, formatting its time, and
// expanding the line template. Everything here works on Shift-JIS characters, so a trail
// byte 0x5C (as in "表" or "ソ") is never a path separator and never starts a match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The parts of a path: `folder` runs up to and including the last "\" or ":" (empty when
// there is neither), `name` is the rest, `extension` the text after the last "." of the name
// (empty when the name has no ".").
struct FilePathParts {
  std::string folder;
  std::string name;
  std::string extension;
};
FilePathParts SplitFilePath(std::string_view path);

// The locale's date and time separators, put where "yyyy/mm/dd hh:nn:ss" has "/" and ":".
struct DateTimeSeparators {
  std::string date = "/";
  std::string time = ":";
};

// A packed DOS date-time (date in the high word, time in the low word; two-second steps) as
// "yyyy/mm/dd hh:nn:ss" with the given separators. Returns the empty text when the packed
// value is no real calendar date and time (month 0, February 30th, hour 24, second 60, ...).
std::string FormatDosDateTime(std::uint32_t packed, const DateTimeSeparators& separators);

// Every value a line template can refer to.
struct FileLineValues {
  std::string full_path;
  std::string name;
  std::string folder;
  std::string time;
  std::string extension;
  std::string ex_full_path;
  std::string ex_folder;
  std::string revision;
  std::string branch;
  std::string slash_full_path;
  std::string slash_folder;
  std::string slash_ex_full_path;
  std::string slash_ex_folder;
};

// The path values of `path`; the excluded ones have every occurrence of `del_format` deleted,
// letter case ignored. Time, revision and branch are left empty for the caller to fill.
FileLineValues DerivePathValues(std::string_view path, std::string_view del_format);

// The template with "\t" turned into a TAB first and then each placeholder replaced in a fixed
// order. Each step replaces every occurrence (exact case) and does not rescan what it
// inserted, but later steps do see text inserted by earlier ones: a file named
// "$FileExt.txt" listed as "$FileFullPath" has its "$FileExt" replaced too. Since the TAB
// comes first, a "\t" inside a path such as "C:\temp" stays as it is.
std::string ExpandLineTemplate(std::string_view format, const FileLineValues& values);
