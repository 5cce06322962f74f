/*
 * Formats the memory figures shown by the version dialog. ParseGroupSizes reads a locale grouping
 * string into sizes and a repeat flag, GroupDigits cuts a digit string into groups from the right
 * by those sizes and joins them with the separator, and TotalMemoryText rounds bytes to kilobytes
 * before grouping.
 */
#include "desktop/version_texts.h"

#include <vector>

namespace {

struct GroupSizes {
  std::vector<std::size_t> sizes;
  bool repeat_last = false;
};

// Characters other than digits and ";" are ignored, and empty fields add nothing: "3;2;0" gives
// {3, 2} with repeat_last, "3" gives {3}, and "0" gives no sizes with repeat_last.
GroupSizes ParseGroupSizes(std::string_view text) {
  GroupSizes result;
  std::size_t value = 0;
  bool in_number = false;
  auto finish = [&] {
    if (in_number) result.sizes.push_back(value);
    value = 0;
    in_number = false;
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::size_t>(c - '0');
      in_number = true;
    } else if (c == ';') {
      finish();
    }
  }
  finish();
  // A closing 0 repeats the size before it.
  if (!result.sizes.empty() && result.sizes.back() == 0) {
    result.sizes.pop_back();
    result.repeat_last = true;
  }
  return result;
}

}  // namespace

std::string GroupDigits(std::string_view digits, const DigitGrouping& grouping) {
  const GroupSizes groups = ParseGroupSizes(grouping.sizes);
  std::vector<std::string_view> parts;  // from the right
  std::size_t end = digits.size();
  std::size_t index = 0;
  while (end > 0) {
    std::size_t size = end;  // past the stated sizes: the rest in one group
    if (index < groups.sizes.size()) {
      size = groups.sizes[index];
    } else if (groups.repeat_last && !groups.sizes.empty()) {
      size = groups.sizes.back();
    }
    // A size of 0 takes the rest. Tracing "1234567" with "3;2;0": 567, then 34, then 12, joined as
    // "12,34,567"; with "3": 567, then 1234, giving "1234,567".
    if (size == 0 || size > end) size = end;
    parts.push_back(digits.substr(end - size, size));
    end -= size;
    ++index;
  }
  std::string result;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!result.empty()) result += grouping.separator;
    result += *part;
  }
  return result;
}

std::string TotalMemoryText(std::uint64_t total_bytes, const DigitGrouping& grouping) {
  // Half a kilobyte rounds up. (Overflow would need 16 EiB of memory.)
  const std::uint64_t kilobytes = total_bytes / 1024 + (total_bytes % 1024 >= 512 ? 1 : 0);
  return GroupDigits(std::to_string(kilobytes), grouping) + " KB";
}

std::string MemoryLoadText(unsigned long load_percent) {
  return std::to_string(load_percent) + " %";
}
