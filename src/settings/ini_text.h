// IniText: an INI file held in memory as its lines, read the way the Windows profile
// functions read it and written back without disturbing what it does not change.
//
// Reading:
// - A line whose first non-blank character is "[" and which has a "]" after it is a section
//   header; the name lies between "[" and the first "]" (searched by characters, so a
//   Shift-JIS trail byte 0x5D is no bracket). Text after the "]" is ignored.
// - Any other line holding "=" is a key: the key name before the first "=", the value after
//   it. Lines starting with ";" or with a "[" that is never closed, blank lines and lines
//   without "=" are kept but never match.
// - Names and values lose the blanks (space, tab, VT, FF) around them; a value then loses one
//   pair of matching quotes (" or ') around it. Section and key names are compared without
//   regard to the case of a-z.
// - Lines end at CR LF, LF or a lone CR. A UTF-8 byte order mark before the first line is
//   skipped for reading and kept for writing.
// - The first matching key wins: keys are searched in every section of that name, in file
//   order. Keys before the first section header belong to no section.
//
// Writing changes nothing but the lines it has to: an existing key's line keeps everything up
// to its "=" and gets the new value; a new key goes after the last non-blank line of the first
// section of that name; a new section (header and key) is added at the end of the file. New
// lines end like the file's first line (CR LF for a file without line breaks).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniText {
 public:
  struct Entry {
    std::string section;  // as the header spells it
    std::string key;      // as the key line spells it
    std::string value;    // as read: trimmed, quotes removed

    bool operator==(const Entry&) const = default;
  };

  IniText() = default;
  explicit IniText(std::string_view text);

  // The file's bytes; an unchanged IniText gives back exactly the text it was made from.
  std::string Text() const;

  // The value of the first matching key, or nullopt when there is none.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // Sets the first matching key, or adds it (see above). The value is cut at its first line
  // break (a value cannot span lines, and a break would let it forge other keys); a value that
  // reading would alter (blanks at either end, surrounding quotes) is written inside quotes, so
  // ReadString gives back exactly what was written. Section and key names are written as
  // given: they must not have blanks at either end or hold line breaks; a section name must
  // not hold "]", a key name must not hold "=" nor start with ";" or "[".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Every key line inside a section, in file order (duplicates included).
  std::vector<Entry> Entries() const;

 private:
  enum class LineKind { kOther, kSection, kKey };
  struct Line {
    std::string text;  // without its line break
    std::string end;   // "\r\n", "\n", "\r", or "" for a last line without one
    LineKind kind = LineKind::kOther;
    std::string name;             // section or key name as written, trimmed
    std::string folded;           // `name` with a-z folded, for comparisons
    std::string value;            // a key's value as read
    std::size_t value_start = 0;  // a key's position just after its "="
  };

  static void Classify(Line& line, std::size_t skip);
  std::optional<std::size_t> FindKeyLine(std::string_view folded_section,
                                         std::string_view folded_key) const;
  void InsertLine(std::size_t index, std::string text);

  std::vector<Line> lines_;
  std::string new_line_end_ = "\r\n";
};
