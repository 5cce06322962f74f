// ZProSetting: every option of the program in one value record. The main window owns one
// instance for the whole run; dialogs edit copies. Assigning copies every field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct ZProSetting {
  std::string IniFileName;
  bool TopMost = false;
  bool EditMode = false;
  bool StatusBar = false;
  bool ViewStopFlg = false;
  bool ExPassword = false;
  bool WindowPositionFlg = false;
  bool WindowSizeFlg = false;
  std::int32_t WindowTop = 0;
  std::int32_t WindowLeft = 0;
  std::int32_t WindowWidth = 200;
  std::int32_t WindowHeight = 300;
  bool AutoClip = false;
  bool AutoClear = false;
  bool AutoTasktray = false;
  bool FolderSearch = false;
  bool ExitCheck = false;
  std::string Format;
  std::string FormatChecksum;
  std::array<std::string, 10> FormatHis;
  std::array<std::string, 10> FormatHisChecksum;
  std::string DelFormat;
  std::string DelFormatChecksum;
  bool StartMinimize = false;
  bool FirstStart = true;
  bool IsHidemaru = false;
  std::string HidemaruPath;
  bool IsEmEditor = false;
  std::string EmEditorPath;

  bool operator==(const ZProSetting&) const = default;
};

// The INI file's name for an executable: the last extension of the file name (not of a
// folder) replaced by ".ini", or ".ini" appended when the name has none.
std::string IniFileNameFor(std::string_view exe_path);

// Every field to its default; IniFileName from `exe_path` (see IniFileNameFor).
void InitProSetting(ZProSetting& rec, std::string_view exe_path);
