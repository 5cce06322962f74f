// Helpers shared by the settings tests: fixture files, a scratch folder per test, raw file
// access that does not go through the code under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace settings_test {

// Native paths are used as they are; under Wine the Unix root is drive Z:.
inline std::string FixturePath(const std::string& name) {
  std::string path = std::string(QUORVEL_SETTINGS_FIXTURES) + "/" + name;
#ifdef _WIN32
  for (char& c : path) c = c == '/' ? '\\' : c;
  if (!path.empty() && path[0] == '\\') path = "Z:" + path;
#endif
  return path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

inline char Separator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

// A folder of its own under the system's temporary folder, removed with everything in it.
// Names below it may be Shift-JIS: on Windows they go through the ANSI functions.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    const auto base =
        std::filesystem::temp_directory_path() / ("quorvel-settings-" + std::to_string(random()));
    std::filesystem::create_directories(base);
    root_ = base;
    path_ = base.string();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Child(const std::string& name) const { return path_ + Separator() + name; }

  static void MakeDir(const std::string& path) {
#ifdef _WIN32
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
#else
    ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
#endif
  }

  // File names directly inside the folder (ASCII names only), sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
  std::string path_;
};

}  // namespace settings_test
