// The pane's editing operations against a plain model: the text as a list of characters
// (a double-byte character or a line break is one entry). Every edit is made on both; the
// store's text, line index and position mapping must agree with the model after each one,
// and undoing every step must give back the text the history started from.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/pane/pane_editor.h"

namespace {

using Model = std::vector<std::string>;

// Lead and Trail give the model's own byte ranges for the first and second byte of a double-byte
// character; 0x7F is never accepted as a second byte.
bool Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The model's own reading of incoming text: line breaks of every kind are one, zero bytes
// go, a lead byte without a trail byte is '?'.
Model Characters(const std::string& text) {
  // Example: "\r\nA\x81" gives {"\n", "A", "?"}. A lone '\n' is kept by the last branch, and a
  // lone '\r' becomes "\n" as well.
  Model chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (Lead(c)) {
      if (i + 1 < text.size() && Trail(static_cast<unsigned char>(text[i + 1]))) {
        // The i++ consumes the trail byte. When the byte after a lead byte is no trail byte, that
        // byte is read again on its own in the next round.
        chars.push_back(text.substr(i++, 2));
      } else {
        chars.push_back("?");
      }
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      chars.push_back("\n");
    } else if (c != 0) {
      chars.push_back(std::string(1, static_cast<char>(c)));
    }
  }
  return chars;
}

// Renders the entries [from, to) with each break as "\r\n", the form the store's Text() is
// compared with. For example, {"a", "\n", "b"} from 0 to 3 gives "a\r\nb".
std::string Crlf(const Model& model, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += model[i] == "\n" ? "\r\n" : model[i];
  return text;
}

// A failed check names its line, so a crash file says which agreement broke.
void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "pane_editor_fuzz: check on line %d failed\n", line);
  // Aborting rather than trapping lets the message on stderr name the failing line; the Check
  // macro below passes __LINE__ for that.
  std::abort();
}
#define Check(condition) CheckAt((condition), __LINE__)

void CheckAgainst(const pane::PaneEditor& editor, const Model& model, std::size_t probe) {
  const pane::PaneText& text = editor.Text();
  Check(text.Length() == model.size());
  Check(text.Text() == Crlf(model, 0, model.size()));
  Check(text.CrlfBytes() == text.Text().size());
  Check(editor.Anchor() <= model.size() && editor.Caret() <= model.size());
  // Each "\n" and the end of the text closes a line, and line_start moves past the break. An empty
  // model therefore has one line of length 0, and a text ending in a break has a last empty line.
  std::size_t line = 0, line_start = 0;
  for (std::size_t i = 0; i <= model.size(); ++i) {
    if (i == model.size() || model[i] == "\n") {
      Check(text.LineStart(line) == line_start);
      Check(text.LineLength(line) == i - line_start);
      ++line;
      line_start = i + 1;
    }
  }
  Check(text.LineCount() == line);
  // The probe picks a position from 0 to size inclusive; an empty model always probes 0.
  const std::size_t pos = model.empty() ? 0 : probe % (model.size() + 1);
  const pane::Location at = text.Locate(pos);
  Check(text.PositionOf(at) == pos);
  Check(text.LineFromChar(pos) == at.line);
  // Find of the model's own characters from `pos` finds the first place they occur.
  if (pos < model.size()) {
    // The wanted text is 1 to 3 characters from pos, clipped at the end. It is matched only at
    // character starts, by testing each rendered suffix for that prefix, and `end` is not checked.
    const std::size_t length = 1 + probe % 3;
    const std::string wanted = Crlf(model, pos, std::min(pos + length, model.size()));
    std::size_t expected = pane::kNoPosition;
    for (std::size_t start = 0; start < model.size() && expected == pane::kNoPosition; ++start) {
      if (Crlf(model, start, model.size()).rfind(wanted, 0) == 0) expected = start;
    }
    std::size_t end = 0;
    Check(text.Find(wanted, 0, &end) == expected);
    // The wanted text occurs at pos itself, so its first occurrence can never lie after pos.
    Check(expected <= pos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pane::PaneEditor editor;
  // The model mirrors the text. The base is the text of the last SetText (empty at first), and
  // steps_since_base counts the changing edits since then, so the check in case 6 knows whether
  // undo can still reach the base.
  Model model;
  Model base;
  std::size_t steps_since_base = 0;
  std::size_t at = 0;
  // Once the input is used up, next yields 0 and bytes returns fewer bytes than asked, possibly
  // none.
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  auto bytes = [&](std::size_t count) {
    std::string text;
    while (count-- > 0 && at < size) text.push_back(static_cast<char>(data[at++]));
    return text;
  };
  while (at < size) {
    const std::uint8_t op = next();
    const std::size_t length = model.size();
    switch (op % 11) {
      case 0: {
        // Values up to length + 1 go one past the end, so the clamping to length is tested.
        const std::size_t anchor = next() % (length + 2), caret = next() % (length + 2);
        editor.Select(anchor, caret);
        Check(editor.Anchor() == std::min(anchor, length));
        Check(editor.Caret() == std::min(caret, length));
        break;
      }
      case 1: {
        const std::string text = bytes(next() % 8);
        const std::size_t from = editor.SelectionStart(), to = editor.SelectionEnd();
        const Model inserted = Characters(text);
        // The op byte's top bit chooses whether the replacement counts as typing.
        editor.ReplaceSelection(text,
                                (op & 0x80) ? pane::EditKind::kTyping : pane::EditKind::kOther);
        // Only a change counts: an empty selection replaced by empty text is no step.
        if (from != to || !text.empty()) ++steps_since_base;
        model.erase(model.begin() + from, model.begin() + to);
        model.insert(model.begin() + from, inserted.begin(), inserted.end());
        // The caret ends after the inserted characters, with no selection.
        Check(editor.Caret() == from + inserted.size() && editor.Anchor() == editor.Caret());
        break;
      }
      case 2:
      case 3: {
        std::size_t from = editor.SelectionStart(), to = editor.SelectionEnd();
        const bool back = op % 11 == 2;
        // With an empty selection, one character before (back) or after (forward) the caret goes,
        // or none at the text's start or end. A selection is deleted whole by either key.
        if (from == to) {
          if (back && from > 0) --from;
          if (!back && to < length) ++to;
        }
        back ? editor.DeleteBack() : editor.DeleteForward();
        if (from != to) ++steps_since_base;
        model.erase(model.begin() + from, model.begin() + to);
        Check(editor.Caret() == from);
        break;
      }
      case 4: {
        // One byte gives the motion (how % 12), the extend flag (bit 0x80) and the repeat count (1
        // + how % 5).
        const std::uint8_t how = next();
        const auto motion = static_cast<pane::Motion>(how % 12);
        const bool extend = how & 0x80;
        const std::size_t caret = editor.Caret(), start = editor.SelectionStart();
        const bool selection = editor.HasSelection();
        editor.Move(motion, extend, 1 + how % 5);
        if (motion == pane::Motion::kLeft) {
          // The expectation for kLeft is one character whatever the count. Without extend, an
          // existing selection collapses to its start instead.
          Check(editor.Caret() == (selection && !extend ? start : (caret > 0 ? caret - 1 : 0)));
        }
        if (!extend) Check(!editor.HasSelection());
        break;
      }
      case 5: {  // one step back and forth leaves the text as it was
        // The model is left as it was, so the CheckAgainst after this step proves that undo
        // followed by redo restores the text.
        if (editor.Undo()) Check(editor.Redo());
        break;
      }
      case 6: {
        const Model before = model;
        std::size_t undone = 0;
        while (editor.Undo()) ++undone;
        // The base is only reachable while every step since it still fits in the undo history.
        if (steps_since_base <= pane::PaneEditor::kUndoLevels) {
          Check(editor.Text().Text() == Crlf(base, 0, base.size()));
        }
        while (undone-- > 0) Check(editor.Redo());
        Check(editor.Text().Text() == Crlf(before, 0, before.size()));
        break;
      }
      case 7: {
        const std::string line = bytes(next() % 6);
        editor.AppendLine(line);
        ++steps_since_base;
        // The model adds a break unless the text already ends in one, then the line and a closing
        // break. For example, {"a"} plus "b" becomes {"a", "\n", "b", "\n"}.
        if (!model.empty() && model.back() != "\n") model.push_back("\n");
        const Model chars = Characters(line);
        model.insert(model.end(), chars.begin(), chars.end());
        model.push_back("\n");
        break;
      }
      case 8: {
        // The word position may be the end of the text.
        editor.SelectWordAt(next() % (length + 1));
        Check(editor.SelectionEnd() <= length);
        break;
      }
      case 9:
        editor.SealUndoGroup();
        break;
      case 10: {
        const std::string text = bytes(next() % 12);
        editor.SetText(text);
        // SetText starts a new history, so the base and the step count restart here.
        model = base = Characters(text);
        steps_since_base = 0;
        break;
      }
    }
    // Every operation, even one that changed nothing, is followed by the full agreement check,
    // with the next byte as the probe.
    CheckAgainst(editor, model, next());
  }
  return 0;
}
