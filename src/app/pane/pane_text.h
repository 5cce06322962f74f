// PaneText: the text of the main window's pane, as Shift-JIS bytes with a line index.
//
// Lines are kept in one byte string, joined by a single '\n'; the index holds, for every
// line, where it starts in bytes and in characters. A position counts characters the way an
// edit control does: a double-byte character is one, a line break is one. Text given to the
// store may end its lines with CR LF, CR or LF; text taken out ends them with CR LF.
//
// Every lead byte in the store has its trail byte: text coming in is made so (see
// NormalizeLineBreaks), and edits happen on character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pane {

inline constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// A place inside the text: the line and the byte offset within it.
struct Location {
  std::size_t line = 0;
  std::size_t byte = 0;
  friend bool operator==(const Location&, const Location&) = default;
};

// Bytes of the character starting at `pos` in one line (1 or 2).
std::size_t CharLengthInLine(std::string_view line, std::size_t pos);
// Characters in one line.
std::size_t CountChars(std::string_view line);
// The byte offset where the character before `pos` starts (pos > 0, a boundary).
std::size_t PreviousCharStart(std::string_view line, std::size_t pos);

class PaneText {
 public:
  PaneText();

  std::size_t LineCount() const { return lines_.size(); }
  std::string_view Line(std::size_t line) const;
  // Characters in the whole text, each line break counting one.
  std::size_t Length() const;
  // Bytes of Text(): every line break as CR LF.
  std::size_t CrlfBytes() const { return bytes_.size() + (lines_.size() - 1); }
  // Bytes of the store itself, for the record of memory use.
  std::size_t CapacityBytes() const;
  bool Empty() const { return bytes_.empty(); }

  std::size_t LineStart(std::size_t line) const { return lines_[line].chars; }
  // Characters of a line without its line break.
  std::size_t LineLength(std::size_t line) const;
  // The line holding position `pos` (positions past the end give the last line).
  std::size_t LineFromChar(std::size_t pos) const;
  // `pos` clamped to the text, as a line and byte.
  Location Locate(std::size_t pos) const;
  // The position of a location; a byte inside a character rounds up to its end.
  std::size_t PositionOf(Location location) const;

  // The text between two positions (clamped, in either order), line breaks as CR LF.
  std::string Text(std::size_t from, std::size_t to) const;
  std::string Text() const { return Text(0, Length()); }

  // Replaces the characters between two positions (clamped, in either order) with `text`.
  // Returns the position just after the inserted text.
  std::size_t Replace(std::size_t from, std::size_t to, std::string_view text);
  // Adds `line` after the last line; text that does not end with a line break keeps its
  // own last line. Amortised constant time for a line without line breaks.
  void AppendLine(std::string_view line);
  void Clear();

  // The first match of `pattern` (letter case exact) starting on a character at or after
  // `from`: its start, or kNoPosition; `end` gets the position after it. Line breaks in the
  // pattern match line breaks. An empty pattern never matches.
  std::size_t Find(std::string_view pattern, std::size_t from, std::size_t* end = nullptr) const;

 private:
  struct IndexEntry {
    std::size_t byte;
    std::size_t chars;
  };
  // Byte offset in bytes_ where a line's text ends (before its '\n').
  std::size_t LineEnd(std::size_t line) const;
  std::size_t ByteOf(std::size_t pos) const;
  std::size_t PositionOfByte(std::size_t byte) const;

  std::string bytes_;
  std::vector<IndexEntry> lines_;
};

// `text` with CR LF, CR and LF each made one '\n', zero bytes dropped, and every lead byte
// that has no trail byte after it made a '?'. So inserted text never pairs with the text
// around it, and positions before and after an edit stay where they were.
std::string NormalizeLineBreaks(std::string_view text);

}  // namespace pane
