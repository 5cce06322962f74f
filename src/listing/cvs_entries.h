// Reading the working-copy metadata that CVS keeps in "CVS\Entries": the field tokenizer, the
// line splitter and the lookup of one file's revision and sticky tag or date. Pure text work;
// the file itself is read by the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Revision and sticky tag/date of one file; both empty when the file has no usable line.
struct CvsEntry {
  std::string revision;
  std::string branch;

  bool operator==(const CvsEntry&) const = default;
};

// Returns the text before the first `separator` in `text` (all of it when there is none) and
// removes that head plus the separator from `text` (leaving it empty when there was none).
// An empty separator is never found.
std::string CutToken(std::string& text, std::string_view separator);

// Field `n` (0-based) of `text` split at `separator`; a missing field is empty. The search is
// byte-wise, which is safe for "/" because no Shift-JIS trail byte is below 0x40.
std::string GetToken(std::string_view text, std::string_view separator, int n);

// The lines of an Entries file. CR LF, a lone LF and a lone CR each end a line; a zero byte
// ends the text. A last line without a line break counts when it is not empty.
std::vector<std::string> SplitEntriesLines(std::string_view text);

// The first line whose field 1 is exactly `name` (case-sensitive) and that is longer than
// the name plus three characters gives the entry; later lines are not looked at. Field 0 is
// not checked. A name holding "/" cannot be a CVS file name and never matches. The sticky
// field loses its type letter (T, N or D) when it has two or more characters.
//
// Requiring the "/" after the name matters: a line for "main.c.orig" standing before the one
// for "main.c" must not lend its revision to "main.c".
CvsEntry FindCvsEntry(const std::vector<std::string>& lines, std::string_view name);

// The same lookup as FindCvsEntry over the lines of `text` (split as SplitEntriesLines does),
// indexed by name once, so that a folder of n files costs O(n log n) instead of O(n^2). Gives
// exactly FindCvsEntry's result for every name.
class CvsEntriesIndex {
 public:
  CvsEntriesIndex() = default;
  explicit CvsEntriesIndex(std::string text);

  CvsEntry Lookup(std::string_view name) const;

 private:
  // Offsets into text_, so that moving the index keeps them valid.
  struct Line {
    std::size_t key_start, key_size, start, size;
  };
  std::string_view Key(const Line& line) const {
    return {text_.data() + line.key_start, line.key_size};
  }

  std::string text_;
  std::vector<Line> lines_;  // sorted by key; only the first line of each key
};
