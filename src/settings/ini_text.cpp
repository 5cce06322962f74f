/*
 * Parses INI text into one record per line, keeping each line's bytes and break so Text rebuilds
 * the input exactly, and caches per line its kind, trimmed name, case-folded name, read value and
 * value offset. Lookups go through FindKeyLine, which walks the lines in order tracking whether
 * the latest section header matches. WriteString either replaces the part after an existing key's
 * "=" or adds lines through InsertLine, which classifies them as parsing does, so later lookups
 * see them.
 */
#include "settings/ini_text.h"

#include "base/cp932_text.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Only these four count; CR and LF never reach here, since lines are split on them first.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Blanks at the start are whole characters; at the end they are cut by characters, so the
// trail byte of a double-byte character is never taken for a blank.
std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  text.remove_prefix(begin);
  std::size_t end = 0;
  // Example: " ab " gives begin 1, then scanning "ab " sets end to 2 after the b, so the result is
  // "ab".
  for (std::size_t pos = 0; pos < text.size(); pos += cp932::CharLength(text, pos)) {
    if (!IsBlank(text[pos])) end = pos + cp932::CharLength(text, pos);
  }
  return text.substr(0, end);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view ValueAsRead(std::string_view raw) {
  std::string_view value = Trim(raw);
  // Only one matching pair goes: "a" reads as a, "a' and a lone quote stay as they are.
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniText::IniText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A CR directly followed by LF is one break of two bytes: "a\r\nb\rc" gives lines a, b, c with
    // ends CRLF, CR and empty; text ending in a break gives no empty last line.
    const std::size_t brk = text.find_first_of("\r\n", pos);
    Line line;
    if (brk == std::string_view::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      const std::size_t end_size =
          (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1;
      line.text = text.substr(pos, brk - pos);
      line.end = text.substr(brk, end_size);
      pos = brk + end_size;
    }
    // Only the first line can carry the mark; it stays in line.text so Text writes it back, while
    // Classify reads past it.
    const std::size_t skip =
        lines_.empty() && std::string_view(line.text).substr(0, 3) == kUtf8Bom ? 3 : 0;
    Classify(line, skip);
    lines_.push_back(std::move(line));
  }
  // New lines copy the first break found; a file with none keeps the default CRLF.
  for (const Line& line : lines_) {
    if (!line.end.empty()) {
      new_line_end_ = line.end;
      break;
    }
  }
}

void IniText::Classify(Line& line, std::size_t skip) {
  line.kind = LineKind::kOther;
  std::string_view text = std::string_view(line.text).substr(skip);
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  // Blank lines and lines starting with ";" stay kOther.
  if (first == text.size() || text[first] == ';') return;
  if (text[first] == '[') {
    // The first "]" closes the header, so "[a]b]" names the section a.
    const std::size_t close = cp932::Find(text, "]", first + 1);
    if (close == std::string_view::npos) return;
    line.kind = LineKind::kSection;
    line.name = Trim(text.substr(first + 1, close - first - 1));
  } else {
    // The name is everything before the first "=", so "a=b=c" is key a with value b=c.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return;
    line.kind = LineKind::kKey;
    line.name = Trim(text.substr(0, equals));
    line.value = ValueAsRead(text.substr(equals + 1));
    // Counted in the full line text, mark included, so WriteString can cut the line right after
    // the "=".
    line.value_start = skip + equals + 1;
  }
  line.folded = cp932::AsciiUpper(line.name);
}

std::string IniText::Text() const {
  std::string text;
  for (const Line& line : lines_) text.append(line.text).append(line.end);
  return text;
}

// in_section starts false, so keys before any header never match; each later header of the same
// name turns matching on again.
std::optional<std::size_t> IniText::FindKeyLine(std::string_view folded_section,
                                                std::string_view folded_key) const {
  bool in_section = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      in_section = line.folded == folded_section;
    } else if (in_section && line.kind == LineKind::kKey && line.folded == folded_key) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> IniText::Find(std::string_view section, std::string_view key) const {
  const auto index = FindKeyLine(cp932::AsciiUpper(section), cp932::AsciiUpper(key));
  if (!index) return std::nullopt;
  return lines_[*index].value;
}

std::string IniText::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(default_value);
}

void IniText::InsertLine(std::size_t index, std::string text) {
  // A last line without a break gets one first, or the added line would run on from it.
  if (index > 0 && lines_[index - 1].end.empty()) lines_[index - 1].end = new_line_end_;
  Line line;
  line.text = std::move(text);
  line.end = new_line_end_;
  Classify(line, 0);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void IniText::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Example: "x\ny" is written as x.
  value = value.substr(0, value.find_first_of("\r\n"));
  std::string written(value);
  // Example: " a" would read back as "a", so it is written inside quotes; a value already in
  // quotes gets a second pair, and reading strips only the outer one.
  if (ValueAsRead(value) != value) written = '"' + written + '"';

  const std::string folded_section = cp932::AsciiUpper(section);
  if (const auto index = FindKeyLine(folded_section, cp932::AsciiUpper(key))) {
    Line& line = lines_[*index];
    // Everything up to and including the "=" is kept, spacing and name spelling too.
    line.text.resize(line.value_start);
    line.text += written;
    // The cached value is what reading the new line gives: the value without the added quotes.
    line.value = value;
    return;
  }

  std::string key_line = std::string(key) + '=' + written;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != LineKind::kSection || lines_[i].folded != folded_section) continue;
    std::size_t last_filled = i;
    // last_filled ends on the last non-blank line, comments included, so blank lines closing the
    // section stay after the new key.
    for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != LineKind::kSection; ++j) {
      if (!Trim(lines_[j].text).empty()) last_filled = j;
    }
    InsertLine(last_filled + 1, std::move(key_line));
    return;
  }
  // No section of that name exists: the header and the key go at the end.
  InsertLine(lines_.size(), '[' + std::string(section) + ']');
  InsertLine(lines_.size(), std::move(key_line));
}

std::vector<IniText::Entry> IniText::Entries() const {
  std::vector<Entry> entries;
  const Line* section = nullptr;
  for (const Line& line : lines_) {
    // Keys met before the first header have no section and are left out.
    if (line.kind == LineKind::kSection) {
      section = &line;
    } else if (line.kind == LineKind::kKey && section != nullptr) {
      entries.push_back({section->name, line.name, line.value});
    }
  }
  return entries;
}
