// Native stand-in for text_file_win.cpp: the standard library only, for tests off Windows.
#include <filesystem>
#include <fstream>
#include <random>

#include "settings/text_file.h"

namespace fs = std::filesystem;

FileReadStatus ReadTextFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::error_code error;
  // A missing path also sets error but reports not_found, so that type is tested first to return
  // kMissing rather than kUnreadable.
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return FileReadStatus::kMissing;
  if (error || status.type() != fs::file_type::regular) return FileReadStatus::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileReadStatus::kUnreadable;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a failed read; reaching the end of the file is the normal finish.
  if (in.bad()) return FileReadStatus::kUnreadable;
  bytes = std::move(content);
  return FileReadStatus::kRead;
}

namespace {

bool Rewrite(std::fstream& file, const std::string& path, std::string_view bytes) {
  // Clears any error left by an earlier attempt, so the restore in WriteInPlace can still seek and
  // write.
  file.clear();
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.flush();
  if (!file) return false;
  std::error_code error;
  // Trims the tail when the new text is shorter than the old; writing alone never shrinks the
  // file.
  fs::resize_file(path, bytes.size(), error);
  return !error;
}

// As on Windows: a folder where the file may be written but no file created.
bool WriteInPlace(const std::string& path, std::string_view bytes) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return false;
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!file) return false;
  // The old bytes are kept in memory so that a failed rewrite can be undone.
  const std::string old((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  if (Rewrite(file, path, bytes)) return true;
  // The restore's result is not checked; false is returned either way.
  Rewrite(file, path, old);
  return false;
}

}  // namespace

bool ReplaceTextFile(const std::string& path, std::string_view bytes) {
  std::random_device random;
  // The random suffix keeps two processes from sharing one temporary file.
  const std::string temp = path + "." + std::to_string(random()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Only when no temporary file can be created does it fall back to rewriting path in place.
    if (!out) return WriteInPlace(path, bytes);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // close flushes, so a failed write shows in fail() afterwards, and the partial temporary file
    // is removed.
    if (out.fail()) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code error;
  // The new file takes the old one's permissions, as the system's replacement does on Windows.
  const fs::file_status old_status = fs::status(path, error);
  if (!error && old_status.type() == fs::file_type::regular) {
    fs::permissions(temp, old_status.permissions(), error);
  }
  // On POSIX, rename replaces an existing path in one step, so readers see either the old file or
  // the new one.
  fs::rename(temp, path, error);
  if (error) {
    fs::remove(temp, error);
    return false;
  }
  return true;
}
