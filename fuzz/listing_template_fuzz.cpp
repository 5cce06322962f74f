// Path splitting and line template expansion over any bytes. Input: path, 0x01, exclusion
// text, 0x01, template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp932_text.h"
#include "listing/file_line.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string_view Take(std::string_view& rest) {
  const std::size_t cut = rest.find('\x01');
  const std::string_view head = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return head;
}

// Every match of `pattern` in `text` starts and ends where a character starts (or at the end).
void CheckMatchesAreWholeCharacters(std::string_view text, std::string_view pattern) {
  std::vector<bool> boundary(text.size() + 1, false);
  for (std::size_t pos = 0; pos < text.size(); pos += cp932::CharLength(text, pos)) {
    boundary[pos] = true;
  }
  boundary[text.size()] = true;
  for (std::size_t hit = cp932::Find(text, pattern); hit != std::string_view::npos;
       hit = cp932::Find(text, pattern, hit + cp932::CharLength(text, hit))) {
    Check(boundary[hit] && boundary[hit + pattern.size()]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view path = Take(rest);
  const std::string_view del_format = Take(rest);
  const std::string_view format = rest;

  const FilePathParts parts = SplitFilePath(path);
  Check(parts.folder + parts.name == path);
  Check(parts.extension.size() <= parts.name.size());
  Check(cp932::Find(parts.extension, ".") == std::string::npos);

  // The exclusion text is searched as it is and, for the deletion, upper-cased on both sides.
  CheckMatchesAreWholeCharacters(path, del_format);
  const std::string upper_path = cp932::SystemUpper(path);
  const std::string upper_del_format = cp932::SystemUpper(del_format);
  // The deletion takes positions found in the upper-cased copy to the original.
  Check(upper_path.size() == path.size());
  Check(cp932::SystemUpper(upper_path) == upper_path);
  CheckMatchesAreWholeCharacters(upper_path, upper_del_format);

  FileLineValues values(path, del_format);
  values.time = "2005/01/10 12:00:00";
  values.revision = "1.4";
  values.branch = "fix-1";
  const std::string line = ExpandLineTemplate(format, values);
  // Without a "$" or a backslash nothing in the template can change.
  if (format.find('$') == std::string_view::npos && format.find('\\') == std::string_view::npos)
    Check(line == format);
  Check(values.ExFullPath().size() <= path.size());
  Check(values.SlashFullPath().size() == path.size());
  return 0;
}
