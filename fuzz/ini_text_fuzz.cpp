// The INI reader and writer, and the settings store on top of them, over any text:
// no crash, no sanitizer report, and nothing changes that should not.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "base/cp932_text.h"
#include "settings/ini_text.h"
#include "settings/settings_store.h"
#include "settings/protected_value.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Every value must read back the same from a file made of nothing but WriteString calls.
void CheckRebuilt(const IniText& ini) {
  IniText rebuilt;
  std::set<std::pair<std::string, std::string>> written;
  const auto entries = ini.Entries();
  for (const IniText::Entry& e : entries) {
    if (written.emplace(cp932::AsciiUpper(e.section), cp932::AsciiUpper(e.key)).second) {
      rebuilt.WriteString(e.section, e.key, e.value);
    }
  }
  const IniText reread(rebuilt.Text());
  for (const IniText::Entry& e : entries) {
    const auto expected = ini.Find(e.section, e.key);
    Check(expected.has_value());
    Check(rebuilt.Find(e.section, e.key) == expected);
    Check(reread.Find(e.section, e.key) == expected);
  }
}

// Loading, saving into the same text and loading again gives the same record; the checksum
// fields then mirror what was written.
void CheckStore(const IniText& ini) {
  ZProSetting first;
  InitProSetting(first, "C:\\Quorvel.exe");
  ReadProSettingFromIni(ini, first);

  IniText saved = ini;
  WriteProSettingToIni(first, saved);
  ZProSetting second;
  InitProSetting(second, "C:\\Quorvel.exe");
  ReadProSettingFromIni(IniText(saved.Text()), second);

  ZProSetting expected = first;
  expected.FormatChecksum = ValueChecksum(first.Format, kSettingsChecksumSalt);
  expected.DelFormatChecksum = ValueChecksum(first.DelFormat, kSettingsChecksumSalt);
  for (int i = 0; i < 10; ++i) {
    if (!first.FormatHis[i].empty()) {
      expected.FormatHisChecksum[i] = ValueChecksum(first.FormatHis[i], kSettingsChecksumSalt);
    }
  }
  Check(second == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;  // settings files are small; keep the runs fast
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const IniText ini(text);
  Check(ini.Text() == text);
  Check(IniText(ini.Text()).Entries() == ini.Entries());
  CheckRebuilt(ini);
  CheckStore(ini);
  return 0;
}
