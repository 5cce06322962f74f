#include <windows.h>

#include "base/win_handle.h"
#include "settings/text_file.h"

FileReadStatus ReadTextFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? FileReadStatus::kMissing
               : FileReadStatus::kUnreadable;
  }
  // A device behind the name (a console, a pipe, /dev/zero under Wine) would never end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileReadStatus::kUnreadable;
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return FileReadStatus::kUnreadable;
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  bytes = std::move(content);
  return FileReadStatus::kRead;
}

namespace {

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool ReplaceTextFile(const std::string& path, std::string_view bytes) {
  // Our process id keeps two instances that exit together from sharing a temporary file.
  const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
  bool written = false;
  {
    ScopedFile file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  }
  if (written &&
      MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileA(temp.c_str());
  return false;
}
