#include "settings/settings_record.h"

#include "base/cp932_text.h"

std::string IniFileNameFor(std::string_view exe_path) {
  // The extension's dot must come after the last separator; walk by characters so a
  // 0x5C trail byte is not taken for one.
  std::size_t name_start = 0;
  std::size_t last_dot = std::string_view::npos;
  for (std::size_t pos = 0; pos < exe_path.size(); pos += cp932::CharLength(exe_path, pos)) {
    const char c = exe_path[pos];
    if (c == '\\' || c == ':' || c == '/') {
      name_start = pos + 1;
      last_dot = std::string_view::npos;
    } else if (c == '.') {
      last_dot = pos;
    }
  }
  const std::size_t stem_end =
      (last_dot != std::string_view::npos && last_dot >= name_start) ? last_dot : exe_path.size();
  return std::string(exe_path.substr(0, stem_end)) + ".ini";
}

void InitProSetting(ZProSetting& rec, std::string_view exe_path) {
  rec = ZProSetting{};
  rec.IniFileName = IniFileNameFor(exe_path);
}
