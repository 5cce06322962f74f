// The system's side of OsDisplayName: its version numbers and the registry's product type.
#include <windows.h>

#include "desktop/os_name.h"

namespace {

std::optional<OsVersionNumbers> QueryVersion() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  bool extended = true;
  // GetVersionEx is what says which system this is; its deprecation is about the newer ones
  // reporting an older number, which the names below do not tell apart anyway.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    extended = false;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return std::nullopt;
  }
#pragma GCC diagnostic pop
  OsVersionNumbers version;
  version.platform_id = info.dwPlatformId;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.service_pack = info.szCSDVersion;
  version.extended = extended;
  return version;
}

bool ProductTypeReadable() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  char product_type[255] = {};
  DWORD size = sizeof(product_type);
  const LONG read = RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(product_type), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && size <= sizeof(product_type);
}

}  // namespace

std::string OsDisplayName() { return OsDisplayName(QueryVersion(), &ProductTypeReadable); }
