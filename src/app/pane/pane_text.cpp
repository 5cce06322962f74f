/*
 * Keeps a pane's text as one Shift-JIS byte string, with lines joined by '\n', plus an index that
 * records each line's start in bytes and in characters. The free helpers walk double-byte
 * characters and normalize incoming text, so that each lead byte keeps its trail byte and every
 * break is one '\n'. PaneText converts between character positions, line-and-byte locations and
 * raw byte offsets through binary searches on that index. Replace is the central edit: it splices
 * the bytes, rescans only the lines it touched and shifts every later index entry. AppendLine adds
 * plain lines directly, while Text and Find read through the same index.
 */
#include "app/pane/pane_text.h"

#include <algorithm>
#include <cstring>

#include "base/cp932_text.h"

namespace pane {

std::size_t CharLengthInLine(std::string_view line, std::size_t pos) {
  return cp932::CharLength(line, pos);
}

std::size_t CountChars(std::string_view line) {
  std::size_t chars = 0;
  const std::size_t size = line.size();
  for (std::size_t pos = 0; pos < size; ++chars) {
    // A lead byte in the last byte of the line has no partner, so it counts as one character; for
    // example, 'A' followed by a lead and trail pair counts as 2 characters.
    pos += (cp932::IsLeadByte(static_cast<unsigned char>(line[pos])) && pos + 1 < size) ? 2 : 1;
  }
  return chars;
}

std::size_t PreviousCharStart(std::string_view line, std::size_t pos) {
  // A trail byte can look like a lead byte or an ASCII character, so the only safe way back
  // is forwards from a known boundary. The nearest byte before `pos` that cannot be a lead
  // byte ends a character (or is a lone character), which bounds the walk.
  std::size_t start = pos - 1;
  while (start > 0 && cp932::IsLeadByte(static_cast<unsigned char>(line[start - 1]))) --start;
  // Walks forwards from the bounded start one character at a time and remembers the last start
  // below pos, which is the start of the previous character.
  std::size_t previous = start;
  for (std::size_t at = start; at < pos; at += cp932::CharLength(line, at)) previous = at;
  return previous;
}

namespace {

// A cheap scan that AppendLine runs before paying for a full NormalizeLineBreaks; any byte at or
// above 0x81 might be a lead byte, so it answers true.
bool NeedsNormalizing(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0' || static_cast<unsigned char>(c) >= 0x81) return true;
  }
  return false;
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (cp932::IsLeadByte(static_cast<unsigned char>(c))) {
      if (i + 1 < text.size() && cp932::IsTrailByte(static_cast<unsigned char>(text[i + 1]))) {
        // Copies the lead and trail bytes as a pair and skips the trail, so the trail byte is
        // never read as a lead byte or a CR.
        result.append(text.substr(i++, 2));
      } else {
        result.push_back('?');
      }
    } else if (c == '\r') {
      // CR LF, a lone CR and a lone LF all become one '\n', so "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      result.push_back('\n');
    } else if (c != '\0') {
      result.push_back(c);
    }
  }
  return result;
}

// Starts with one empty line at byte 0 and character 0; Length, LineFromChar and AppendLine all
// read the last index entry and need at least one.
PaneText::PaneText() { lines_.push_back({0, 0}); }

std::size_t PaneText::LineEnd(std::size_t line) const {
  // The next line's start minus one steps back over the '\n' between the two lines; the last line
  // has no break and runs to the end of bytes_.
  return line + 1 < lines_.size() ? lines_[line + 1].byte - 1 : bytes_.size();
}

std::string_view PaneText::Line(std::size_t line) const {
  const std::size_t start = lines_[line].byte;
  return std::string_view(bytes_).substr(start, LineEnd(line) - start);
}

std::size_t PaneText::Length() const {
  // The text has no trailing break, so its length is the last line's start plus that line's
  // characters.
  return lines_.back().chars + CountChars(Line(lines_.size() - 1));
}

std::size_t PaneText::LineLength(std::size_t line) const {
  // For a line "ab" at character 0 whose next line starts at 3, the result is 3 - 1 - 0 = 2.
  if (line + 1 < lines_.size()) return lines_[line + 1].chars - 1 - lines_[line].chars;
  return CountChars(Line(line));
}

std::size_t PaneText::LineFromChar(std::size_t pos) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), pos,
                                [](std::size_t p, const IndexEntry& s) { return p < s.chars; });
  return static_cast<std::size_t>(after - lines_.begin()) - 1;
}

Location PaneText::Locate(std::size_t pos) const {
  const std::size_t line = LineFromChar(pos);
  const std::string_view text = Line(line);
  std::size_t wanted = pos - lines_[line].chars;
  // Plain single-byte lines (the usual case) map directly.
  if (line + 1 < lines_.size() && LineLength(line) == text.size()) {
    return {line, std::min(wanted, text.size())};
  }
  std::size_t byte = 0;
  // Steps one character per wanted position and stops at the line's end; this clamps a position
  // past the text to the end of the last line.
  for (; wanted > 0 && byte < text.size(); --wanted) byte += CharLengthInLine(text, byte);
  return {line, byte};
}

std::size_t PaneText::PositionOf(Location location) const {
  // A line number past the text is clamped to the last line.
  const std::size_t line = std::min(location.line, lines_.size() - 1);
  const std::string_view text = Line(line);
  std::size_t chars = 0;
  // Counts the characters that start before location.byte. For a lead, trail, 'x' line, byte 1
  // counts the character at byte 0, so the result rounds up to position 1.
  for (std::size_t byte = 0; byte < text.size() && byte < location.byte;
       byte += CharLengthInLine(text, byte)) {
    ++chars;
  }
  return lines_[line].chars + chars;
}

std::size_t PaneText::ByteOf(std::size_t pos) const {
  const Location location = Locate(pos);
  return lines_[location.line].byte + location.byte;
}

std::size_t PaneText::PositionOfByte(std::size_t byte) const {
  // A byte holding a '\n' is found on the line that the break ends, at that line's length; this is
  // how Find and Replace map a raw offset back to a position.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), byte,
                                [](std::size_t b, const IndexEntry& s) { return b < s.byte; });
  const std::size_t line = static_cast<std::size_t>(after - lines_.begin()) - 1;
  return PositionOf({line, byte - lines_[line].byte});
}

std::string PaneText::Text(std::size_t from, std::size_t to) const {
  if (from > to) std::swap(from, to);
  const std::size_t begin = ByteOf(from), end = ByteOf(to);
  std::string result;
  // Reserves the byte span plus one extra byte for the CR of each line break crossed.
  result.reserve(end - begin + (LineFromChar(to) - LineFromChar(from)));
  std::size_t done = begin;
  while (done < end) {
    // memchr searches only up to end, and each '\n' found is written out as CR LF.
    const void* found = std::memchr(bytes_.data() + done, '\n', end - done);
    if (!found) break;
    const std::size_t at = static_cast<const char*>(found) - bytes_.data();
    result.append(bytes_, done, at - done).append("\r\n");
    done = at + 1;
  }
  result.append(bytes_, done, end - done);
  return result;
}

std::size_t PaneText::Replace(std::size_t from, std::size_t to, std::string_view text) {
  // Clamps both ends to the text and orders them before the old index is read.
  const std::size_t length = Length();
  from = std::min(from, length);
  to = std::min(to, length);
  if (from > to) std::swap(from, to);
  // Lines and bytes are looked up before the splice, because they read the old index.
  const std::size_t first = LineFromChar(from), last = LineFromChar(to);
  const std::size_t begin = ByteOf(from), end = ByteOf(to);
  const std::string inserted = NormalizeLineBreaks(text);

  const bool has_next = last + 1 < lines_.size();
  // The next untouched line's old character start is kept, so the character shift for later lines
  // can be taken from it.
  const std::size_t old_next_chars = has_next ? lines_[last + 1].chars : 0;
  bytes_.replace(begin, end - begin, inserted);
  const std::ptrdiff_t byte_delta =
      static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(end - begin);

  // Lines first..last become the lines of the changed region; their starts are found anew.
  std::vector<IndexEntry> region;
  std::size_t region_end = bytes_.size();
  // The next line's old start, moved by byte_delta, minus one is the '\n' that now ends the edited
  // region; the rescan stops before it.
  if (has_next) region_end = lines_[last + 1].byte + byte_delta - 1;
  // The edit starts inside line first, so that line's start does not change.
  std::size_t line_start = lines_[first].byte, chars = lines_[first].chars;
  region.push_back({line_start, chars});
  for (;;) {
    const void* found = std::memchr(bytes_.data() + line_start, '\n', region_end - line_start);
    if (!found) break;
    const std::size_t at = static_cast<const char*>(found) - bytes_.data();
    // The count includes one for the break.
    chars += CountChars(std::string_view(bytes_).substr(line_start, at - line_start)) + 1;
    line_start = at + 1;
    region.push_back({line_start, chars});
  }
  std::size_t next_chars = 0;
  if (has_next) {
    // This is the new character start of the line after the region, and the difference from its
    // old start moves every later line.
    next_chars = chars +
                 CountChars(std::string_view(bytes_).substr(line_start, region_end - line_start)) +
                 1;
  }
  const std::ptrdiff_t char_delta =
      static_cast<std::ptrdiff_t>(next_chars) - static_cast<std::ptrdiff_t>(old_next_chars);
  // The later entries are shifted before the erase and insert, while their indices are still last
  // + 1 onward. For example, replacing "b" in "ab\ncd" with "x\ny" gives byte_delta 2 and
  // char_delta 2, so "cd" moves from {3,3} to {5,5}.
  for (std::size_t line = last + 1; line < lines_.size(); ++line) {
    lines_[line].byte += byte_delta;
    lines_[line].chars += char_delta;
  }
  lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
  lines_.insert(lines_.begin() + first, region.begin(), region.end());
  // The returned position is the end of the inserted bytes converted back to a position, as shown
  // for Find.
  return PositionOfByte(begin + inserted.size());
}

std::size_t PaneText::CapacityBytes() const {
  // Counts the allocated capacity rather than the size, since that is the memory the store
  // actually holds.
  return bytes_.capacity() + lines_.capacity() * sizeof(IndexEntry);
}

void PaneText::AppendLine(std::string_view line) {
  // The view is given an explicit length of 3 so that the zero byte is searched for too.
  const bool breaks = line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  // Text with breaks, or text that normalizing would change, goes through Replace, which keeps the
  // index right.
  if (breaks || (NeedsNormalizing(line) && NormalizeLineBreaks(line) != line)) {
    const std::size_t length = Length();
    Replace(length, length,
            std::string(Line(lines_.size() - 1).empty() ? "" : "\r\n").append(line) + "\r\n");
    return;
  }
  IndexEntry& last = lines_.back();
  // The fast path keeps an empty last line after each append. For example, AppendLine("ab") on
  // empty text gives bytes "ab\n" and lines {0,0} and {3,3}, with a Length of 3.
  if (bytes_.size() > last.byte) {  // the last line has text of its own: it ends first
    const std::size_t chars = last.chars + CountChars(Line(lines_.size() - 1)) + 1;
    bytes_.push_back('\n');
    lines_.push_back({bytes_.size(), chars});
  }
  const std::size_t chars = lines_.back().chars + CountChars(line) + 1;
  bytes_.append(line).push_back('\n');
  lines_.push_back({bytes_.size(), chars});
}

void PaneText::Clear() {
  std::string().swap(bytes_);
  std::vector<IndexEntry>{{0, 0}}.swap(lines_);
}

std::size_t PaneText::Find(std::string_view pattern, std::size_t from, std::size_t* end) const {
  // The pattern is normalized so that CR LF in it matches a stored '\n'.
  const std::string wanted = NormalizeLineBreaks(pattern);
  if (wanted.empty()) return kNoPosition;
  const char* data = bytes_.data();
  const std::size_t size = bytes_.size();
  for (std::size_t pos = ByteOf(from); pos + wanted.size() <= size;) {
    const unsigned char c = static_cast<unsigned char>(data[pos]);
    // Checks the first byte before calling memcmp, which keeps the common mismatch cheap.
    if (data[pos] == wanted[0] && std::memcmp(data + pos, wanted.data(), wanted.size()) == 0) {
      const std::size_t start = PositionOfByte(pos);
      if (end) *end = PositionOfByte(pos + wanted.size());
      return start;
    }
    // Steps over a whole double-byte character so that a match never starts on a trail byte.
    pos += (cp932::IsLeadByte(c) && pos + 1 < size && data[pos + 1] != '\n') ? 2 : 1;
  }
  return kNoPosition;
}

}  // namespace pane
