#include "listing/cvs_entries.h"

#include <utility>

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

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
  std::string rest(text);
  std::string field;
  for (int i = 0; i <= n; ++i) field = CutToken(rest, separator);
  return field;
}

std::vector<std::string> SplitEntriesLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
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

CvsEntriesIndex::CvsEntriesIndex(const std::vector<std::string>& lines) {
  entries_.reserve(lines.size());
  for (const std::string& line : lines) {
    std::string_view key;
    if (!EntryKey(line, key) || entries_.find(key) != entries_.end()) continue;
    entries_.emplace(std::string(key), EntryFromLine(line));
  }
}

CvsEntry CvsEntriesIndex::Lookup(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) return {};
  const auto hit = entries_.find(name);
  return hit == entries_.end() ? CvsEntry{} : hit->second;
}
