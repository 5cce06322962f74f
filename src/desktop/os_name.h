// ZTOSVersionInfo: the name of the running Windows version as the version dialog shows it.
// The naming rules work on the version numbers alone, so they are the same on every build;
// the system query lives in z_tos_version_info_win.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct OsVersionNumbers {
  unsigned long platform_id = 0;  // 0 Win32s, 1 the Windows 95 line, 2 the NT line
  unsigned long major = 0;
  unsigned long minor = 0;
  std::string service_pack;  // the system's service-pack text, as it gives it
  bool extended = false;     // answered through the extended structure
};

// The name for `version`; "Unknown" when there is none (the system answered neither query) or
// no rule names it. Names keep their trailing space. An NT system that only answered the
// basic query gets its "major.minor" appended when `product_type_readable` (asked only then)
// says the product type could be read from the registry.
std::string OsDisplayName(const std::optional<OsVersionNumbers>& version,
                          const std::function<bool()>& product_type_readable);

#ifdef _WIN32
// The name of the system this program runs on.
std::string OsDisplayName();
#endif
