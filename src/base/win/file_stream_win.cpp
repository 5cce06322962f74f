/*
 * Implements the file stream over a Windows file handle whose system file pointer is the stream
 * position, so Position, SetPosition and SetSize all go through SetFilePointerEx. A failure to
 * open raises QuorvelError; later failures show as -1, false or a count of 0.
 */
#include "base/win/file_stream_win.h"

#include <algorithm>

#include "base/error.h"

namespace {

// Returns the new offset, or -1 when the system refuses; a distance of 0 from FILE_CURRENT only
// reads the position.
std::int64_t Move(HANDLE file, std::int64_t distance, DWORD method) {
  LARGE_INTEGER to, now;
  to.QuadPart = distance;
  if (!SetFilePointerEx(file, to, &now, method)) return -1;
  return now.QuadPart;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Mode mode) {
  const DWORD access = mode == kOpenRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == kCreate ? CREATE_ALWAYS : OPEN_EXISTING;
  file_.reset(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  // ScopedFile counts INVALID_HANDLE_VALUE, which CreateFileA returns on failure, as holding
  // nothing.
  if (!file_) {
    throw QuorvelError("Cannot open file \"" + path + "\"", static_cast<int>(GetLastError()));
  }
}

std::int64_t TFileStream::Position() const { return Move(file_.get(), 0, FILE_CURRENT); }

void TFileStream::SetPosition(std::int64_t position) {
  Move(file_.get(), std::clamp<std::int64_t>(position, 0, Size()), FILE_BEGIN);
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER size;
  return GetFileSizeEx(file_.get(), &size) ? size.QuadPart : -1;
}

bool TFileStream::SetSize(std::int64_t size) {
  if (size < 0) return false;
  const std::int64_t position = Position();
  // SetEndOfFile cuts or extends the file at the file pointer, so the pointer goes to `size` first
  // and is then put back within the new end: position 900 after a cut to 500 becomes 500.
  if (Move(file_.get(), size, FILE_BEGIN) < 0 || !SetEndOfFile(file_.get())) return false;
  Move(file_.get(), std::min(position, size), FILE_BEGIN);
  return true;
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  DWORD read = 0;
  // A read at the end succeeds with 0 bytes, so the end and a failure both give 0.
  if (count <= 0 || !ReadFile(file_.get(), buffer, static_cast<DWORD>(count), &read, nullptr)) {
    return 0;
  }
  return static_cast<std::int32_t>(read);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  DWORD written = 0;
  if (count <= 0 || !WriteFile(file_.get(), buffer, static_cast<DWORD>(count), &written, nullptr)) {
    return 0;
  }
  return static_cast<std::int32_t>(written);
}
