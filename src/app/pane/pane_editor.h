// PaneEditor: the pane's text with its selection and undo history, and every editing
// operation a user or a message can ask for. No window here: the pane's window turns keys,
// mouse and messages into these calls, and tests drive them directly.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "app/pane/pane_text.h"

namespace pane {

// Display columns of a monospaced font: a single-byte character takes one, a double-byte
// character two, and a TAB reaches the next multiple of kTabColumns.
inline constexpr std::size_t kTabColumns = 8;
// The column at which the character starting at `byte` begins.
std::size_t ColumnOf(std::string_view line, std::size_t byte);
// The character boundary nearest to `x`, with columns `column_width` wide (a click on a
// character's right half lands after it); past the line's end, the end.
std::size_t ByteAtX(std::string_view line, long long x, long long column_width);
inline std::size_t ByteAtColumn(std::string_view line, std::size_t column) {
  return ByteAtX(line, static_cast<long long>(column), 1);
}
// Columns of the whole line.
inline std::size_t LineColumns(std::string_view line) { return ColumnOf(line, line.size()); }

// Kinds of character that make up a word for word moves and double clicks.
enum class CharClass { kSpace, kAlnum, kPunct, kHiragana, kKatakana, kKanji, kWideSymbol };
CharClass ClassOf(std::string_view line, std::size_t byte);

enum class Motion {
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kLineStart,
  kLineEnd,
  kTextStart,
  kTextEnd,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
};

// What an edit was, for grouping undo steps: typing (and the lines of one drop) merge into
// one step until the group is sealed; Backspace and Delete runs merge too.
enum class EditKind { kOther, kTyping, kDeleteBack, kDeleteForward, kAppend };

class PaneEditor {
 public:
  static constexpr std::size_t kUndoLevels = 100;

  const PaneText& Text() const { return text_; }
  std::size_t Anchor() const { return anchor_; }
  std::size_t Caret() const { return caret_; }
  std::size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  std::string SelectedText() const { return text_.Text(anchor_, caret_); }

  // Selects from `anchor` to `caret`, both clamped to the text. Seals the undo group.
  void Select(std::size_t anchor, std::size_t caret);
  void SelectAll() { Select(0, text_.Length()); }
  // Selects the word (or run of spaces, or one line break) at `pos`.
  void SelectWordAt(std::size_t pos);

  // Replaces the selection with `text`, leaving the caret after it; undoable.
  void ReplaceSelection(std::string_view text, EditKind kind = EditKind::kOther);
  // Backspace and Delete: the selection, or the whole character before / after the caret.
  void DeleteBack();
  void DeleteForward();

  // Moves the caret; with `extend` the anchor stays. `page_lines` is the height of a page.
  // Up and down keep the column the caret had when the vertical run began.
  void Move(Motion motion, bool extend, std::size_t page_lines = 1);

  // Adds a line after the last one (see PaneText::AppendLine); the caret stays. One undo step
  // per sealed group.
  void AppendLine(std::string_view line);
  // The whole text replaced, the caret at the start, the history forgotten.
  void SetText(std::string_view text);
  void Clear() { SetText({}); }
  // Undo and redo forget every step.
  void ForgetHistory();
  // The next edit starts a new undo step.
  void SealUndoGroup() { group_open_ = false; }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Undo selects the text it brought back; redo puts the caret after the text it redid.
  bool Undo();
  bool Redo();

 private:
  // One step: at `pos`, `removed` gave way to `inserted_chars` characters. `inserted` holds
  // those characters only while the step waits on the redo list.
  struct Change {
    std::size_t pos = 0;
    std::string removed;
    std::size_t removed_chars = 0;
    std::size_t inserted_chars = 0;
    std::string inserted;
    EditKind kind = EditKind::kOther;
  };
  void Record(Change change);
  std::size_t VerticalTarget(std::size_t lines, bool down);
  std::size_t WordLeft(std::size_t pos) const;
  std::size_t WordRight(std::size_t pos) const;

  PaneText text_;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  std::size_t desired_column_ = kNoPosition;
  std::deque<Change> undo_;
  std::deque<Change> redo_;
  bool group_open_ = false;
};

}  // namespace pane
