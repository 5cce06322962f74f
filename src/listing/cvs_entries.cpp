#include "listing/cvs_entries.h"

#include <algorithm>
#include <utility>

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// CR LF, LF and CR each end a line; a zero byte ends the text.
template <typename Visit>
void ForEachEntriesLine(std::string_view text, Visit visit) {
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    visit(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

// Field 1 of an Entries line stops at the first "/" after the first character; the line must
// be longer than that field plus three characters to count.
bool EntryKey(std::string_view line, std::string_view& key) {
  if (line.size() < 2) return false;
  const std::size_t end = line.find('/', 1);
  if (end == std::string_view::npos) return false;
  key = line.substr(1, end - 1);
  return line.size() > key.size() + 3;
}

CvsEntry EntryFromLine(std::string_view line) {
  CvsEntry entry{GetToken(line, "/", 2), GetToken(line, "/", 5)};
  if (entry.branch.size() >= 2) entry.branch.erase(0, 1);
  return entry;
}

}  // namespace

std::string CutToken(std::string& text, std::string_view separator) {
  const std::size_t hit = separator.empty() ? std::string::npos : text.find(separator);
  if (hit == std::string::npos) return std::exchange(text, std::string());
  std::string head = text.substr(0, hit);
  text.erase(0, hit + separator.size());
  return head;
}

std::string GetToken(std::string_view text, std::string_view separator, int n) {
  // The same fields as n + 1 CutToken steps, without copying the rest of the text each time.
  if (n < 0) return {};
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t hit =
        separator.empty() ? std::string_view::npos : text.find(separator, start);
    if (hit == std::string_view::npos) return {};
    start = hit + separator.size();
  }
  const std::size_t end = separator.empty() ? std::string_view::npos : text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

std::vector<std::string> SplitEntriesLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachEntriesLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

CvsEntry FindCvsEntry(const std::vector<std::string>& lines, std::string_view name) {
  if (name.find('/') != std::string_view::npos) return {};
  for (const std::string& line : lines) {
    if (line.size() <= name.size() + 3) continue;
    if (line.compare(1, name.size(), name) != 0) continue;
    if (line[1 + name.size()] != '/') continue;
    return EntryFromLine(line);
  }
  return {};
}

CvsEntriesIndex::CvsEntriesIndex(std::string text) : text_(std::move(text)) {
  ForEachEntriesLine(text_, [&](std::string_view line) {
    std::string_view key;
    if (!EntryKey(line, key)) return;
    const std::size_t start = static_cast<std::size_t>(line.data() - text_.data());
    lines_.push_back({start + 1, key.size(), start, line.size()});
  });
  // Stable, so that of several lines for one name the first stays first and is kept.
  std::stable_sort(lines_.begin(), lines_.end(),
                   [&](const Line& a, const Line& b) { return Key(a) < Key(b); });
  lines_.erase(std::unique(lines_.begin(), lines_.end(),
                           [&](const Line& a, const Line& b) { return Key(a) == Key(b); }),
               lines_.end());
}

CvsEntry CvsEntriesIndex::Lookup(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return {};
  const auto hit =
      std::lower_bound(lines_.begin(), lines_.end(), name,
                       [&](const Line& line, std::string_view n) { return Key(line) < n; });
  if (hit == lines_.end() || Key(*hit) != name) return {};
  return EntryFromLine(std::string_view(text_.data() + hit->start, hit->size));
}
