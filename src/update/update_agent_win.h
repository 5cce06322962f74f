// The update agent on Windows: its machine seam bound to the real files, shell, version
// resources and application end, and its HTTP seam bound to the program's own THttpCli.
#pragma once

#include <memory>
#include <string>

#include "base/win/scoped_handle_win.h"
#include "update/update_agent.h"

class WinUpdatePlatform : public ZUpdatePlatform {
 public:
  std::string ExePath() override;
  void DeleteIfExists(const std::string& path) override;
  std::unique_ptr<ZUpdateFile> CreateNewFile(const std::string& path) override;
  bool ReadWholeFile(const std::string& path, std::string& bytes) override;
  std::string FileMd5Hex(const std::string& path) override;
  bool VerifyInfoSignature(std::string_view signed_bytes, std::string_view der_signature) override;
  std::string FileSha256Hex(const std::string& path) override;
  bool WriteNewFile(const std::string& path, std::string_view bytes) override;
  bool ShellOpen(const std::string& file, const std::string& folder) override;
  bool CreateFolder(const std::string& path) override;
  void RemoveFolder(const std::string& path) override;
  bool HoldUntilExit(const std::string& path) override;
  void ReleaseHold() override;
  std::string FileVersionText(const std::string& path) override;
  void Terminate() override;

 private:
  ScopedFile mark_;
};

// The one Windows machine every agent of the program shares; it holds only the mark.
WinUpdatePlatform& TheWinUpdatePlatform();

// The agent's HTTP seam over a THttpCli of its own, in the client's synchronous mode.
std::unique_ptr<ZUpdateHttp> CreateWinUpdateHttp();

// An agent bound to the Windows machine and the program's HTTP client. Constructing it removes
// the leftovers of an earlier update beside the executable.
std::unique_ptr<ZUpdate> CreateZUpdate();
