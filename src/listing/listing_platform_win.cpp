#include "listing/listing_platform_win.h"

#include <windows.h>

#include "base/win/scoped_handle_win.h"

namespace {

class WinFolderEnumeration : public FolderEnumeration {
 public:
  WinFolderEnumeration(ScopedFind find, const WIN32_FIND_DATAA& first)
      : find_(std::move(find)), data_(first) {}

  bool Next(FolderEntry& entry) override {
    if (!have_data_) {
      if (!FindNextFileA(find_.get(), &data_)) return false;
    }
    have_data_ = false;
    entry.name = data_.cFileName;
    entry.is_directory = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_link = (data_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
  }

 private:
  ScopedFind find_;
  WIN32_FIND_DATAA data_;
  bool have_data_ = true;  // FindFirstFileA already delivered the first entry
};

std::string LocaleText(LCTYPE type, const char* fallback) {
  char buffer[16] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) <= 1) return fallback;
  return buffer;
}

[[noreturn]] void ThrowReadError(const std::string& path) {
  const DWORD code = GetLastError();
  throw ListingError("ファイル \"" + path + "\" を読み込めません。", static_cast<int>(code));
}

}  // namespace

bool WinListingPlatform::IsExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::unique_ptr<FolderEnumeration> WinListingPlatform::EnumerateFolder(const std::string& pattern) {
  // FindFirstFileA hands out every kind of entry (hidden, system, directories, ...), which is
  // what the walk wants; there is no attribute filter to apply on top.
  WIN32_FIND_DATAA first;
  ScopedFind find(FindFirstFileA(pattern.c_str(), &first));
  if (!find) return nullptr;
  return std::make_unique<WinFolderEnumeration>(std::move(find), first);
}

std::optional<std::uint32_t> WinListingPlatform::LastWriteDosDateTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local)) return std::nullopt;
  if (!FileTimeToDosDateTime(&local, &date, &time)) return std::nullopt;
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

std::string WinListingPlatform::ReadWholeFile(const std::string& path) {
  // Sharing writes too: CVS may have its own Entries open while we read.
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) ThrowReadError(path);
  std::string text;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30))
    text.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) ThrowReadError(path);
    if (got == 0) break;
    text.append(buffer, got);
  }
  return text;
}

std::optional<FolderIdentity> WinListingPlatform::IdentifyFolder(const std::string& folder) {
  // No access is asked for: the handle only reads the file's identity, which a folder the
  // user may list but not read still gives. Backup semantics open a folder at all.
  ScopedFile handle(CreateFileA(folder.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  return FolderIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

DateTimeSeparators WinListingPlatform::LocaleSeparators() {
  return {LocaleText(LOCALE_SDATE, "/"), LocaleText(LOCALE_STIME, ":")};
}
