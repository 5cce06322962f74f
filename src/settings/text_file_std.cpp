// Native stand-in for text_file_win.cpp: the standard library only, for tests off Windows.
#include <filesystem>
#include <fstream>
#include <random>

#include "settings/text_file.h"

namespace fs = std::filesystem;

FileReadStatus ReadTextFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return FileReadStatus::kMissing;
  if (error || status.type() != fs::file_type::regular) return FileReadStatus::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileReadStatus::kUnreadable;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return FileReadStatus::kUnreadable;
  bytes = std::move(content);
  return FileReadStatus::kRead;
}

bool ReplaceTextFile(const std::string& path, std::string_view bytes) {
  std::random_device random;
  const std::string temp = path + "." + std::to_string(random()) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) {
    fs::remove(temp, error);
    return false;
  }
  return true;
}
