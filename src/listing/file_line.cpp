#include "listing/file_line.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/cp932_text.h"

namespace {

bool IsPathDelimiter(char c) { return c == '\\' || c == ':'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

FilePathParts SplitFilePath(std::string_view path) {
  std::size_t name_start = 0;
  std::size_t dot = std::string_view::npos;
  for (std::size_t pos = 0; pos < path.size(); pos += cp932::CharLength(path, pos)) {
    if (IsPathDelimiter(path[pos])) {
      name_start = pos + 1;
      dot = std::string_view::npos;
    } else if (path[pos] == '.') {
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
  const unsigned date = packed >> 16;
  const unsigned time = packed & 0xFFFF;
  const int year = 1980 + static_cast<int>(date >> 9);
  const int month = static_cast<int>((date >> 5) & 0x0F);
  const int day = static_cast<int>(date & 0x1F);
  const int hour = static_cast<int>(time >> 11);
  const int minute = static_cast<int>((time >> 5) & 0x3F);
  const int second = static_cast<int>(time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  if (hour > 23 || minute > 59 || second > 59) return {};
  return std::to_string(year) + separators.date + TwoDigits(month) + separators.date +
         TwoDigits(day) + " " + TwoDigits(hour) + separators.time + TwoDigits(minute) +
         separators.time + TwoDigits(second);
}

FileLineValues DerivePathValues(std::string_view path, std::string_view del_format) {
  FilePathParts parts = SplitFilePath(path);
  FileLineValues v;
  v.full_path = path;
  v.name = std::move(parts.name);
  v.folder = std::move(parts.folder);
  v.extension = std::move(parts.extension);
  v.ex_full_path = cp932::DeleteAllIgnoreCase(v.full_path, del_format);
  v.ex_folder = cp932::DeleteAllIgnoreCase(v.folder, del_format);
  v.slash_full_path = cp932::ReplaceAll(v.full_path, "\\", "/");
  v.slash_folder = cp932::ReplaceAll(v.folder, "\\", "/");
  v.slash_ex_full_path = cp932::ReplaceAll(v.ex_full_path, "\\", "/");
  v.slash_ex_folder = cp932::ReplaceAll(v.ex_folder, "\\", "/");
  return v;
}

std::string ExpandLineTemplate(std::string_view format, const FileLineValues& v) {
  // The order is part of the template language: see the header.
  const std::pair<std::string_view, const std::string*> kSteps[] = {
      {"$FileFullPath", &v.full_path},
      {"$FileName", &v.name},
      {"$FilePath", &v.folder},
      {"$FileTime", &v.time},
      {"$FileExt", &v.extension},
      {"$FileExFullPath", &v.ex_full_path},
      {"$FileExPath", &v.ex_folder},
      {"$FileVer", &v.revision},
      {"$FileBrunch", &v.branch},
      {"$SlashFileFullPath", &v.slash_full_path},
      {"$SlashFilePath", &v.slash_folder},
      {"$SlashFileExFullPath", &v.slash_ex_full_path},
      {"$SlashFileExPath", &v.slash_ex_folder},
  };
  std::string line = cp932::ReplaceAll(format, "\\t", "\t");
  for (const auto& [placeholder, value] : kSteps) {
    if (cp932::Find(line, placeholder) != std::string::npos)
      line = cp932::ReplaceAll(line, placeholder, *value);
  }
  return line;
}
