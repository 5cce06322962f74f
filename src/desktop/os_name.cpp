#include "desktop/os_name.h"

namespace {

constexpr unsigned long kPlatformWin32s = 0;
constexpr unsigned long kPlatformWindows = 1;
constexpr unsigned long kPlatformNt = 2;

// The second character of the service-pack text is where the 95 and 98 lines mark their
// second editions (" C", " B", " A").
bool ServicePackMark(const std::string& service_pack, std::initializer_list<char> marks) {
  if (service_pack.size() < 2) return false;
  for (char mark : marks) {
    if (service_pack[1] == mark) return true;
  }
  return false;
}

std::string WindowsLineName(const OsVersionNumbers& v) {
  if (v.major != 4) return "Unknown";
  switch (v.minor) {
    case 0:
      return ServicePackMark(v.service_pack, {'C', 'B'}) ? "Windows 95 OSR2 " : "Windows 95 ";
    case 10:
      return ServicePackMark(v.service_pack, {'A'}) ? "Windows 98 SE " : "Windows 98 ";
    case 90:
      return "Windows Millennium Edition";
  }
  return "Unknown";
}

std::string NtLineName(const OsVersionNumbers& v) {
  if (v.major == 5 && v.minor == 2) return "Windows .NET Server 2003 family, ";
  if (v.major == 5 && v.minor == 1) return "Windows XP ";
  if (v.major == 5 && v.minor == 0) return "Windows 2000 ";
  if (v.major > 4) return "Windows NT product family? ";
  return "Windows NT ";
}

}  // namespace

std::string OsDisplayName(const std::optional<OsVersionNumbers>& version,
                          const std::function<bool()>& product_type_readable) {
  if (!version) return "Unknown";
  const OsVersionNumbers& v = *version;
  switch (v.platform_id) {
    case kPlatformWin32s:
      return "Win32s";
    case kPlatformWindows:
      return WindowsLineName(v);
    case kPlatformNt: {
      std::string name = NtLineName(v);
      // Systems too old for the extended structure (NT 4.0 before its sixth service pack) get
      // their version number, so that NT 4.0 reads "Windows NT 4.0".
      if (!v.extended && product_type_readable && product_type_readable()) {
        name += std::to_string(v.major) + "." + std::to_string(v.minor);
      }
      return name;
    }
  }
  return "Unknown";
}
