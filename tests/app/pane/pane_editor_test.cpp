/*
 * Tests the pane editor as a table of cases, each a starting text and selection, a line of key
 * words and the expected text and selection. Press turns each word into one editor call. Further
 * tests cover a dropped list kept as one undo step, the cap on undo levels, and the arithmetic of
 * display columns.
 */
#include "app/pane/pane_editor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using pane::EditKind;
using pane::Motion;
using pane::PaneEditor;

// Keys as words: L R U D (arrows), WL WR (Ctrl+arrows), H E (Home End), TS TE (Ctrl+Home,
// Ctrl+End), PU PD (page keys, a page of 2 lines); a leading "S" adds Shift. BS and DEL
// delete, "t:text" types text (its characters one by one), "p:text" pastes it in one piece
// (<br> standing for CR LF),
// Z and Y undo and redo, "w:N" double-clicks position N, "c:N" clicks there.
void Press(PaneEditor& editor, const std::string& key) {
  // Each character typed is its own kTyping edit, so a run of typing can merge into one undo step.
  // ClickSplitsTypingSteps and TypingIsOneUndoStep depend on this.
  if (key.rfind("t:", 0) == 0) {
    const std::string text = key.substr(2);
    for (std::size_t i = 0; i < text.size();) {
      // A double-byte character is inserted whole, never as two single bytes.
      const std::size_t length = pane::CharLengthInLine(text, i);
      editor.ReplaceSelection(text.substr(i, length), EditKind::kTyping);
      i += length;
    }
    return;
  }
  if (key.rfind("p:", 0) == 0) {
    std::string text = key.substr(2);
    for (std::size_t at; (at = text.find("<br>")) != std::string::npos;)
      text.replace(at, 4, "\r\n");
    // A paste is one ReplaceSelection with the default kind, so each paste is a separate undo
    // step, as MultiLevelUndo expects.
    return editor.ReplaceSelection(text);
  }
  if (key.rfind("w:", 0) == 0) return editor.SelectWordAt(std::stoul(key.substr(2)));
  if (key.rfind("c:", 0) == 0) {
    const std::size_t at = std::stoul(key.substr(2));
    return editor.Select(at, at);
  }
  if (key == "BS") return editor.DeleteBack();
  if (key == "DEL") return editor.DeleteForward();
  if (key == "Z") return static_cast<void>(editor.Undo());
  if (key == "Y") return static_cast<void>(editor.Redo());
  // The length check keeps a one-letter word from being read as Shift. "SE" is Shift+End, while
  // "E" is End.
  const bool shift = key.size() > 1 && key[0] == 'S';
  const std::string name = shift ? key.substr(1) : key;
  static const std::pair<const char*, Motion> kMotions[] = {
      {"L", Motion::kLeft},      {"R", Motion::kRight},     {"U", Motion::kUp},
      {"D", Motion::kDown},      {"WL", Motion::kWordLeft}, {"WR", Motion::kWordRight},
      {"H", Motion::kLineStart}, {"E", Motion::kLineEnd},   {"TS", Motion::kTextStart},
      {"TE", Motion::kTextEnd},  {"PU", Motion::kPageUp},   {"PD", Motion::kPageDown},
  };
  for (const auto& [word, motion] : kMotions) {
    // The last argument is the page height, so PU and PD move two lines.
    if (name == word) return editor.Move(motion, shift, 2);
  }
  // An unknown word fails the case instead of being skipped without notice.
  FAIL() << "unknown key " << key;
}

// Anchor and caret are byte offsets into the text. The anchor is the fixed end of a selection and
// the caret is the moving end.
struct Case {
  const char* name;
  std::string text;
  std::size_t anchor, caret;
  std::string keys;
  std::string expected_text;
  std::size_t expected_anchor, expected_caret;
};

class EditingTable : public ::testing::TestWithParam<Case> {};

TEST_P(EditingTable, KeysGiveTextAndSelection) {
  const Case& c = GetParam();
  PaneEditor editor;
  editor.SetText(c.text);
  editor.Select(c.anchor, c.caret);
  std::istringstream keys(c.keys);
  // Words are split on whitespace, which is why text in t: and p: cannot hold a blank and <br>
  // stands for a line break.
  for (std::string key; keys >> key;) Press(editor, key);
  EXPECT_EQ(editor.Text().Text(), c.expected_text);
  EXPECT_EQ(editor.Anchor(), c.expected_anchor);
  EXPECT_EQ(editor.Caret(), c.expected_caret);
}

// 表 = 95 5C, ソ = 83 5C, ｱ = B1 (one byte).
const Case kCases[] = {
    {"TypeAtEnd", "abc", 3, 3, "t:d", "abcd", 4, 4},
    {"TypeDoubleByte", "ab", 1, 1, "t:表ソ", "a表ソb", 3, 3},
    {"TypeReplacesSelection", "abcdef", 1, 4, "t:X", "aXef", 2, 2},
    {"EnterIsCrLf", "ab", 1, 1, "p:<br>", "a\r\nb", 2, 2},
    {"BackspaceTakesWholeHyou", "a表b", 2, 2, "BS", "ab", 1, 1},
    {"BackspaceTakesWholeSoAfterBackslash", "\\ソ\\", 2, 2, "BS", "\\\\", 1, 1},
    {"DeleteTakesWholeSo", "aソ\\", 1, 1, "DEL", "a\\", 1, 1},
    {"BackspaceHalfWidthKana", "ｱｲ", 2, 2, "BS", "ｱ", 1, 1},
    {"BackspaceJoinsLines", "ab\r\ncd", 3, 3, "BS", "abcd", 2, 2},
    {"DeleteJoinsLines", "ab\r\ncd", 2, 2, "DEL", "abcd", 2, 2},
    {"BackspaceAtStartDoesNothing", "ab", 0, 0, "BS", "ab", 0, 0},
    {"DeleteAtEndDoesNothing", "ab", 2, 2, "DEL", "ab", 2, 2},
    {"BackspaceDeletesSelection", "abcd", 3, 1, "BS", "ad", 1, 1},
    {"ArrowsStepOverDoubleBytes", "表ソｱ", 0, 0, "R R R L", "表ソｱ", 2, 2},
    {"RightCrossesLineBreak", "a\r\nb", 1, 1, "R", "a\r\nb", 2, 2},
    {"LeftCollapsesSelectionToStart", "abcd", 1, 3, "L", "abcd", 1, 1},
    {"RightCollapsesSelectionToEnd", "abcd", 3, 1, "R", "abcd", 3, 3},
    {"ShiftArrowsExtend", "abcd", 1, 1, "SR SR", "abcd", 1, 3},
    {"ShiftLeftExtendsBack", "abcd", 2, 2, "SL", "abcd", 2, 1},
    {"HomeEnd", "ab\r\ncde", 5, 5, "H", "ab\r\ncde", 3, 3},
    {"EndOfLine", "ab\r\ncde", 3, 3, "E", "ab\r\ncde", 6, 6},
    {"ShiftEndSelectsToLineEnd", "ab\r\ncde", 4, 4, "SE", "ab\r\ncde", 4, 6},
    {"CtrlHomeEnd", "ab\r\ncde", 4, 4, "TE", "ab\r\ncde", 6, 6},
    {"ShiftCtrlHome", "ab\r\ncde", 4, 4, "STS", "ab\r\ncde", 4, 0},
    // Vertical moves keep the display column: 表 is two columns wide, a TAB reaches 8.
    {"DownKeepsColumn", "abcd\r\n表表", 2, 2, "D", "abcd\r\n表表", 6, 6},
    {"DownThroughShortLine", "abcd\r\na\r\nabcd", 3, 3, "D D", "abcd\r\na\r\nabcd", 10, 10},
    {"DownIntoTab", "abcdefghij\r\n\tx", 9, 9, "D", "abcdefghij\r\n\tx", 13, 13},
    {"UpOnFirstLineStays", "abc\r\nd", 2, 2, "U", "abc\r\nd", 2, 2},
    {"PageDownTwoLines", "a\r\nb\r\nc\r\nd", 0, 0, "PD", "a\r\nb\r\nc\r\nd", 4, 4},
    {"ShiftPageUp", "a\r\nb\r\nc\r\nd", 6, 6, "SPU", "a\r\nb\r\nc\r\nd", 6, 2},
    {"WordRight", "foo bar.baz", 0, 0, "WR", "foo bar.baz", 4, 4},
    {"WordRightStopsAtPunct", "foo bar.baz", 4, 4, "WR WR", "foo bar.baz", 8, 8},
    {"WordRightOverLineBreak", "ab\r\ncd", 2, 2, "WR", "ab\r\ncd", 3, 3},
    {"WordLeft", "foo bar", 7, 7, "WL WL", "foo bar", 0, 0},
    {"WordLeftOverLineBreak", "ab\r\ncd", 3, 3, "WL", "ab\r\ncd", 2, 2},
    {"WordsOfKanjiAndKana", "表示する", 0, 0, "WR", "表示する", 2, 2},
    {"ShiftWordRight", "foo bar", 0, 0, "SWR", "foo bar", 0, 4},
    {"DoubleClickWord", "C:\\dir\\表示.txt", 8, 8, "w:8", "C:\\dir\\表示.txt", 7, 9},
    {"DoubleClickAscii", "foo bar", 5, 5, "w:5", "foo bar", 4, 7},
    {"DoubleClickPastLineEnd", "foo\r\nx", 3, 3, "w:3", "foo\r\nx", 0, 3},
    {"TypingIsOneUndoStep", "", 0, 0, "t:abc Z", "", 0, 0},
    {"UndoRedoTyping", "", 0, 0, "t:abc Z Y", "abc", 3, 3},
    {"ClickSplitsTypingSteps", "", 0, 0, "t:ab c:0 t:X Z", "ab", 0, 0},
    {"UndoSelectsRestoredText", "abcdef", 1, 4, "t:X Z", "abcdef", 1, 4},
    {"BackspaceRunIsOneStep", "abcdef", 6, 6, "BS BS BS Z", "abcdef", 3, 6},
    {"DeleteRunIsOneStep", "abcdef", 1, 1, "DEL DEL Z", "abcdef", 1, 3},
    {"MultiLevelUndo", "", 0, 0, "p:a p:b p:c Z Z", "a", 1, 1},
    {"RedoAfterTwoUndos", "", 0, 0, "p:a p:b p:c Z Z Y", "ab", 2, 2},
    {"NewEditDropsRedo", "", 0, 0, "p:a p:b Z p:c Y", "ac", 2, 2},
    {"UndoDoubleBytes", "表", 1, 1, "t:ソ表 BS Z", "表ソ表", 2, 3},
    {"UndoDoubleBytesTwice", "表", 1, 1, "t:ソ表 BS Z Z", "表", 1, 1},
    {"UndoOfLineBreak", "ab", 1, 1, "p:<br> Z", "ab", 1, 1},
    {"UndoBeyondHistoryDoesNothing", "x", 0, 0, "Z Z", "x", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(PaneEditor, EditingTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A drop of file names is treated as one edit apart from earlier typing, and it leaves the
// selection where it was.
TEST(PaneEditor, ADropIsOneUndoStepAndKeepsTheSelection) {
  PaneEditor editor;
  editor.SetText("typed");
  editor.Select(1, 3);
  // Sealing first keeps the two appended lines from joining any earlier undo group, so the single
  // Undo below removes both.
  editor.SealUndoGroup();
  editor.AppendLine("a.txt");
  editor.AppendLine("b.txt");
  EXPECT_EQ(editor.Text().Text(), "typed\r\na.txt\r\nb.txt\r\n");
  EXPECT_EQ(editor.SelectionStart(), 1u);
  EXPECT_EQ(editor.SelectionEnd(), 3u);
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.Text().Text(), "typed");
  EXPECT_FALSE(editor.CanUndo());  // SetText forgot what came before
  ASSERT_TRUE(editor.Redo());
  EXPECT_EQ(editor.Text().Text(), "typed\r\na.txt\r\nb.txt\r\n");
}

// Each of the 150 pastes is a separate step. Only kUndoLevels of them can be undone, and 50 x
// remain.
TEST(PaneEditor, UndoKeepsAHundredLevels) {
  PaneEditor editor;
  for (int i = 0; i < 150; ++i) editor.ReplaceSelection("x");
  int undone = 0;
  while (editor.Undo()) ++undone;
  EXPECT_EQ(undone, static_cast<int>(PaneEditor::kUndoLevels));
  EXPECT_EQ(editor.Text().Text(), std::string(50, 'x'));
}

// The bytes are a(0), TAB(1), 表(2–3), ｱ(4), TAB(5) and b(6). The columns after them are 1, 8, 10,
// 11, 16 and 17.
TEST(PaneEditor, ColumnsCountDoubleBytesAsTwoAndTabsToEight) {
  const std::string line = "a\t表ｱ\tb";
  EXPECT_EQ(pane::ColumnOf(line, 1), 1u);
  EXPECT_EQ(pane::ColumnOf(line, 2), 8u);
  EXPECT_EQ(pane::ColumnOf(line, 4), 10u);
  EXPECT_EQ(pane::ColumnOf(line, 5), 11u);
  EXPECT_EQ(pane::ColumnOf(line, 6), 16u);
  EXPECT_EQ(pane::LineColumns(line), 17u);
  // The nearest boundary: the left half of a character lands before it.
  EXPECT_EQ(pane::ByteAtColumn(line, 8), 2u);
  EXPECT_EQ(pane::ByteAtColumn(line, 9), 4u);
  // Column 3 falls inside the TAB that spans columns 1 to 8. It is nearer column 1, so the result
  // is byte 1.
  EXPECT_EQ(pane::ByteAtColumn(line, 3), 1u);
  // Column 5 is nearer column 8 than column 1, so the result is byte 2, the start of 表.
  EXPECT_EQ(pane::ByteAtColumn(line, 5), 2u);
  // A column past the line's end clamps to the line's length.
  EXPECT_EQ(pane::ByteAtColumn(line, 99), line.size());
}

}  // namespace
