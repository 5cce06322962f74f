/*
 * Supplies the values for a per-file line template. SplitFilePath cuts a Shift-JIS path into
 * folder, name and extension, and FormatDosDateTime renders a packed DOS timestamp. FileLineValues
 * computes each edited form of the path or folder once, on first request, and keeps it in a
 * numbered slot. ExpandLineTemplate turns "\t" escapes into tabs and then replaces the
 * placeholders of kSteps in table order, fetching values only for those that occur.
 */
#include "listing/file_line.h"

#include <array>
#include <iterator>
#include <utility>

#include "base/cp932_text.h"

namespace {

bool IsPathDelimiter(char c) { return c == '\\' || c == ':'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void AppendTwoDigits(std::string& text, int value) {
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

FilePathParts SplitFilePath(std::string_view path) {
  std::size_t name_start = 0;
  std::size_t dot = std::string_view::npos;
  // Stepping by whole characters keeps a double-byte character's second byte from being taken as a
  // "\" delimiter.
  for (std::size_t pos = 0; pos < path.size(); pos += cp932::CharLength(path, pos)) {
    // "C:\src\main.c" gives folder "C:\src\", name "main.c" and extension "c"; a ":" also ends the
    // folder, as in "C:a.txt".
    if (IsPathDelimiter(path[pos])) {
      name_start = pos + 1;
      dot = std::string_view::npos;
    } else if (path[pos] == '.') {
      // The last dot of the name wins: "a.b.c" has extension "c", while a name with no dot has an
      // empty extension.
      dot = pos;
    }
  }
  FilePathParts parts;
  parts.folder = path.substr(0, name_start);
  parts.name = path.substr(name_start);
  if (dot != std::string_view::npos) parts.extension = path.substr(dot + 1);
  return parts;
}

std::string FormatDosDateTime(std::uint32_t packed, const DateTimeSeparators& separators) {
  // The date word holds years since 1980 in bits 9–15, the month in bits 5–8 and the day in bits
  // 0–4; the time word holds hours in bits 11–15, minutes in bits 5–10 and two-second units in
  // bits 0–4.
  const unsigned date = packed >> 16;
  const unsigned time = packed & 0xFFFF;
  const int year = 1980 + static_cast<int>(date >> 9);
  const int month = static_cast<int>((date >> 5) & 0x0F);
  const int day = static_cast<int>(date & 0x1F);
  const int hour = static_cast<int>(time >> 11);
  const int minute = static_cast<int>((time >> 5) & 0x3F);
  const int second = static_cast<int>(time & 0x1F) * 2;
  // An impossible value gives an empty string: month 0, the 30th of February, or seconds of 62
  // from a unit count of 31.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  if (hour > 23 || minute > 59 || second > 59) return {};
  std::string text = std::to_string(year);
  text.reserve(19 + 2 * (separators.date.size() + separators.time.size()));
  text += separators.date;
  AppendTwoDigits(text, month);
  text += separators.date;
  AppendTwoDigits(text, day);
  text += ' ';
  AppendTwoDigits(text, hour);
  text += separators.time;
  AppendTwoDigits(text, minute);
  text += separators.time;
  AppendTwoDigits(text, second);
  return text;
}

FileLineValues::FileLineValues(std::string_view path, std::string_view del_format)
    : path_(path), del_format_(del_format), parts_(SplitFilePath(path)) {}

template <typename Make>
std::string_view FileLineValues::Lazy(int slot, Make make) {
  // Each getter owns a fixed slot from 0 to 5, so a derived value is built at most once per
  // object.
  if (!have_[slot]) {
    derived_[slot] = make();
    have_[slot] = true;
  }
  return derived_[slot];
}

std::string_view FileLineValues::ExFullPath() {
  return Lazy(0, [&] { return cp932::DeleteAllIgnoreCase(path_, del_format_); });
}
std::string_view FileLineValues::ExFolder() {
  return Lazy(1, [&] { return cp932::DeleteAllIgnoreCase(parts_.folder, del_format_); });
}
std::string_view FileLineValues::SlashFullPath() {
  return Lazy(2, [&] { return cp932::ReplaceAll(path_, "\\", "/"); });
}
std::string_view FileLineValues::SlashFolder() {
  return Lazy(3, [&] { return cp932::ReplaceAll(parts_.folder, "\\", "/"); });
}
std::string_view FileLineValues::SlashExFullPath() {
  // This builds on ExFullPath's slot, so the deletion is done only once even when both forms are
  // used.
  return Lazy(4, [&] { return cp932::ReplaceAll(ExFullPath(), "\\", "/"); });
}
std::string_view FileLineValues::SlashExFolder() {
  return Lazy(5, [&] { return cp932::ReplaceAll(ExFolder(), "\\", "/"); });
}

namespace {

// The order is part of the template language: see the header.
using Getter = std::string_view (*)(FileLineValues&);
// Replacements run in this order over the growing line, so text inserted by one step is searched
// by every later step.
constexpr std::pair<std::string_view, Getter> kSteps[] = {
    {"$FileFullPath", [](FileLineValues& v) { return v.FullPath(); }},
    {"$FileName", [](FileLineValues& v) -> std::string_view { return v.parts().name; }},
    {"$FilePath", [](FileLineValues& v) -> std::string_view { return v.parts().folder; }},
    {"$FileTime", [](FileLineValues& v) -> std::string_view { return v.time; }},
    {"$FileExt", [](FileLineValues& v) -> std::string_view { return v.parts().extension; }},
    {"$FileExFullPath", [](FileLineValues& v) { return v.ExFullPath(); }},
    {"$FileExPath", [](FileLineValues& v) { return v.ExFolder(); }},
    {"$FileVer", [](FileLineValues& v) -> std::string_view { return v.revision; }},
    {"$FileBrunch", [](FileLineValues& v) -> std::string_view { return v.branch; }},
    {"$SlashFileFullPath", [](FileLineValues& v) { return v.SlashFullPath(); }},
    {"$SlashFilePath", [](FileLineValues& v) { return v.SlashFolder(); }},
    {"$SlashFileExFullPath", [](FileLineValues& v) { return v.SlashExFullPath(); }},
    {"$SlashFileExPath", [](FileLineValues& v) { return v.SlashExFolder(); }},
};

}  // namespace

std::span<const std::string_view> LineTemplatePlaceholders() {
  // Built from kSteps at compile time, so the published list cannot drift from the steps actually
  // applied.
  static constexpr auto kNames = [] {
    std::array<std::string_view, std::size(kSteps)> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSteps[i].first;
    return names;
  }();
  return kNames;
}

std::string ExpandLineTemplate(std::string_view format, FileLineValues& v) {
  // Values are fetched only for placeholders that occur, so unused ones are never derived.
  std::string line = cp932::ReplaceAll(format, "\\t", "\t");
  for (const auto& [placeholder, get] : kSteps) {
    // A byte-wise miss is a character-wise miss too, and far cheaper to find.
    if (line.find(placeholder) != std::string::npos)
      line = cp932::ReplaceAll(line, placeholder, get(v));
  }
  return line;
}
