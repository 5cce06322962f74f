// The system's side of the memory figures: the memory status and the user's digit grouping.
#include <windows.h>

#include "desktop/version_texts.h"

namespace {

std::string LocaleText(LCTYPE type, const char* fallback) {
  char text[16] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof(text)) <= 0) return fallback;
  return text;
}

MEMORYSTATUSEX MemoryStatus() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatusEx(&status);
  return status;
}

}  // namespace

std::string TotalMemoryText() {
  const DigitGrouping grouping{LocaleText(LOCALE_STHOUSAND, ","),
                               LocaleText(LOCALE_SGROUPING, "3;0")};
  return TotalMemoryText(MemoryStatus().ullTotalPhys, grouping);
}

std::string MemoryLoadText() { return MemoryLoadText(MemoryStatus().dwMemoryLoad); }
