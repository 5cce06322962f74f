// The text side of one listed file's line: splitting its path, formatting its time, and
// expanding the line template. Everything here works on Shift-JIS characters, so a trail
// byte 0x5C (as in "表" or "ソ") is never a path separator and never starts a match.
#pragma once

#include <cstdint>
#include <span>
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

// Every value a line template can refer to, for one file. The path values are derived from
// the path when first asked for, since most templates use only a few of them; time, revision
// and branch are set by the caller.
class FileLineValues {
 public:
  // The excluded values have every occurrence of `del_format` deleted, letter case ignored.
  FileLineValues(std::string_view path, std::string_view del_format);

  const FilePathParts& parts() const { return parts_; }
  std::string time;
  std::string revision;
  std::string branch;

  std::string_view FullPath() const { return path_; }
  std::string_view ExFullPath();
  std::string_view ExFolder();
  std::string_view SlashFullPath();
  std::string_view SlashFolder();
  std::string_view SlashExFullPath();
  std::string_view SlashExFolder();

 private:
  // Computes `slot` once from `make`.
  template <typename Make>
  std::string_view Lazy(int slot, Make make);

  std::string path_;
  std::string del_format_;
  FilePathParts parts_;
  std::string derived_[6];
  bool have_[6] = {};
};

// The template with "\t" turned into a TAB first and then each placeholder replaced in a fixed
// order. Each step replaces every occurrence (exact case) and does not rescan what it
// inserted, but later steps do see text inserted by earlier ones: a file named
// "$FileExt.txt" listed as "$FileFullPath" has its "$FileExt" replaced too. Since the TAB
// comes first, a "\t" inside a path such as "C:\temp" stays as it is.
std::string ExpandLineTemplate(std::string_view format, FileLineValues& values);

// The placeholders of the line template, in the order ExpandLineTemplate replaces them (the
// "\t" escape, expanded before them all, is not among them). Expansion walks this very
// table, so the list is complete by construction.
std::span<const std::string_view> LineTemplatePlaceholders();
