// In-memory stand-ins for the update agent's two seams: a scripted HTTP server (one answer per
// URL) and a machine whose files live in a map. They record what the agent did with them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "update/update_agent.h"

// The fake machine's stand-ins for the system's cryptography: a "SHA-256" (64 lower-case hex
// digits that change with every byte) and the maker's "signature" of some bytes. Only the
// maker's signature of exactly those bytes verifies.
std::string FakeSha256Hex(const std::string& bytes);
std::string FakeMakerSignature(const std::string& signed_bytes);
std::string FakeOtherSignature(const std::string& signed_bytes);
// A whole description of `program` at `url`, signed by the fake maker.
std::string FakeSignedInfo(const std::string& ver, const std::string& url, const std::string& hash,
                           const std::string& program);

struct FakeResource {
  // HEAD: an HTTP error (false from Head) with this status and reason, or another failure
  // (thrown), or the header lines (by default a status line and the body's Content-Length).
  bool head_http_error = false;
  bool head_throws = false;
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> head_header;  // empty: made from the body
  // GET: the body, delivered in pieces of `piece` bytes, cut after `deliver` bytes when set.
  std::string body;
  std::size_t piece = 1000;
  std::size_t deliver = std::string::npos;
  // A relocation's page written first and cut back, as the client does.
  std::string redirect_page;
  // The GET ends with the client's time-out after the delivered bytes.
  bool get_times_out = false;
  bool head_times_out = false;
  bool get_http_error = false;
  int get_status = 500;
  std::string get_reason = "Internal Server Error";
  bool get_throws = false;
};

class FakeHttp : public ZUpdateHttp {
 public:
  explicit FakeHttp(std::map<std::string, FakeResource>& server) : server_(server) {}

  void Configure(const Settings& settings) override { settings_ = settings; }
  bool Head(const std::string& url) override;
  bool Get(const std::string& url, ZUpdateFile& doc,
           const std::function<void(std::int32_t)>& on_data) override;
  int ResponseStatus() const override { return status_; }
  std::string ResponseReason() const override { return reason_; }
  std::vector<std::string> ResponseHeader() const override { return header_; }
  bool TimedOut() const override { return timed_out_; }
  void Abort() override { ++aborts_; }
  void SetTimeouts(std::int32_t connect_ms, std::int32_t idle_ms) override {
    connect_ms_ = connect_ms;
    idle_ms_ = idle_ms;
  }

  Settings settings_;
  int aborts_ = 0;
  std::int32_t connect_ms_ = -1, idle_ms_ = -1;
  // Called after each piece of a GET (a user closing the window meanwhile, say).
  std::function<void()> after_piece_;
  std::vector<std::string> requests_;  // "HEAD url" / "GET url", in order

 private:
  const FakeResource* Find(const std::string& url);

  std::map<std::string, FakeResource>& server_;
  int status_ = 0;
  std::string reason_;
  std::vector<std::string> header_;
  bool timed_out_ = false;
};

class FakeUpdatePlatform : public ZUpdatePlatform {
 public:
  std::string ExePath() override { return exe_path; }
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
  void Terminate() override { ++terminate_calls; }

  std::string exe_path = "C:\\Program Files\\Quorvel\\Quorvel.exe";
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> versions;  // path -> FileVersion string
  std::vector<std::string> deleted;             // every DeleteIfExists of an existing file
  std::vector<std::string> shell_opened;        // "file|folder"
  std::set<std::string> folders;
  std::set<std::string> held;  // files made by HoldUntilExit, which cannot be deleted
  bool script_write_fails = false;
  bool shell_fails = false;
  bool folder_fails = false;
  std::size_t disk_space = std::string::npos;  // bytes a download may write
  int open_files = 0;
  int terminate_calls = 0;
};
