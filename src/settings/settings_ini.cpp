/*
 * Maps ZProSetting to and from an INI text. Tables of section, key and member pointer drive the
 * plain boolean and window-integer keys, so reading and writing walk the same lists in the same
 * order. Numbers are accepted only through ParseInt32, so any text that is not a strict 32-bit
 * decimal leaves the field at the value it had, which acts as its default. The template, its ten
 * history entries and the exclusion text go through ReadProtected and WriteProtected, which pair
 * each value key in CSUTUM with a checksum key. Both directions work on an IniText held by the
 * caller, and nothing here touches a file.
 */
#include <charconv>
#include <string>

#include "settings/protected_value.h"
#include "settings/settings_store.h"

namespace {

constexpr std::string_view kBasic = "BASIC";
constexpr std::string_view kWindow = "WINDOW";
constexpr std::string_view kCsutum = "CSUTUM";
constexpr std::string_view kExSetting = "EX_SETTING";

// An optional sign and decimal digits that fit in 32 bits; nothing else counts as a number.
bool ParseInt32(std::string_view text, std::int32_t& number) {
  // from_chars accepts a leading '-' but not '+', so a plus is dropped first; after a plus no
  // second sign is allowed, since "+-5" leaves "-5" and the digit check below fails on the '-'.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::string_view digits =
      !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  // Rejects empty text, a lone sign and any non-digit, such as " 7" or "1.0".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  std::int32_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // "2147483648" overflows and returns false with number unchanged, while "-2147483648" fits.
  if (error != std::errc() || end != text.data() + text.size()) return false;  // out of range
  number = parsed;
  return true;
}

void ReadBool(const IniText& ini, std::string_view section, std::string_view key, bool& field) {
  std::int32_t number = 0;
  // A missing key and a non-number both leave field as it was; "2" and "-1" both give true.
  if (const auto text = ini.Find(section, key); text && ParseInt32(*text, number)) {
    field = number != 0;
  }
}

void ReadWindowInt(const IniText& ini, std::string_view key, std::int32_t& field) {
  // "A" is no number, so a missing key keeps the field like any other non-number does.
  std::int32_t number = 0;
  if (ParseInt32(ini.ReadString(kWindow, key, "A"), number)) field = number;
}

// The current value and checksum serve as defaults for missing keys. The checksum field takes the
// stored checksum as read, even when it does not match and the value falls back to the field's old
// text.
void ReadProtected(const IniText& ini, const std::string& key, const std::string& checksum_key,
                   std::string& value, std::string& checksum) {
  std::string stored_checksum = ini.ReadString(kCsutum, checksum_key, checksum);
  const std::string stored = ini.ReadString(kCsutum, key, value);
  value = DecodeValue(stored, stored_checksum, kSettingsChecksumSalt, value);
  checksum = std::move(stored_checksum);
}

void WriteBool(IniText& ini, std::string_view section, std::string_view key, bool value) {
  ini.WriteString(section, key, value ? "1" : "0");
}

void WriteProtected(IniText& ini, const std::string& key, const std::string& checksum_key,
                    const std::string& value) {
  // The value is stored encoded; its checksum is taken over the plain text with the same salt that
  // ReadProtected checks against.
  ini.WriteString(kCsutum, key, EncodeValue(value));
  ini.WriteString(kCsutum, checksum_key, ValueChecksum(value, kSettingsChecksumSalt));
}

// Entry 3, for example, uses FORMAT_HIS3 and FORMAT_HIS_CHECKSUM3; indexes run from 0 to 9.
std::string HistoryKey(int index) { return "FORMAT_HIS" + std::to_string(index); }
std::string HistoryChecksumKey(int index) { return "FORMAT_HIS_CHECKSUM" + std::to_string(index); }

// The plain keys, in the order they are written (a new file lists them so).
struct BoolKey {
  std::string_view section;
  std::string_view key;
  bool ZProSetting::*field;
  bool written;  // EX_PASSWORD is the user's own key: whatever the file holds stays as it is.
};
// Reading and writing both walk this table, so a key added here is read and written at the same
// place in the order.
constexpr BoolKey kBoolKeys[] = {
    {kBasic, "TOP_MOST", &ZProSetting::TopMost, true},
    {kBasic, "EDIT_MODE", &ZProSetting::EditMode, true},
    {kBasic, "STATUS_BAR", &ZProSetting::StatusBar, true},
    {kBasic, "VIEW_STOP_FLG", &ZProSetting::ViewStopFlg, true},
    {kBasic, "EX_PASSWORD", &ZProSetting::ExPassword, false},
    {kWindow, "POSITION", &ZProSetting::WindowPositionFlg, true},
    {kWindow, "SIZE", &ZProSetting::WindowSizeFlg, true},
};
struct IntKey {
  std::string_view key;
  std::int32_t ZProSetting::*field;
};
// Written with std::to_string and read back through ReadWindowInt, so a negative position such as
// -8 makes the round trip.
constexpr IntKey kWindowInts[] = {
    {"TOP", &ZProSetting::WindowTop},
    {"LEFT", &ZProSetting::WindowLeft},
    {"WIDTH", &ZProSetting::WindowWidth},
    {"HEIGHT", &ZProSetting::WindowHeight},
};
constexpr BoolKey kOptionKeys[] = {
    {kCsutum, "AUTO_CLIP", &ZProSetting::AutoClip, true},
    {kCsutum, "AUTO_CLEAR", &ZProSetting::AutoClear, true},
    {kCsutum, "AUTO_TASKTRAY", &ZProSetting::AutoTasktray, true},
    {kCsutum, "FOLDER_SEARCH", &ZProSetting::FolderSearch, true},
    {kCsutum, "EXIT_CHECK", &ZProSetting::ExitCheck, true},
    {kCsutum, "START_MINIMIZE", &ZProSetting::StartMinimize, true},
    {kCsutum, "FIRST_START", &ZProSetting::FirstStart, true},
};

}  // namespace

void ReadProSettingFromIni(const IniText& ini, ZProSetting& rec) {
  // The order follows the tables: BASIC and the WINDOW flags, the WINDOW integers, the CSUTUM
  // options, then the protected values and EX_SETTING.
  for (const BoolKey& key : kBoolKeys) ReadBool(ini, key.section, key.key, rec.*key.field);
  for (const IntKey& key : kWindowInts) ReadWindowInt(ini, key.key, rec.*key.field);
  for (const BoolKey& key : kOptionKeys) ReadBool(ini, key.section, key.key, rec.*key.field);

  ReadProtected(ini, "FORMAT", "FORMAT_CHECKSUM", rec.Format, rec.FormatChecksum);
  // All ten slots are read; a slot whose keys are missing keeps its current text and checksum.
  for (int i = 0; i < 10; ++i) {
    ReadProtected(ini, HistoryKey(i), HistoryChecksumKey(i), rec.FormatHis[i],
                  rec.FormatHisChecksum[i]);
  }
  ReadProtected(ini, "DEL_FORMAT", "DEL_FORMAT_CHECKSUM", rec.DelFormat, rec.DelFormatChecksum);

  ReadBool(ini, kExSetting, "IS_HIDEMARU", rec.IsHidemaru);
  // The paths are plain strings with the current path as default; no checksum guards them.
  rec.HidemaruPath = ini.ReadString(kExSetting, "HIDEMARU_PATH", rec.HidemaruPath);
  ReadBool(ini, kExSetting, "IS_EMEDITOR", rec.IsEmEditor);
  rec.EmEditorPath = ini.ReadString(kExSetting, "EMEDITOR_PATH", rec.EmEditorPath);
}

void WriteProSettingToIni(const ZProSetting& rec, IniText& ini) {
  for (const BoolKey& key : kBoolKeys) {
    // EX_PASSWORD is marked as not written, so its key in the file stays untouched.
    if (key.written) WriteBool(ini, key.section, key.key, rec.*key.field);
  }
  for (const IntKey& key : kWindowInts) {
    ini.WriteString(kWindow, key.key, std::to_string(rec.*key.field));
  }
  for (const BoolKey& key : kOptionKeys) WriteBool(ini, key.section, key.key, rec.*key.field);
  WriteProtected(ini, "FORMAT", "FORMAT_CHECKSUM", rec.Format);
  WriteProtected(ini, "DEL_FORMAT", "DEL_FORMAT_CHECKSUM", rec.DelFormat);

  for (int i = 0; i < 10; ++i) {
    // An emptied entry keeps its old keys, so the old template comes back at the next start.
    if (!rec.FormatHis[i].empty()) {
      WriteProtected(ini, HistoryKey(i), HistoryChecksumKey(i), rec.FormatHis[i]);
    }
  }

  // With ExPassword clear, any EX_SETTING keys already in the file stay as they are.
  if (rec.ExPassword) {
    WriteBool(ini, kExSetting, "IS_HIDEMARU", rec.IsHidemaru);
    ini.WriteString(kExSetting, "HIDEMARU_PATH", rec.HidemaruPath);
    WriteBool(ini, kExSetting, "IS_EMEDITOR", rec.IsEmEditor);
    ini.WriteString(kExSetting, "EMEDITOR_PATH", rec.EmEditorPath);
  }
}
