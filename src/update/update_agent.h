// ZUpdate: the online update agent. It downloads the update description from InfoURL, checks
// the maker's signature over it, compares the version named there with CurrentVer and, when it
// is newer and the user agrees, downloads the new program beside the running one, checks its
// size and digests against the signed values, writes the swap script that puts it in place of
// the running executable, starts that script and asks the program to end.
//
// Nothing the server says is trusted until the signature over it verifies: an unsigned or
// altered description installs nothing.
//
// The agent never shows anything: every operation returns a status code (ZUpdateStatus) and
// every step writes one line through OnLog. It reaches the network and the machine only
// through the two seams below, so the whole sequence runs natively in the tests; the product
// binds them to THttpCli and to the Windows calls (update_agent_win.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"

// Status codes of the agent's operations; the update window turns them into texts.
enum ZUpdateStatus : int {
  kUpdateOk = 0,             // success; for RunUpdate: the swap script runs, the program ends
  kUpdateError = 1,          // empty URL or file name, no usable length, size mismatch...
  kUpdateInfoFailed = 2,     // HTTP error of the HEAD request, or a key missing in the info
  kUpdateUpToDate = 3,       // the info file names CurrentVer
  kUpdateNewVersion = 4,     // another version is out (or the user declined it)
  kUpdateBadData = 5,        // the downloaded program's MD5 differs from Hash
  kUpdateScriptFailed = 6,   // the swap script could not be written
  kUpdateNoConnection = 7,   // the server refused the connection
  kUpdateNotConfigured = 8,  // InfoURL empty, or an empty URL given to the HEAD request
  kUpdateUnsigned = 9,       // no Sig, Sha256 or Size in the info, or a signature that fails
  kUpdateTimedOut = 10,      // the server did not answer within the client's time-outs
};

// A file being downloaded. Size() counts the bytes that really reached it.
class ZUpdateFile {
 public:
  virtual ~ZUpdateFile() = default;
  // False when the bytes could not all be written (the rest is then missing from Size()).
  virtual bool Write(const char* data, std::size_t size) = 0;
  virtual std::int64_t Size() const = 0;
  // Back to empty (what an answer before the final one wrote goes); false if that failed.
  virtual bool Truncate() = 0;
};

// The HTTP client as the agent uses it: synchronous HEAD and GET. Each returns false when the
// client reported an HTTP error (a final status of 400 or above other than 401 and 407, or a
// failed connection, with ResponseStatus and ResponseReason telling which); any other failure
// is thrown.
class ZUpdateHttp {
 public:
  struct Settings {
    std::string agent;
    std::string accept_language;
    bool no_cache = false;
  };
  virtual ~ZUpdateHttp() = default;
  virtual void Configure(const Settings& settings) = 0;
  virtual bool Head(const std::string& url) = 0;
  // Every body piece is written to `doc` as it arrives; then `on_data` (when set) is called
  // with the body bytes received so far.
  virtual bool Get(const std::string& url, ZUpdateFile& doc,
                   const std::function<void(std::int32_t)>& on_data) = 0;
  virtual int ResponseStatus() const = 0;
  virtual std::string ResponseReason() const = 0;
  // Whether the last failure was one of the client's time-outs.
  virtual bool TimedOut() const = 0;
  // Ends the request under way at once (its call then returns false).
  virtual void Abort() = 0;
  // Connect and idle limits in milliseconds, 0 for none.
  virtual void SetTimeouts(std::int32_t connect_ms, std::int32_t idle_ms) = 0;
  // The received header lines, status line first, each without its line end.
  virtual std::vector<std::string> ResponseHeader() const = 0;
};

// What the agent needs of the machine.
class ZUpdatePlatform {
 public:
  virtual ~ZUpdatePlatform() = default;
  // Full path of the running executable.
  virtual std::string ExePath() = 0;
  virtual void DeleteIfExists(const std::string& path) = 0;
  // Creates the file anew (an existing one is truncated); nullptr when that fails.
  virtual std::unique_ptr<ZUpdateFile> CreateNewFile(const std::string& path) = 0;
  // The whole file; false when it cannot be read.
  virtual bool ReadWholeFile(const std::string& path, std::string& bytes) = 0;
  // Md5ToHex of the file's digest.
  virtual std::string FileMd5Hex(const std::string& path) = 0;
  // Creates the file anew with exactly these bytes; false if creating, writing or closing
  // failed.
  virtual bool WriteNewFile(const std::string& path, std::string_view bytes) = 0;
  // Whether `der_signature` is the maker's signature of `signed_bytes` (by the public key built
  // into the program).
  virtual bool VerifyInfoSignature(std::string_view signed_bytes,
                                   std::string_view der_signature) = 0;
  // Lower-case hexadecimal SHA-256 of the file's content; "" when it cannot be read.
  virtual std::string FileSha256Hex(const std::string& path) = 0;
  // Hands the file to the shell's "Open" verb, hidden, with `folder` as working directory;
  // false when the shell did not take it (no program for the file, a disabled Script Host).
  virtual bool ShellOpen(const std::string& file, const std::string& folder) = 0;
  // Makes the folder unless it exists; false when there is none afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Removes the folder if it is empty.
  virtual void RemoveFolder(const std::string& path) = 0;
  // Creates the file, which no one can delete while the program runs and which the system
  // removes when the program ends, however it ends; false when it cannot be made.
  virtual bool HoldUntilExit(const std::string& path) = 0;
  // Closes the file HoldUntilExit made before the end, which removes it.
  virtual void ReleaseHold() = 0;
  // The Japanese Shift-JIS FileVersion string of the file's version resource, or "".
  virtual std::string FileVersionText(const std::string& path) = 0;
  // Asks the application to end once the current handler has returned.
  virtual void Terminate() = 0;
};

class ZUpdate {
 public:
  using TZProgressEvent =
      std::function<void(ZUpdate& sender, std::int32_t file_size, std::int32_t received)>;
  using TZConfirmDLEvent =
      std::function<void(ZUpdate& sender, const std::string& new_ver, bool& do_dl)>;
  using TZLogEvent = std::function<void(ZUpdate& sender, const std::string& log_msg)>;

  static constexpr const char* kAgent = "Mozilla/4.0 (compatible; ZUpdate)";

  // Removes the leftovers of an earlier update (the files of the update's own folder, the
  // old program's backup among them, and the folder) and configures the HTTP client. Each
  // CheckVersion (and so each RunUpdate) first takes the time limits of the program's INI file
  // when it has any (see UpdateTimeoutsFromIni). Files
  // beside the executable are never touched. Both seams must outlive the agent; the agent
  // owns `http`.
  ZUpdate(ZUpdatePlatform& platform, std::unique_ptr<ZUpdateHttp> http);
  virtual ~ZUpdate() = default;
  ZUpdate(const ZUpdate&) = delete;
  ZUpdate& operator=(const ZUpdate&) = delete;

  // Published properties.
  std::string InfoURL;
  std::string CurrentVer;
  bool AutoVerSet = false;
  TZProgressEvent OnProgress;
  TZConfirmDLEvent OnConfirmDL;
  TZLogEvent OnLog;

  // The largest info file the agent downloads.
  static constexpr std::int32_t kMaxInfoSize = 65536;

  // Ends a run under way: the request is aborted and nothing of the run happens afterwards
  // (no download kept, no script, no end of the program). For the window that closes.
  void Cancel();
  bool Cancelled() const { return cancelled_; }
  void SetTimeouts(std::int32_t connect_ms, std::int32_t idle_ms) {
    HttpCli->SetTimeouts(connect_ms, idle_ms);
  }

  // Downloads and reads the info file and compares versions: 3, 4 or FetchInfo's failure.
  int CheckVersion();
  // The whole update; on 0 the application has been asked to end.
  int RunUpdate();
  int FetchInfo();
  // HEAD, then a GET into `file_name` that may bring `expected_size` bytes and no more (0: the
  // HEAD's length, at most kMaxInfoSize). Any failure removes the file.
  int DownloadFile(const std::string& url, const std::string& file_name, bool with_progress = false,
                   std::int32_t expected_size = 0);
  int GetRemoteFileSize(const std::string& url);
  void ClearInfo();
  std::string GetFileVersionText(const std::string& path);
  // Writes the swap script into the update's folder and starts it; false when it could not be
  // written (nothing started) or the shell did not start it (the script is removed again).
  bool WriteSwapScript(const std::string& new_file, const std::string& target_exe);
  void DeleteIfExists(const std::string& path);
  // The executable's folder with a trailing backslash.
  std::string ExeDir();
  // The update's own folder beside the executable ("Quorvel.update\" for "Quorvel.exe"), with
  // a trailing backslash: the only place where the update writes or deletes files.
  std::string WorkDir();
  void CleanWorkDir();
  void ApplyUserTimeouts();

  // The values of the last info file read, and the last HEAD request's length.
  const std::string& Ver() const { return VerStr; }
  const std::string& Url() const { return UrlStr; }
  const std::string& HashText() const { return Hash; }
  const std::string& Sha256Text() const { return Sha256Str; }
  std::int32_t SignedSize() const { return SignedSize_; }
  std::int32_t RemoteFileSize() const { return FileSize; }

 protected:
  virtual void DoProgress(std::int32_t received);
  virtual void DoLog(const std::string& msg);
  void ConfirmDownload(const std::string& new_ver, bool& do_dl);
  // Reads the six keys of a downloaded description; 0, 2 (an old key missing) or 9.
  int ReadInfo(const std::string& bytes);
  int RunUpdateSteps();

 private:
  ZUpdatePlatform& platform_;
  std::unique_ptr<ZUpdateHttp> HttpCli;
  std::string VerStr;
  std::string UrlStr;
  std::string Hash;
  std::string Sha256Str;
  std::int32_t SignedSize_ = 0;
  std::int32_t FileSize = 0;
  bool cancelled_ = false;
};

// The update's time limits for a slow or silent connection, in whole seconds, which the user
// may set in the program's INI file: section [UPDATE], keys ConnectTimeout and IdleTimeout
// (1 to 600). A missing or unusable value keeps its default.
struct UpdateTimeouts {
  int connect_seconds = 30;
  int idle_seconds = 60;
};
constexpr const char* kTimeoutSection = "UPDATE";
constexpr int kMaxTimeoutSeconds = 600;
UpdateTimeouts UpdateTimeoutsFromIni(const IniText& ini);

// The value of a "Content-Length: " header line (the text after those 16 characters): a
// decimal integer, or 1 for text that is not one.
std::int32_t ContentLengthValue(std::string_view rest);
