#include <windows.h>
// needs the types of windows.h
#include <shellapi.h>

#include <vector>

#include "base/win/file_version_win.h"
#include "base/win/module_path_win.h"
#include "base/win/scoped_handle_win.h"
#include "settings/md5.h"
#include "settings/text_file.h"
#include "update/update_agent_win.h"
#include "update/update_crypto_win.h"
#include "update/update_public_key.h"
#include "update/update_signature.h"

namespace {

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

class WinUpdateFile : public ZUpdateFile {
 public:
  explicit WinUpdateFile(ScopedFile file) : file_(std::move(file)) {}
  bool Write(const char* data, std::size_t size) override {
    // What reached the file counts, even when the rest did not (a disk that filled up).
    while (size > 0) {
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      const bool ok = WriteFile(file_.get(), data, chunk, &written, nullptr) != FALSE;
      size_ += written;
      if (!ok || written == 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }
  std::int64_t Size() const override { return size_; }
  bool Truncate() override {
    if (SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !SetEndOfFile(file_.get())) {
      return false;
    }
    size_ = 0;
    return true;
  }

 private:
  ScopedFile file_;
  std::int64_t size_ = 0;
};

}  // namespace

WinUpdatePlatform& TheWinUpdatePlatform() {
  static WinUpdatePlatform platform;
  return platform;
}

std::string WinUpdatePlatform::ExePath() { return ExecutableFilePath(); }

void WinUpdatePlatform::DeleteIfExists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path.c_str());
}

std::unique_ptr<ZUpdateFile> WinUpdatePlatform::CreateNewFile(const std::string& path) {
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<WinUpdateFile>(std::move(file));
}

bool WinUpdatePlatform::ReadWholeFile(const std::string& path, std::string& bytes) {
  return ReadTextFile(path, bytes) == FileReadStatus::kRead;
}

std::string WinUpdatePlatform::FileMd5Hex(const std::string& path) {
  return Md5ToHex(Md5OfFile(path));
}

bool WinUpdatePlatform::VerifyInfoSignature(std::string_view signed_bytes,
                                            std::string_view der_signature) {
  // A key that does not read (a build given a wrong file) trusts nothing.
  static const std::optional<RawEcPublicKey> key = P256PublicKeyFromPem(kUpdatePublicKeyPem);
  const std::optional<RawEcdsaSignature> signature = DerEcdsaSignatureToRaw(der_signature);
  return key && signature && VerifyP256Sha256(*key, signed_bytes, *signature);
}

std::string WinUpdatePlatform::FileSha256Hex(const std::string& path) {
  return ::FileSha256Hex(path).value_or(std::string());
}

bool WinUpdatePlatform::WriteNewFile(const std::string& path, std::string_view bytes) {
  bool written = false;
  {
    ScopedFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    written = WriteAll(file.get(), bytes.data(), bytes.size()) && FlushFileBuffers(file.get());
    // CloseHandle's own failure is the last chance to hear of a lost write.
    written = CloseHandle(file.release()) && written;
  }
  // Half a script must never be started.
  if (!written) DeleteFileA(path.c_str());
  return written;
}

bool WinUpdatePlatform::ShellOpen(const std::string& file, const std::string& folder) {
  // Values above 32 say the shell started something for the file.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "Open", file.c_str(), "", folder.c_str(), SW_HIDE));
  return result > 32;
}

bool WinUpdatePlatform::CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WinUpdatePlatform::RemoveFolder(const std::string& path) { RemoveDirectoryA(path.c_str()); }

bool WinUpdatePlatform::HoldUntilExit(const std::string& path) {
  // Held already: a second open would fail for sharing and the reset would drop the first.
  if (mark_) return true;
  // The handle is closed only as the program ends (the platform is destroyed after the main
  // window has saved the settings), and the file goes with it, which is the moment it marks.
  mark_.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return mark_.valid();
}

void WinUpdatePlatform::ReleaseHold() { mark_.reset(); }

std::string WinUpdatePlatform::FileVersionText(const std::string& path) {
  return GetFileVersionText(path);
}

void WinUpdatePlatform::Terminate() { PostQuitMessage(0); }
