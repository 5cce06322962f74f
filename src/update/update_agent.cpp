/*
 * Drives an update run through the platform and HTTP seams. CheckVersion applies the user's time
 * limits and FetchInfo downloads the description into the work folder. ReadInfo takes the
 * description's values only after the signature verifies. RunUpdateSteps then downloads the
 * program with the signed length as a hard limit, compares both digests, and writes and starts the
 * swap script before asking the program to end. The cancelled_ flag is checked after the steps
 * that can take long, and RunUpdate cleans the work folder after any run that does not end with
 * kUpdateOk.
 */
#include "update/update_agent.h"

#include <charconv>
#include <optional>

#include "base/base64.h"
#include "base/error.h"
#include "settings/ini_text.h"
#include "settings/settings_record.h"
#include "update/swap_script.h"
#include "update/update_signature.h"

namespace {

// Matched case-sensitively and with this exact spacing at the start of a header line, so a line
// written as "content-length:" is not found.
constexpr std::string_view kContentLength = "Content-Length: ";
// The one reason text that turns a failed HEAD into kUpdateNoConnection instead of
// kUpdateInfoFailed.
constexpr const char* kRefusedReason = "Connection refused (Error #10061)";

// The download as the client sees it: bytes beyond the limit are refused (the request then
// ends), so an endless body never fills the disk.
class BoundedFile : public ZUpdateFile {
 public:
  BoundedFile(ZUpdateFile& file, std::int64_t limit) : file_(file), limit_(limit) {}
  bool Write(const char* data, std::size_t size) override {
    // A piece that would cross the limit is refused whole, with nothing of it written. Example:
    // with a limit of 1000, 900 bytes stored and 200 arriving, 200 > 100 sets the flag.
    if (static_cast<std::int64_t>(size) > limit_ - file_.Size()) {
      overflowed_ = true;
      return false;
    }
    return file_.Write(data, size);
  }
  std::int64_t Size() const override { return file_.Size(); }
  // Truncate empties the file, so the limit applies afresh, but a flag already set stays set.
  bool Truncate() override { return file_.Truncate(); }
  bool Overflowed() const { return overflowed_; }

 private:
  ZUpdateFile& file_;
  std::int64_t limit_;
  bool overflowed_ = false;
};

// Keeps the separator: "C:\App\Q.exe" gives "C:\App\", and a path without a separator gives an
// empty string.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Each value must be the whole text as a decimal integer from 1 to 600: " 45", "45s", "0" or "900"
// all keep the default.
UpdateTimeouts UpdateTimeoutsFromIni(const IniText& ini) {
  auto seconds = [&](const char* key, int default_value) {
    const std::optional<std::string> text = ini.Find(kTimeoutSection, key);
    if (!text) return default_value;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    const bool whole = error == std::errc() && end == text->data() + text->size();
    return whole && value >= 1 && value <= kMaxTimeoutSeconds ? value : default_value;
  };
  UpdateTimeouts limits;
  limits.connect_seconds = seconds("ConnectTimeout", limits.connect_seconds);
  limits.idle_seconds = seconds("IdleTimeout", limits.idle_seconds);
  return limits;
}

// Example: "  +1234" loses its blanks and sign and gives 1234; "12 ", an empty text or an
// out-of-range number gives 1; "-5" comes back as -5.
std::int32_t ContentLengthValue(std::string_view rest) {
  // Blanks before the number are allowed, anything after it is not.
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size()) return 1;
  return value;
}

ZUpdate::ZUpdate(ZUpdatePlatform& platform, std::unique_ptr<ZUpdateHttp> http)
    : platform_(platform), HttpCli(std::move(http)) {
  // Runs before the first request, so the leftovers of an earlier run are gone whatever this agent
  // does later.
  CleanWorkDir();
  // No proxy: the requests go straight to the server.
  HttpCli->Configure({kAgent, "ja", true});
}

void ZUpdate::ApplyUserTimeouts() {
  std::string ini;
  // Without a readable INI file the client keeps its current limits.
  if (!platform_.ReadWholeFile(IniFileNameFor(platform_.ExePath()), ini)) return;
  const UpdateTimeouts limits = UpdateTimeoutsFromIni(IniText(ini));
  // The values are at most 600 seconds, so the millisecond values stay far inside 32 bits.
  HttpCli->SetTimeouts(limits.connect_seconds * 1000, limits.idle_seconds * 1000);
}

void ZUpdate::Cancel() {
  // The flag is set before the abort, so the call that the abort ends already sees it when it
  // returns.
  cancelled_ = true;
  HttpCli->Abort();
}

void ZUpdate::DoProgress(std::int32_t received) {
  if (OnProgress) OnProgress(*this, FileSize, received);
}

void ZUpdate::DoLog(const std::string& msg) {
  if (OnLog) OnLog(*this, msg);
}

void ZUpdate::ConfirmDownload(const std::string& new_ver, bool& do_dl) {
  if (OnConfirmDL) OnConfirmDL(*this, new_ver, do_dl);
}

std::string ZUpdate::ExeDir() { return FolderOf(platform_.ExePath()); }

std::string ZUpdate::WorkDir() {
  const std::string exe = platform_.ExePath();
  // Example: "C:\App\Quorvel.exe" gives "C:\App\Quorvel.update\". A name without a dot, or whose
  // last dot is its first character, is used whole.
  std::string name = exe.substr(FolderOf(exe).size());
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return ExeDir() + name + ".update\\";
}

void ZUpdate::CleanWorkDir() {
  const std::string work = WorkDir();
  for (const char* name : {"temp.zda", "temp.bin", "update.vbs", "previous.exe", "running.lock"}) {
    DeleteIfExists(work + name);
  }
  // The folder call gets the path without its trailing backslash; the folder stays when anything
  // besides these five files is left in it.
  platform_.RemoveFolder(work.substr(0, work.size() - 1));
}

void ZUpdate::DeleteIfExists(const std::string& path) { platform_.DeleteIfExists(path); }

std::string ZUpdate::GetFileVersionText(const std::string& path) {
  return platform_.FileVersionText(path);
}

void ZUpdate::ClearInfo() {
  VerStr.clear();
  UrlStr.clear();
  Hash.clear();
  Sha256Str.clear();
  SignedSize_ = 0;
  FileSize = 0;
  // With AutoVerSet, CurrentVer is read again from the running executable's version resource at
  // each clear.
  if (AutoVerSet) CurrentVer = GetFileVersionText(platform_.ExePath());
}

// FileSize is zeroed first, so every failure leaves it at zero.
int ZUpdate::GetRemoteFileSize(const std::string& url) {
  FileSize = 0;
  if (url.empty()) {
    DoLog("ヘッダチェック先のＵＲＬが指定されていません");
    return kUpdateNotConfigured;
  }
  try {
    if (!HttpCli->Head(url)) {
      // The client's own status and reason, which also name a failed connection.
      const std::string reason = HttpCli->ResponseReason();
      DoLog("エラー : " + std::to_string(HttpCli->ResponseStatus()) + " と " + reason);
      // Time-outs are told apart first; the refused reason is then compared as exact text.
      if (HttpCli->TimedOut()) return kUpdateTimedOut;
      return reason == kRefusedReason ? kUpdateNoConnection : kUpdateInfoFailed;
    }
  } catch (...) {
    DoLog("エラー : 原因不明");
    return kUpdateError;
  }
  std::int32_t length = 0;
  bool found = false;
  // Each matching line overwrites the one before, so the last Content-Length wins. No such line,
  // or a length of zero or below, is an error.
  for (const std::string& line : HttpCli->ResponseHeader()) {
    if (line.compare(0, kContentLength.size(), kContentLength) != 0) continue;
    length = ContentLengthValue(std::string_view(line).substr(kContentLength.size()));
    found = true;
  }
  if (found && length > 0) {
    FileSize = length;
    return kUpdateOk;
  }
  DoLog("ファイルサイズが取得できませんでした");
  return kUpdateError;
}

int ZUpdate::DownloadFile(const std::string& url, const std::string& file_name, bool with_progress,
                          std::int32_t expected_size) {
  if (url.empty()) {
    DoLog("ＵＲＬが指定されていません");
    return kUpdateError;
  }
  if (file_name.empty()) {
    DoLog("ファイル名が指定されていません");
    return kUpdateError;
  }
  // The HEAD runs even when an expected size is given, so an unreachable server or a missing
  // length stops the download early.
  const int head = GetRemoteFileSize(url);
  if (head != kUpdateOk) {
    DoLog("ヘッダ情報の取得失敗");
    return head;
  }
  if (cancelled_) return kUpdateError;
  if (expected_size > 0) {
    FileSize = expected_size;  // the signed length, not what the server claims
  } else if (FileSize > kMaxInfoSize) {
    DoLog("ファイルが大きすぎます");
    return kUpdateError;
  }
  DoLog("サーバから取得します");
  std::unique_ptr<ZUpdateFile> file = platform_.CreateNewFile(file_name);
  // A file that cannot be created is thrown as QuorvelError rather than returned as a status.
  if (!file) throw QuorvelError("ファイル " + file_name + " を作成できません。");
  // The GET may write FileSize bytes and no more: the signed length, or else the HEAD's length.
  BoundedFile bounded(*file, FileSize);

  std::function<void(std::int32_t)> on_data;
  if (with_progress) on_data = [this](std::int32_t received) { DoProgress(received); };
  bool got = false;
  try {
    got = HttpCli->Get(url, bounded, on_data);
  } catch (...) {
    file.reset();  // closed and removed before the caller hears of the failure
    DeleteIfExists(file_name);
    throw;
  }
  // The size is read before the reset closes the file.
  const std::int64_t size = file->Size();
  file.reset();
  int status = kUpdateOk;
  // Cancellation is checked first, then overflow, then the client's own failure, so each failed
  // download logs one reason; every failure removes the file.
  if (cancelled_) {
    DoLog("中止しました");
    status = kUpdateError;
  } else if (bounded.Overflowed()) {
    DoLog("受信したデータが大きすぎます");
    status = kUpdateError;
  } else if (!got) {
    DoLog("エラー : " + std::to_string(HttpCli->ResponseStatus()) + " " +
          HttpCli->ResponseReason());
    status = HttpCli->TimedOut() ? kUpdateTimedOut : kUpdateError;
  } else if (size != FileSize) {
    // A short body (the connection ended early, the disk filled up).
    status = kUpdateError;
  }
  if (status != kUpdateOk) {
    DeleteIfExists(file_name);
    return status;
  }
  DoLog("正常に取得できました。");
  return kUpdateOk;
}

int ZUpdate::FetchInfo() {
  ClearInfo();
  if (InfoURL.empty()) {
    DoLog("アップデート情報が設定されていません");
    return kUpdateNotConfigured;
  }
  DoLog("アップデート情報パス：" + InfoURL);
  const std::string work = WorkDir();
  // The folder is made without its trailing backslash; a failure here is reported as
  // kUpdateScriptFailed.
  if (!platform_.CreateFolder(work.substr(0, work.size() - 1))) {
    DoLog("作業フォルダを作成できません");
    return kUpdateScriptFailed;
  }
  const std::string info_file = work + "temp.zda";
  const int downloaded = DownloadFile(InfoURL, info_file, false);
  if (downloaded != kUpdateOk) {
    DoLog("アップデート情報を取得できませんでした");
    return downloaded;
  }
  std::string bytes;
  const bool read = platform_.ReadWholeFile(info_file, bytes);
  DeleteIfExists(info_file);
  // An unreadable file is read as empty text, which ReadInfo refuses with kUpdateInfoFailed
  // because Ver is missing.
  const int status = ReadInfo(read ? bytes : std::string());
  // A refused description leaves no values behind.
  if (status != kUpdateOk) ClearInfo();
  return status;
}

int ZUpdate::ReadInfo(const std::string& bytes) {
  const IniText info(bytes);
  SignedUpdateInfo values;
  values.ver = info.ReadString("UpDate", "Ver", "");
  values.url = info.ReadString("UpDate", "Url", "");
  values.hash = info.ReadString("UpDate", "Hash", "");
  values.sha256 = info.ReadString("UpDate", "Sha256", "");
  values.size = info.ReadString("UpDate", "Size", "");
  const std::string sig = info.ReadString("UpDate", "Sig", "");

  // The three older keys are checked first and give kUpdateInfoFailed; the signature keys decide
  // only when all three are present.
  const char* missing = values.ver.empty()    ? "VerStr 読み込み失敗"
                        : values.url.empty()  ? "UrlStr 読み込み失敗"
                        : values.hash.empty() ? "Hash 読み込み失敗"
                                              : nullptr;
  if (missing) {
    DoLog(missing);
    return kUpdateInfoFailed;
  }
  // Before anything of the description is used: only what the maker signed counts.
  const char* refused = sig.empty() ? "Sig 読み込み失敗（署名がありません）"
                        : values.sha256.empty() ? "Sha256 読み込み失敗"
                        : values.size.empty()   ? "Size 読み込み失敗"
                                                : nullptr;
  if (!refused) {
    const std::optional<std::string> der = TryBase64Decode(sig);
    if (!der) {
      refused = "署名の形式が正しくありません";
    } else if (!platform_.VerifyInfoSignature(SignedInfoBytes(values), *der)) {
      refused = "署名が一致しません（作者の署名ではないか、内容が変えられています）";
    } else if (!IsSha256Hex(values.sha256)) {
      refused = "Sha256 の形式が正しくありません";
    } else if (!ParseUpdateSize(values.size)) {
      refused = "Size の形式が正しくありません";
    }
  }
  if (refused) {
    DoLog(refused);
    DoLog("更新情報の署名を確認できません");
    return kUpdateUnsigned;
  }
  // The members change only once every check has passed.
  VerStr = values.ver;
  UrlStr = values.url;
  Hash = values.hash;
  Sha256Str = values.sha256;
  // ParseUpdateSize succeeded in the checks above, so the optional holds a value here.
  SignedSize_ = *ParseUpdateSize(values.size);
  return kUpdateOk;
}

int ZUpdate::CheckVersion() {
  // The flag is cleared here too, so CheckVersion called on its own starts uncancelled.
  cancelled_ = false;
  // Read when a run starts, not at the agent's making: the main window's agent is made at
  // every start of the program and most never run.
  ApplyUserTimeouts();
  const int fetched = FetchInfo();
  if (fetched != kUpdateOk) {
    DoLog("アップデート情報ファイルの取得に失敗");
    return fetched;
  }
  DoLog("現在のバージョン：" + CurrentVer);
  DoLog("新しいバージョン：" + VerStr);
  // Only a strictly newer version, compared as numbers: a replayed description of an older
  // release (signed, but old) installs nothing.
  if (!IsNewerVersion(VerStr, CurrentVer)) {
    // These lines name an unparsable version; the result is kUpdateUpToDate either way.
    if (!ParseVersion(VerStr)) DoLog("新しいバージョンの書式が正しくありません");
    if (!ParseVersion(CurrentVer)) DoLog("現在のバージョンがわかりません");
    DoLog("現在のバージョンが最新です！");
    return kUpdateUpToDate;
  }
  DoLog("バージョンアップされています！");
  return kUpdateNewVersion;
}

int ZUpdate::RunUpdate() {
  const int status = RunUpdateSteps();
  // A run that ends here leaves nothing behind; a successful one leaves the download and the
  // script to the swap, and the new program's first start removes them.
  if (status != kUpdateOk) CleanWorkDir();
  return status;
}

int ZUpdate::RunUpdateSteps() {
  cancelled_ = false;
  const int checked = CheckVersion();
  if (checked != kUpdateNewVersion) {
    DoLog("更新しなくていいのでしません");
    return checked;
  }
  // Checked after each step that can wait on the network or the user, since Cancel may arrive from
  // the window in the meantime.
  if (cancelled_) return kUpdateError;
  bool do_dl = true;
  ConfirmDownload(VerStr, do_dl);
  if (cancelled_) return kUpdateError;
  if (!do_dl) {
    DoLog("最新バージョンがリリースされています！");
    // A declined download returns kUpdateNewVersion, which RunUpdate treats as a failure and so
    // cleans the work folder.
    return kUpdateNewVersion;
  }
  DoLog("最新バージョンを取得します！");
  const std::string new_file = WorkDir() + "temp.bin";
  // SignedSize_ is both the byte limit for the GET and the length the file must reach.
  const int downloaded = DownloadFile(UrlStr, new_file, true, SignedSize_);
  if (downloaded != kUpdateOk) {
    DoLog("最新版プログラムの取得に失敗");
    // The server's refusals keep their codes; every broken download is bad data.
    return downloaded == kUpdateError ? kUpdateBadData : downloaded;
  }
  if (cancelled_) {
    DeleteIfExists(new_file);
    return kUpdateError;
  }
  // Both the MD5 and the SHA-256 must equal the signed values, compared as exact text, so letter
  // case matters.
  if (platform_.FileMd5Hex(new_file) != Hash || platform_.FileSha256Hex(new_file) != Sha256Str) {
    DeleteIfExists(new_file);
    DoLog("最新版プログラムの取得に失敗(データが破損しています)");
    return kUpdateBadData;
  }
  if (!WriteSwapScript(new_file, platform_.ExePath())) {
    DeleteIfExists(new_file);
    DoLog("アップデートファイルの作成に失敗");
    return kUpdateScriptFailed;
  }
  // Reached only after the script has started; the mark it waits on stays held until the program
  // ends.
  platform_.Terminate();
  return kUpdateOk;
}

bool ZUpdate::WriteSwapScript(const std::string& new_file, const std::string& target_exe) {
  // The script, backup and mark all go into WorkDir, and the default wait of 30 seconds is kept.
  const std::string script = WorkDir() + "update.vbs";
  SwapScriptParams params;
  params.new_file = new_file;
  params.target_exe = target_exe;
  params.backup_file = WorkDir() + "previous.exe";
  params.running_mark = WorkDir() + "running.lock";
  params.new_version = VerStr;
  params.old_version = CurrentVer;
  if (!platform_.WriteNewFile(script, SwapScriptText(params))) return false;
  // The mark is made after the script is written and before it starts, so the script finds it
  // present and waits for the program's end.
  if (!platform_.HoldUntilExit(params.running_mark)) {
    DeleteIfExists(script);
    return false;
  }
  if (!platform_.ShellOpen(script, FolderOf(target_exe))) {
    DoLog("アップデートスクリプトを起動できませんでした");
    // Releasing the hold removes the mark, so no stale mark is left for a later run.
    platform_.ReleaseHold();
    DeleteIfExists(script);
    return false;
  }
  return true;
}
