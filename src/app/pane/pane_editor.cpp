/*
 * Measures lines in display columns and sorts characters into word classes, then builds caret
 * moves, word selection, edits and undo on top of a PaneText. Every edit goes through Replace on
 * the text and is recorded as a Change on the undo deque. Select, Undo, Redo and SealUndoGroup
 * close the open undo group, so the next typing or deletion starts a new step. desired_column_ is
 * set on the first vertical move and kept only by consecutive vertical moves, because Select
 * clears it.
 */
#include "app/pane/pane_editor.h"

#include <algorithm>

#include "base/cp932_text.h"

namespace pane {

namespace {

// A TAB fills up to the next multiple of kTabColumns, so a TAB at column 3 takes 5 columns; any
// other character takes as many columns as it has bytes.
std::size_t CharColumns(std::string_view line, std::size_t byte, std::size_t column) {
  if (line[byte] == '\t') return kTabColumns - column % kTabColumns;
  return CharLengthInLine(line, byte);
}

}  // namespace

std::size_t ColumnOf(std::string_view line, std::size_t byte) {
  std::size_t column = 0;
  // Counts whole characters before `byte`, so a byte inside a character counts the whole
  // character, and a `byte` past the end gives the columns of the whole line.
  for (std::size_t at = 0; at < byte && at < line.size(); at += CharLengthInLine(line, at)) {
    column += CharColumns(line, at, column);
  }
  return column;
}

std::size_t ByteAtX(std::string_view line, long long x, long long column_width) {
  std::size_t at_column = 0;
  for (std::size_t at = 0; at < line.size(); at += CharLengthInLine(line, at)) {
    const std::size_t width = CharColumns(line, at, at_column);
    // Nearer to the character's left edge than to its right one: before it.
    if (2 * x < static_cast<long long>(2 * at_column + width) * column_width) return at;
    at_column += width;
  }
  return line.size();
}

CharClass ClassOf(std::string_view line, std::size_t byte) {
  const unsigned char lead = static_cast<unsigned char>(line[byte]);
  // Two-byte characters are classed by their lead and trail bytes, single-byte ones by their
  // value; anything not matched counts as punctuation.
  if (CharLengthInLine(line, byte) == 2) {
    const unsigned char trail = static_cast<unsigned char>(line[byte + 1]);
    if (lead == 0x81 && trail == 0x40) return CharClass::kSpace;  // the ideographic space
    if (lead == 0x81) return CharClass::kWideSymbol;
    if (lead == 0x82) return trail >= 0x9F ? CharClass::kHiragana : CharClass::kAlnum;
    if (lead == 0x83 && trail <= 0x96) return CharClass::kKatakana;
    if (lead >= 0x88) return CharClass::kKanji;
    return CharClass::kWideSymbol;
  }
  if (lead == ' ' || lead == '\t') return CharClass::kSpace;
  if ((lead >= '0' && lead <= '9') || (lead >= 'A' && lead <= 'Z') ||
      (lead >= 'a' && lead <= 'z') || lead == '_') {
    return CharClass::kAlnum;
  }
  if (lead >= 0xA6 && lead <= 0xDF) return CharClass::kKatakana;  // half-width kana
  return CharClass::kPunct;
}

void PaneEditor::Select(std::size_t anchor, std::size_t caret) {
  const std::size_t length = text_.Length();
  // Clamping lets callers pass any value, such as the stale position of a click after the text was
  // cleared.
  anchor_ = std::min(anchor, length);
  caret_ = std::min(caret, length);
  desired_column_ = kNoPosition;
  group_open_ = false;
}

void PaneEditor::SelectWordAt(std::size_t pos) {
  const Location at = text_.Locate(pos);
  const std::string_view line = text_.Line(at.line);
  // An empty line has no character to classify, so the selection collapses at `pos`.
  if (line.empty()) {
    Select(pos, pos);
    return;
  }
  // Past the line's last character, the word before the line break.
  std::size_t byte = at.byte < line.size() ? at.byte : PreviousCharStart(line, line.size());
  const CharClass kind = ClassOf(line, byte);
  std::size_t start = byte, end = byte + CharLengthInLine(line, byte);
  // Grows the selection left and then right across neighbouring characters of the same class; in
  // "ab  cd", a click on "b" selects "ab".
  while (start > 0) {
    const std::size_t previous = PreviousCharStart(line, start);
    if (ClassOf(line, previous) != kind) break;
    start = previous;
  }
  while (end < line.size() && ClassOf(line, end) == kind) end += CharLengthInLine(line, end);
  Select(text_.PositionOf({at.line, start}), text_.PositionOf({at.line, end}));
}

std::size_t PaneEditor::WordRight(std::size_t pos) const {
  const Location at = text_.Locate(pos);
  const std::string_view line = text_.Line(at.line);
  // From the end of a line, one step over the line break, never beyond the text's length.
  if (at.byte >= line.size()) return std::min(pos + 1, text_.Length());  // over the break
  std::size_t byte = at.byte;
  const CharClass kind = ClassOf(line, byte);
  while (byte < line.size() && ClassOf(line, byte) == kind) byte += CharLengthInLine(line, byte);
  while (byte < line.size() && ClassOf(line, byte) == CharClass::kSpace) {
    byte += CharLengthInLine(line, byte);
  }
  return text_.PositionOf({at.line, byte});
}

std::size_t PaneEditor::WordLeft(std::size_t pos) const {
  const Location at = text_.Locate(pos);
  // At a line's start the move crosses only the line break before it.
  if (at.byte == 0) return pos == 0 ? 0 : pos - 1;  // back over the break
  const std::string_view line = text_.Line(at.line);
  std::size_t byte = at.byte;
  // Spaces are skipped first so that the move lands at the start of the word before them, not at
  // the end of that word.
  while (byte > 0 && ClassOf(line, PreviousCharStart(line, byte)) == CharClass::kSpace) {
    byte = PreviousCharStart(line, byte);
  }
  if (byte > 0) {
    const CharClass kind = ClassOf(line, PreviousCharStart(line, byte));
    while (byte > 0 && ClassOf(line, PreviousCharStart(line, byte)) == kind) {
      byte = PreviousCharStart(line, byte);
    }
  }
  return text_.PositionOf({at.line, byte});
}

std::size_t PaneEditor::VerticalTarget(std::size_t lines, bool down) {
  const Location at = text_.Locate(caret_);
  // The column is taken only at the start of a vertical run; later moves in the same run reuse it,
  // so passing a short line does not pull the caret left.
  if (desired_column_ == kNoPosition) desired_column_ = ColumnOf(text_.Line(at.line), at.byte);
  const std::size_t last = text_.LineCount() - 1;
  const std::size_t line =
      down ? std::min(last, at.line + lines) : at.line - std::min(at.line, lines);
  return text_.PositionOf({line, ByteAtColumn(text_.Line(line), desired_column_)});
}

void PaneEditor::Move(Motion motion, bool extend, std::size_t page_lines) {
  const std::size_t length = text_.Length();
  const std::size_t line = text_.LineFromChar(caret_);
  std::size_t target = caret_;
  bool vertical = false;
  switch (motion) {
    case Motion::kLeft:
      // A selection collapses to its edge first, as edit boxes do.
      if (HasSelection() && !extend)
        target = SelectionStart();
      else
        target = caret_ > 0 ? caret_ - 1 : 0;
      break;
    case Motion::kRight:
      if (HasSelection() && !extend)
        target = SelectionEnd();
      else
        target = std::min(caret_ + 1, length);
      break;
    case Motion::kWordLeft:
      target = WordLeft(caret_);
      break;
    case Motion::kWordRight:
      target = WordRight(caret_);
      break;
    case Motion::kLineStart:
      target = text_.LineStart(line);
      break;
    case Motion::kLineEnd:
      target = text_.LineStart(line) + text_.LineLength(line);
      break;
    case Motion::kTextStart:
      target = 0;
      break;
    case Motion::kTextEnd:
      target = length;
      break;
    case Motion::kUp:
      target = VerticalTarget(1, false);
      vertical = true;
      break;
    case Motion::kDown:
      target = VerticalTarget(1, true);
      vertical = true;
      break;
    case Motion::kPageUp:
      target = VerticalTarget(std::max<std::size_t>(page_lines, 1), false);
      vertical = true;
      break;
    case Motion::kPageDown:
      target = VerticalTarget(std::max<std::size_t>(page_lines, 1), true);
      vertical = true;
      break;
  }
  // Select clears desired_column_, so its value is saved before the call and put back only for
  // vertical moves; horizontal moves leave it cleared.
  const std::size_t column = desired_column_;
  Select(extend ? anchor_ : target, target);
  if (vertical) desired_column_ = column;
}

void PaneEditor::ReplaceSelection(std::string_view text, EditKind kind) {
  const std::size_t from = SelectionStart(), to = SelectionEnd();
  // An empty selection replaced by nothing changes no text, so no undo step is recorded for it.
  if (from == to && text.empty()) return;
  Change change;
  change.pos = from;
  change.removed = text_.Text(from, to);
  change.removed_chars = to - from;
  // Replace returns the position after the inserted text, and the inserted length is taken from
  // that position.
  const std::size_t end = text_.Replace(from, to, text);
  change.inserted_chars = end - from;
  change.kind = kind;
  anchor_ = caret_ = end;
  desired_column_ = kNoPosition;
  Record(std::move(change));
}

void PaneEditor::DeleteBack() {
  if (!HasSelection()) {
    if (caret_ == 0) return;
    // The selection is widened by one position so that the shared replace path does the deletion
    // and records it.
    anchor_ = caret_ - 1;
  }
  ReplaceSelection({}, EditKind::kDeleteBack);
}

void PaneEditor::DeleteForward() {
  if (!HasSelection()) {
    if (caret_ >= text_.Length()) return;
    anchor_ = caret_ + 1;
  }
  ReplaceSelection({}, EditKind::kDeleteForward);
}

void PaneEditor::AppendLine(std::string_view line) {
  const std::size_t before = text_.Length();
  text_.AppendLine(line);
  Change change;
  change.pos = before;
  // The caret and selection are left as they are, and the group is not sealed, so lines appended
  // one after another merge into one undo step.
  change.inserted_chars = text_.Length() - before;
  change.kind = EditKind::kAppend;
  Record(std::move(change));
}

void PaneEditor::SetText(std::string_view text) {
  text_.Clear();
  // An empty text skips Replace and leaves only the cleared text.
  if (!text.empty()) text_.Replace(0, 0, text);
  anchor_ = caret_ = 0;
  desired_column_ = kNoPosition;
  ForgetHistory();
}

void PaneEditor::ForgetHistory() {
  undo_.clear();
  redo_.clear();
  group_open_ = false;
}

void PaneEditor::Record(Change change) {
  // Any new edit makes the redo list invalid, merged or not.
  redo_.clear();
  if (group_open_ && !undo_.empty() && undo_.back().kind == change.kind) {
    Change& last = undo_.back();
    switch (change.kind) {
      case EditKind::kTyping:
      case EditKind::kAppend:
        // An insertion joins the last step only when it begins exactly where the last inserted
        // text ends: a step at 10 with 3 characters takes a new one at 13 and then holds 4.
        if (change.removed_chars == 0 && change.pos == last.pos + last.inserted_chars) {
          last.inserted_chars += change.inserted_chars;
          return;
        }
        break;
      case EditKind::kDeleteBack:
        // A Backspace joins when its removed text ends where the last step begins: a step at 5
        // that removed "c" takes "b" removed at 4 and becomes a step at 4 that removed "bc".
        if (change.inserted_chars == 0 && change.pos + change.removed_chars == last.pos) {
          last.removed.insert(0, change.removed);
          last.removed_chars += change.removed_chars;
          last.pos = change.pos;
          return;
        }
        break;
      case EditKind::kDeleteForward:
        // Delete removes at the same position each time, so the newly removed text goes after the
        // text already removed.
        if (change.inserted_chars == 0 && change.pos == last.pos) {
          last.removed.append(change.removed);
          last.removed_chars += change.removed_chars;
          return;
        }
        break;
      case EditKind::kOther:
        break;
    }
  }
  // A kOther step never merges and leaves the group sealed after it.
  group_open_ = change.kind != EditKind::kOther;
  undo_.push_back(std::move(change));
  // Beyond kUndoLevels steps the oldest one is dropped.
  if (undo_.size() > kUndoLevels) undo_.pop_front();
}

bool PaneEditor::Undo() {
  if (undo_.empty()) return false;
  Change change = std::move(undo_.back());
  undo_.pop_back();
  const std::size_t inserted_end = change.pos + change.inserted_chars;
  // The text about to be removed is saved first, because Redo needs it to put that text back.
  change.inserted = text_.Text(change.pos, inserted_end);
  const std::size_t end = text_.Replace(change.pos, inserted_end, change.removed);
  // The step now records how many characters Undo put back, which is the span that Redo replaces.
  change.removed_chars = end - change.pos;
  anchor_ = change.pos;
  caret_ = end;
  desired_column_ = kNoPosition;
  group_open_ = false;
  redo_.push_back(std::move(change));
  return true;
}

bool PaneEditor::Redo() {
  if (redo_.empty()) return false;
  Change change = std::move(redo_.back());
  redo_.pop_back();
  const std::size_t end =
      text_.Replace(change.pos, change.pos + change.removed_chars, change.inserted);
  change.inserted_chars = end - change.pos;
  // Swapping with an empty string releases the saved text, which is needed only while the step
  // waits on the redo list.
  std::string().swap(change.inserted);
  anchor_ = caret_ = end;
  desired_column_ = kNoPosition;
  group_open_ = false;
  undo_.push_back(std::move(change));
  return true;
}

}  // namespace pane
