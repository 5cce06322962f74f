#include <windows.h>

#include "base/win/scoped_handle_win.h"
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

bool ReadAll(HANDLE file, std::string& bytes) {
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
}

bool Rewrite(HANDLE file, std::string_view bytes) {
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && WriteAll(file, bytes) &&
         SetEndOfFile(file) && FlushFileBuffers(file);
}

// For a folder where the user may write the file but not create files. A write can fail only
// beyond the old end (the disk is full), so the old text, put back, fits where it was.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::string old;
  if (!ReadAll(file.get(), old)) return false;
  if (Rewrite(file.get(), bytes)) return true;
  Rewrite(file.get(), old);
  return false;
}

// Puts the finished temporary file in place of `path`. The system's replacement keeps what
// the old file had (attributes, security, creation time); attributes are set again where the
// replacement did not keep them.
bool PutInPlace(const std::string& temp, const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return MoveFileExA(temp.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  {
    // The replacement needs the old file for writing and deleting. Asked first, since a
    // replacement that fails on it may leave a file of its own behind (Wine's does).
    ScopedFile old(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    if (!old) return false;
  }
  if (!ReplaceFileA(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                    nullptr)) {
    return false;
  }
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD now = GetFileAttributesA(path.c_str());
  if (now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (attributes & kKept)) {
    SetFileAttributesA(path.c_str(), (now & ~kKept) | (attributes & kKept));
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
    if (!file) return WriteInPlace(path, bytes);
    written = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  }
  if (written && PutInPlace(temp, path)) return true;
  DeleteFileA(temp.c_str());
  return false;
}
