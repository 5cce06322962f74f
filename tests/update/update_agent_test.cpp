// The update agent's whole sequence over a scripted server and an in-memory machine: status
// codes, log lines, which files are left, what is downloaded and what is started.
#include "update/update_agent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "fake_update_seams.h"
#include "settings/md5.h"
#include "update/swap_script.h"
#include "update/update_signature.h"

namespace {

// The program's folder, with its trailing backslash, where the user's files of the same names must
// stay untouched.
constexpr const char* kExeDir = "C:\\Program Files\\Quorvel\\";
// The agent's work folder, with a trailing backslash for building file paths in it.
constexpr const char* kWorkDir = "C:\\Program Files\\Quorvel\\Quorvel.update\\";
constexpr const char* kWorkFolder = "C:\\Program Files\\Quorvel\\Quorvel.update";
constexpr const char* kInfoUrl = "http://update.example/software/zarnik/v2.0.0/update.zud";
constexpr const char* kNewUrl = "http://update.example/software/zarnik/Quorvel-2.0.1.0.exe";
// The explicit length keeps the embedded NUL and the bytes after it; 19 bytes plus 5000 'q' make
// 5019, the Size and Content-Length the tests expect.
const std::string kNewProgram =
    std::string("MZ new program \0\x01\x02", 19) + std::string(5000, 'q');

// The description as the maker publishes it; a key with an empty value is left out.
std::string InfoText(const SignedUpdateInfo& v, const std::string& sig) {
  // Built key by key in the published order, with CR LF after each line.
  std::string text = "[UpDate]\r\n";
  const std::pair<const char*, const std::string*> keys[] = {
      {"Ver", &v.ver},       {"Url", &v.url},   {"Hash", &v.hash},
      {"Sha256", &v.sha256}, {"Size", &v.size}, {"Sig", &sig}};
  for (const auto& [key, value] : keys) {
    // An empty value drops its key entirely, which is how the Missing cases produce a description
    // without Ver, Url, Hash, Sha256, Size or Sig.
    if (!value->empty()) text += std::string(key) + "=" + *value + "\r\n";
  }
  return text;
}

SignedUpdateInfo Values(const std::string& ver, const std::string& url, const std::string& hash) {
  // Sha256 and Size always describe kNewProgram, whatever hash is passed, so a case can change
  // Hash alone.
  return {ver, url, hash, FakeSha256Hex(kNewProgram), std::to_string(kNewProgram.size())};
}

std::string MakerSig(const SignedUpdateInfo& v) {
  // The same signing path as FakeSignedInfo: the maker signature over SignedInfoBytes, then
  // Base64.
  return Base64Encode(FakeMakerSignature(SignedInfoBytes(v)));
}

// Signed by the maker.
std::string Info(const std::string& ver, const std::string& url, const std::string& hash) {
  // Signature and text are made from the same values, so this description always verifies.
  const SignedUpdateInfo v = Values(ver, url, hash);
  return InfoText(v, MakerSig(v));
}

// The MD5 of the real program, in the form the Hash key carries.
std::string NewHash() { return Md5ToHex(Md5OfString(kNewProgram)); }

class ZUpdateTest : public ::testing::Test {
 public:
  // Each test starts from the same machine, server and agent that Reset builds.
  ZUpdateTest() { Reset(); }

  // A fresh machine, server and agent.
  void Reset() {
    // The agent is destroyed before the machine it was made with is replaced.
    agent_.reset();
    platform_ = FakeUpdatePlatform();
    server_.clear();
    log_.clear();
    confirmed_.clear();
    answer_yes_ = true;
    // http_ keeps a raw pointer to the client before ownership moves into the agent, so tests can
    // read requests and drive aborts.
    auto http = std::make_unique<FakeHttp>(server_);
    http_ = http.get();
    agent_ = std::make_unique<ZUpdate>(platform_, std::move(http));
    agent_->InfoURL = kInfoUrl;
    agent_->CurrentVer = "2.0.0.134";
    agent_->OnLog = [this](ZUpdate& sender, const std::string& line) {
      // Every log line must come from this agent, not from an agent left over from an earlier
      // Reset.
      EXPECT_EQ(&sender, agent_.get());
      log_.push_back(line);
    };
    agent_->OnConfirmDL = [this](ZUpdate&, const std::string& new_ver, bool& do_dl) {
      // The agent must offer the download as the default answer; the callback records the offered
      // version and then applies the test's answer.
      EXPECT_TRUE(do_dl);
      confirmed_.push_back(new_ver);
      do_dl = answer_yes_;
    };
    server_[kNewUrl].body = kNewProgram;
    ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
  }

  void ServeInfo(const std::string& text) { server_[kInfoUrl].body = text; }
  FakeResource& InfoResource() { return server_[kInfoUrl]; }
  FakeResource& ProgramResource() { return server_[kNewUrl]; }
  void SetCurrent(const std::string& ver) { agent_->CurrentVer = ver; }
  void AnswerNo() { answer_yes_ = false; }
  void FailScript() { platform_.script_write_fails = true; }
  void FailShell() { platform_.shell_fails = true; }

  int GetCount(const std::string& url) const {
    // Only GET requests count, so the HEAD that precedes each download does not add to the number.
    return static_cast<int>(
        std::count(http_->requests_.begin(), http_->requests_.end(), "GET " + url));
  }
  bool HasFile(const std::string& name) const {
    // Only the work folder is looked at; files beside the program are checked separately.
    return platform_.files.count(std::string(kWorkDir) + name) != 0;
  }

 protected:
  std::map<std::string, FakeResource> server_;
  FakeUpdatePlatform platform_;
  FakeHttp* http_ = nullptr;
  std::unique_ptr<ZUpdate> agent_;
  std::vector<std::string> log_;
  std::vector<std::string> confirmed_;
  bool answer_yes_ = true;
};

// Leftovers are cleared when the agent is made, only inside its own work folder, before any
// request.
TEST(ZUpdateConstruction, RemovesLeftoversOfItsOwnFolderOnlyAndSetsTheRequestHeaders) {
  FakeUpdatePlatform platform;
  // The user's files of the same names beside the program, and the update's own leftovers
  // (a swap's backup among them).
  for (const char* name : {"temp.zda", "temp.bin", "update.vbs", "Quorvel.ini"}) {
    // The same names beside the program belong to the user and must survive.
    platform.files[std::string(kExeDir) + name] = "user";
  }
  // The mark stays only when the machine stopped before the program ended.
  for (const char* name : {"temp.zda", "temp.bin", "update.vbs", "previous.exe", "running.lock"}) {
    platform.files[std::string(kWorkDir) + name] = "x";
  }
  // The folder is listed so that its removal after cleanup can be observed.
  platform.folders.insert(kWorkFolder);
  std::map<std::string, FakeResource> server;
  auto http = std::make_unique<FakeHttp>(server);
  FakeHttp& client = *http;
  ZUpdate agent(platform, std::move(http));

  // Each leftover is deleted once, in this order, and only from the work folder.
  EXPECT_EQ(platform.deleted,
            (std::vector<std::string>{
                std::string(kWorkDir) + "temp.zda", std::string(kWorkDir) + "temp.bin",
                std::string(kWorkDir) + "update.vbs", std::string(kWorkDir) + "previous.exe",
                std::string(kWorkDir) + "running.lock"}));
  // Three user copies and the INI file remain, all still holding "user".
  EXPECT_EQ(platform.files.size(), 4u);  // every file beside the program stays
  for (const auto& [path, bytes] : platform.files) EXPECT_EQ(bytes, "user") << path;
  // With its files gone the work folder is empty, so RemoveFolder takes it away.
  EXPECT_TRUE(platform.folders.empty());
  EXPECT_EQ(client.settings_.agent, "Mozilla/4.0 (compatible; ZUpdate)");
  EXPECT_EQ(client.settings_.accept_language, "ja");
  EXPECT_TRUE(client.settings_.no_cache);
  EXPECT_EQ(agent.InfoURL, "");
  EXPECT_FALSE(agent.AutoVerSet);
  // Construction itself sends nothing to the server.
  EXPECT_TRUE(client.requests_.empty());
}

TEST_F(ZUpdateTest, SuccessfulRunDownloadsChecksWritesAndStartsTheScriptThenEnds) {
  std::vector<std::pair<int, int>> progress;
  agent_->OnProgress = [&](ZUpdate&, std::int32_t size, std::int32_t received) {
    progress.emplace_back(size, received);
  };

  // The whole run ends with kUpdateOk after starting the script.
  EXPECT_EQ(agent_->RunUpdate(), kUpdateOk);

  // Both downloads log the same pair of lines; the version lines come only after the description
  // is read.
  EXPECT_EQ(log_,
            (std::vector<std::string>{
                std::string("アップデート情報パス：") + kInfoUrl, "サーバから取得します",
                "正常に取得できました。", "現在のバージョン：2.0.0.134",
                "新しいバージョン：2.0.1.0", "バージョンアップされています！",
                "最新バージョンを取得します！", "サーバから取得します", "正常に取得できました。"}));
  EXPECT_EQ(confirmed_, std::vector<std::string>{"2.0.1.0"});
  // Each file is fetched with HEAD for its length and then GET.
  EXPECT_EQ(http_->requests_, (std::vector<std::string>{
                                  std::string("HEAD ") + kInfoUrl, std::string("GET ") + kInfoUrl,
                                  std::string("HEAD ") + kNewUrl, std::string("GET ") + kNewUrl}));
  // The downloaded description is removed once read; only the program stays in temp.bin.
  EXPECT_FALSE(HasFile("temp.zda"));
  EXPECT_EQ(platform_.files[std::string(kWorkDir) + "temp.bin"], kNewProgram);
  const std::string script = std::string(kWorkDir) + "update.vbs";
  SwapScriptParams params;
  params.new_file = std::string(kWorkDir) + "temp.bin";
  params.target_exe = platform_.exe_path;
  params.backup_file = std::string(kWorkDir) + "previous.exe";
  params.running_mark = std::string(kWorkDir) + "running.lock";
  params.new_version = "2.0.1.0";
  params.old_version = "2.0.0.134";
  // The script must be byte for byte what SwapScriptText makes of these paths and versions; fields
  // not set here keep SwapScriptParams' defaults, which the agent's script must share.
  EXPECT_EQ(platform_.files[script], SwapScriptText(params));
  // Only the running mark is held, so the script can wait on it until the program ends.
  EXPECT_EQ(platform_.held, std::set<std::string>{params.running_mark});
  // The script is started with the program's folder as its folder, not the work folder.
  EXPECT_EQ(platform_.shell_opened, std::vector<std::string>{script + "|" + std::string(kExeDir)});
  // After starting the script the agent ends the program exactly once.
  EXPECT_EQ(platform_.terminate_calls, 1);
  // Every file the run opened has been closed.
  EXPECT_EQ(platform_.open_files, 0);

  // Progress only for the program, never for the info file; every piece reported with the
  // HEAD request's length, ending at the whole size.
  const int size = static_cast<int>(kNewProgram.size());
  // 5019 bytes in pieces of 1000 give six reports: 1000, 2000, 3000, 4000, 5000 and 5019, each
  // paired with the total size.
  ASSERT_EQ(progress.size(), 6u);
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].first, size);
    EXPECT_EQ(progress[i].second, std::min<int>(size, 1000 * static_cast<int>(i + 1)));
  }
}

// One row per way the run can end early: the status, every log line, and whether the program
// was fetched.
struct EarlyEnd {
  // The test's name suffix, used by the parameterised suite.
  const char* name;
  // Changes the fixture's server or agent before the run.
  std::function<void(ZUpdateTest&)> arrange;
  int status;
  // The log after the first line, which always names the info path.
  std::vector<std::string> log_after_info_path;
  bool program_fetched;
};

// Cases are addressed by index so one table can drive INSTANTIATE_TEST_SUITE_P.
class ZUpdateEarlyEnd : public ZUpdateTest, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<EarlyEnd>& Cases();
};

// The lines logged after a HEAD on the description fails, following the line that names the error.
const std::vector<std::string> kInfoFailed = {
    "ヘッダ情報の取得失敗", "アップデート情報を取得できませんでした",
    "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"};

// Joins two log lists, first then rest, taking the first by value so the caller's list is
// untouched.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The line logged when the signature does not belong to the maker or the signed values were
// changed.
constexpr const char* kMismatch =
    "署名が一致しません（作者の署名ではないか、内容が変えられています）";

// The info file arrived but is refused: the line saying why, then the refusal.
std::vector<std::string> Refused(const std::string& why) {
  return {"サーバから取得します",
          "正常に取得できました。",
          why,
          "更新情報の署名を確認できません",
          "アップデート情報ファイルの取得に失敗",
          "更新しなくていいのでしません"};
}

// The lines logged before the version comparison when the description arrives and verifies.
const std::vector<std::string> kInfoRead = {"サーバから取得します", "正常に取得できました。",
                                            "現在のバージョン：2.0.0.134"};

const std::vector<EarlyEnd>& ZUpdateEarlyEnd::Cases() {
  // A function-local static, so the table exists when INSTANTIATE_TEST_SUITE_P sizes the range and
  // names the cases.
  static const std::vector<EarlyEnd> cases = {
      {"RefusedConnection",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         // A refused connection gets its own status, kUpdateNoConnection, while other 404s below
         // give kUpdateInfoFailed.
         r.head_http_error = true;
         r.status = 404;
         r.reason = "Connection refused (Error #10061)";
       },
       kUpdateNoConnection,
       Then({"エラー : 404 と Connection refused (Error #10061)"}, kInfoFailed), false},
      {"NotFound",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         r.head_http_error = true;
         r.status = 404;
         r.reason = "Not Found";
       },
       kUpdateInfoFailed, Then({"エラー : 404 と Not Found"}, kInfoFailed), false},
      {"OtherConnectionFailure",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         r.head_http_error = true;
         r.status = 404;
         // A socket time-out reported only in the reason text is not the client's idle time-out,
         // so the status is kUpdateInfoFailed rather than kUpdateTimedOut.
         r.reason = "Connection timed out (Error #10060)";
       },
       kUpdateInfoFailed,
       Then({"エラー : 404 と Connection timed out (Error #10060)"}, kInfoFailed), false},
      {"HeadThrowsSomethingElse", [](ZUpdateTest& t) { t.InfoResource().head_throws = true; },
       kUpdateError, Then({"エラー : 原因不明"}, kInfoFailed), false},
      {"HeadWithoutContentLength",
       [](ZUpdateTest& t) {
         // Without a Content-Length line no size is known, and the GET is never sent.
         t.InfoResource().head_header = {"HTTP/1.0 200 OK", "Content-Type: text/plain"};
       },
       kUpdateError, Then({"ファイルサイズが取得できませんでした"}, kInfoFailed), false},
      {"LowerCaseContentLengthIsNotRecognised",
       [](ZUpdateTest& t) {
         // The header name is matched with its capitals exactly.
         t.InfoResource().head_header = {"HTTP/1.0 200 OK", "content-length: 60"};
       },
       kUpdateError, Then({"ファイルサイズが取得できませんでした"}, kInfoFailed), false},
      {"ZeroContentLength",
       [](ZUpdateTest& t) {
         // A length of zero counts the same as no length.
         t.InfoResource().head_header = {"HTTP/1.0 200 OK", "Content-Length: 0"};
       },
       kUpdateError, Then({"ファイルサイズが取得できませんでした"}, kInfoFailed), false},
      {"NonNumericLengthCountsAsOneSoTheSizesDiffer",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         r.body = Info("2.0.1.0", kNewUrl, NewHash());
         // "sixty" reads as 1, as the ContentLengthValue table shows, so the expected size is 1
         // byte and the real description is reported as too large.
         r.head_header = {"HTTP/1.0 200 OK", "Content-Length: sixty"};
       },
       kUpdateError,
       {"サーバから取得します", "受信したデータが大きすぎます",
        "アップデート情報を取得できませんでした", "アップデート情報ファイルの取得に失敗",
        "更新しなくていいのでしません"},
       false},
      {"InfoCutShort",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         r.body = Info("2.0.1.0", kNewUrl, NewHash());
         // Only 10 bytes arrive while HEAD promised the whole description, so the read fails
         // without the success line.
         r.deliver = 10;
       },
       kUpdateError,
       {"サーバから取得します", "アップデート情報を取得できませんでした",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"GetAnsweredWithServerError",
       [](ZUpdateTest& t) {
         auto& r = t.InfoResource();
         r.body = Info("2.0.1.0", kNewUrl, NewHash());
         // The GET's own status and reason appear in the log, joined without the "と" used for HEAD
         // errors.
         r.get_http_error = true;
       },
       kUpdateError,
       {"サーバから取得します", "エラー : 500 Internal Server Error",
        "アップデート情報を取得できませんでした", "アップデート情報ファイルの取得に失敗",
        "更新しなくていいのでしません"},
       false},
      {"InfoServerSilent", [](ZUpdateTest& t) { t.InfoResource().head_times_out = true; },
       kUpdateTimedOut, Then({"エラー : 404 と Connection timed out (idle time-out)"}, kInfoFailed),
       false},
      {"InfoServerSilentDuringTheBody",
       [](ZUpdateTest& t) {
         t.InfoResource().deliver = 10;
         // The time-out after 10 delivered bytes is reported from the GET, with kUpdateTimedOut.
         t.InfoResource().get_times_out = true;
       },
       kUpdateTimedOut,
       {"サーバから取得します", "エラー : 404 Connection timed out (idle time-out)",
        "アップデート情報を取得できませんでした", "アップデート情報ファイルの取得に失敗",
        "更新しなくていいのでしません"},
       false},
      {"InfoFileTooBigToBeOne",
       [](ZUpdateTest& t) {
         // One byte over 64 KiB is refused from the HEAD's length alone, before any GET.
         t.InfoResource().head_header = {"HTTP/1.0 200 OK", "Content-Length: 65537"};
       },
       kUpdateError,
       {"ファイルが大きすぎます", "アップデート情報を取得できませんでした",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"SameVersion", [](ZUpdateTest& t) { t.ServeInfo(Info("2.0.0.134", kNewUrl, NewHash())); },
       kUpdateUpToDate,
       Then(kInfoRead, {"新しいバージョン：2.0.0.134", "現在のバージョンが最新です！",
                        "更新しなくていいのでしません"}),
       false},
      {"OlderSignedReleaseIsNotNew",
       [](ZUpdateTest& t) { t.ServeInfo(Info("2.0.0.99", kNewUrl, NewHash())); }, kUpdateUpToDate,
       Then(kInfoRead, {"新しいバージョン：2.0.0.99", "現在のバージョンが最新です！",
                        "更新しなくていいのでしません"}),
       false},
      {"NumbersAreComparedAsNumbers",
       [](ZUpdateTest& t) {
         t.SetCurrent("2.0.0.134");
         // 1340 is greater than 134 as a number, so the release counts as new; answering no ends
         // the run before the download with kUpdateNewVersion.
         t.ServeInfo(Info("2.0.0.1340", kNewUrl, NewHash()));
         t.AnswerNo();
       },
       kUpdateNewVersion,
       Then(kInfoRead, {"新しいバージョン：2.0.0.1340", "バージョンアップされています！",
                        "最新バージョンがリリースされています！"}),
       false},
      {"VersionThatIsNotFourNumbers",
       [](ZUpdateTest& t) { t.ServeInfo(Info("2.0.1", kNewUrl, NewHash())); }, kUpdateUpToDate,
       Then(kInfoRead, {"新しいバージョン：2.0.1", "新しいバージョンの書式が正しくありません",
                        "現在のバージョンが最新です！", "更新しなくていいのでしません"}),
       false},
      {"CurrentVersionUnknown",
       [](ZUpdateTest& t) {
         // A current version that is not four numbers cannot be compared, so nothing counts as
         // newer.
         t.SetCurrent("2.0.0.134a");
         t.ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
       },
       kUpdateUpToDate,
       {"サーバから取得します", "正常に取得できました。", "現在のバージョン：2.0.0.134a",
        "新しいバージョン：2.0.1.0", "現在のバージョンがわかりません",
        "現在のバージョンが最新です！", "更新しなくていいのでしません"},
       false},
      {"UserSaysNo",
       [](ZUpdateTest& t) {
         auto& self = t;
         // The user declines the download: no program request and kUpdateNewVersion.
         self.ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
         self.AnswerNo();
       },
       kUpdateNewVersion,
       Then(kInfoRead, {"新しいバージョン：2.0.1.0", "バージョンアップされています！",
                        "最新バージョンがリリースされています！"}),
       false},
      {"MissingVer",
       [](ZUpdateTest& t) { t.ServeInfo(Info("", kNewUrl, NewHash())); },
       kUpdateInfoFailed,
       {"サーバから取得します", "正常に取得できました。", "VerStr 読み込み失敗",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"MissingUrl",
       [](ZUpdateTest& t) { t.ServeInfo(Info("2.0.1.0", "", NewHash())); },
       kUpdateInfoFailed,
       {"サーバから取得します", "正常に取得できました。", "UrlStr 読み込み失敗",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"MissingHash",
       [](ZUpdateTest& t) { t.ServeInfo(Info("2.0.1.0", kNewUrl, "")); },
       kUpdateInfoFailed,
       {"サーバから取得します", "正常に取得できました。", "Hash 読み込み失敗",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"WrongSection",
       [](ZUpdateTest& t) { t.ServeInfo("[Update2]\r\nVer=2.0.1.0\r\n"); },
       kUpdateInfoFailed,
       {"サーバから取得します", "正常に取得できました。", "VerStr 読み込み失敗",
        "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"},
       false},
      {"Unsigned",
       [](ZUpdateTest& t) { t.ServeInfo(InfoText(Values("2.0.1.0", kNewUrl, NewHash()), "")); },
       kUpdateUnsigned, Refused("Sig 読み込み失敗（署名がありません）"), false},
      {"SignedByAnotherKey",
       [](ZUpdateTest& t) {
         const SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         // A well-formed signature by another signer is refused as a mismatch.
         t.ServeInfo(InfoText(v, Base64Encode(FakeOtherSignature(SignedInfoBytes(v)))));
       },
       kUpdateUnsigned, Refused(kMismatch), false},
      {"UrlEditedAfterSigning",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         const std::string sig = MakerSig(v);
         // The URL is changed after signing, so the signed bytes differ from those the signature
         // covered.
         v.url = "http://elsewhere.example/x.exe";
         t.ServeInfo(InfoText(v, sig));
       },
       kUpdateUnsigned, Refused(kMismatch), false},
      {"SizeEditedAfterSigning",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         const std::string sig = MakerSig(v);
         // An edited Size breaks the signature just as an edited URL does.
         v.size = "999999";
         t.ServeInfo(InfoText(v, sig));
       },
       kUpdateUnsigned, Refused(kMismatch), false},
      {"Sha256Missing",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         // The signature covers the empty Sha256, so the refusal comes from the missing key, not
         // from a mismatch.
         v.sha256.clear();
         t.ServeInfo(InfoText(v, MakerSig(v)));
       },
       kUpdateUnsigned, Refused("Sha256 読み込み失敗"), false},
      {"SizeMissing",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         // As with Sha256, the signature is made over the empty value and the missing key is what
         // fails.
         v.size.clear();
         t.ServeInfo(InfoText(v, MakerSig(v)));
       },
       kUpdateUnsigned, Refused("Size 読み込み失敗"), false},
      {"SigNotBase64",
       [](ZUpdateTest& t) {
         // A Sig value that cannot be decoded as Base64 gets its own refusal line.
         t.ServeInfo(InfoText(Values("2.0.1.0", kNewUrl, NewHash()), "not base64!"));
       },
       kUpdateUnsigned, Refused("署名の形式が正しくありません"), false},
      {"SignedButSha256NotLowerCaseHex",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         // The signature is made over the upper-case value, so only the format check can refuse
         // it.
         for (char& c : v.sha256)
           c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         t.ServeInfo(InfoText(v, MakerSig(v)));
       },
       kUpdateUnsigned, Refused("Sha256 の形式が正しくありません"), false},
      {"SignedButSizeNotANumber",
       [](ZUpdateTest& t) {
         SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
         // Signed, but not a plain number, so the format check refuses it.
         v.size = "5019 bytes";
         t.ServeInfo(InfoText(v, MakerSig(v)));
       },
       kUpdateUnsigned, Refused("Size の形式が正しくありません"), false},
  };
  return cases;
}

}  // namespace

// Cases that download the program and then fail; kept apart since they also look at temp.bin.
struct ProgramFailure {
  // The test's name, shown by SCOPED_TRACE.
  const char* name;
  std::function<void(ZUpdateTest&)> arrange;
  int status;
  // Shown here only: these cases fail after the description was read and the download announced.
  std::vector<std::string> log_tail;  // after "最新バージョンを取得します！"
  // Whether temp.bin may remain in the work folder after the failure.
  bool temp_bin_left;
};

namespace {

// The log from the description's download up to the start of the program's download, shared by
// every ProgramFailure case.
const std::vector<std::string> kUntilDownload = {
    "サーバから取得します",      "正常に取得できました。",         "現在のバージョン：2.0.0.134",
    "新しいバージョン：2.0.1.0", "バージョンアップされています！", "最新バージョンを取得します！"};

const ProgramFailure kProgramFailures[] = {
    {"UpperCaseHash",
     [](ZUpdateTest& t) {
       // The Hash value in upper case does not match the lower-case MD5, so the download is
       // refused as damaged.
       std::string hash = NewHash();
       for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       t.ServeInfo(Info("2.0.1.0", kNewUrl, hash));
     },
     kUpdateBadData,
     {"サーバから取得します", "正常に取得できました。",
      "最新版プログラムの取得に失敗(データが破損しています)"},
     false},
    {"DamagedProgram",
     [](ZUpdateTest& t) {
       t.ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
       // Byte 4000 is replaced, keeping the length at 5019, so only the hash checks can catch it.
       t.ProgramResource().body = kNewProgram.substr(0, 4000) + "X" + kNewProgram.substr(4001);
     },
     kUpdateBadData,
     {"サーバから取得します", "正常に取得できました。",
      "最新版プログラムの取得に失敗(データが破損しています)"},
     false},
    {"ProgramCutShort",
     [](ZUpdateTest& t) { t.ProgramResource().deliver = 2500; },
     kUpdateBadData,
     {"サーバから取得します", "最新版プログラムの取得に失敗"},
     false},
    {"ProgramLongerThanItsSignedSize",
     [](ZUpdateTest& t) {
       // The server's HEAD agrees with its endless body: the signed size bounds it.
       t.ProgramResource().body = kNewProgram + std::string(100000, 'z');
     },
     kUpdateBadData,
     {"サーバから取得します", "受信したデータが大きすぎます", "最新版プログラムの取得に失敗"},
     false},
    {"ProgramServerGoesSilent",
     [](ZUpdateTest& t) {
       t.ProgramResource().deliver = 3000;
       // The server falls silent after 3000 bytes, giving kUpdateTimedOut.
       t.ProgramResource().get_times_out = true;
     },
     kUpdateTimedOut,
     {"サーバから取得します", "エラー : 404 Connection timed out (idle time-out)",
      "最新版プログラムの取得に失敗"},
     false},
    {"ProgramMissingOnServer",
     [](ZUpdateTest& t) {
       t.ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
       // A HEAD failure for the program is logged like the description's, then ends the download.
       t.ProgramResource().head_http_error = true;
       t.ProgramResource().status = 404;
       t.ProgramResource().reason = "Not Found";
     },
     kUpdateInfoFailed,
     {"エラー : 404 と Not Found", "ヘッダ情報の取得失敗", "最新版プログラムの取得に失敗"},
     false},
    {"AnotherProgramOfTheSameSizeWithItsOwnMd5",
     [](ZUpdateTest& t) {
       // Even a Hash that matches what the server sends does not pass the signed Sha256.
       std::string other = kNewProgram;
       // Index 100 lies in the 'q' run, so the program keeps its 5019 bytes but changes content.
       other[100] = 'X';
       t.ProgramResource().body = other;
       // Hash now matches what the server sends, while the signed Sha256 still describes
       // kNewProgram.
       const SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, Md5ToHex(Md5OfString(other)));
       t.ServeInfo(InfoText(v, MakerSig(v)));
     },
     kUpdateBadData,
     {"サーバから取得します", "正常に取得できました。",
      "最新版プログラムの取得に失敗(データが破損しています)"},
     false},
    {"ScriptHostDoesNotStart",
     [](ZUpdateTest& t) { t.FailShell(); },
     kUpdateScriptFailed,
     {"サーバから取得します", "正常に取得できました。",
      "アップデートスクリプトを起動できませんでした", "アップデートファイルの作成に失敗"},
     false},
    {"ScriptCannotBeWritten",
     [](ZUpdateTest& t) {
       t.ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
       // The program arrives whole, but the script cannot be written.
       t.FailScript();
     },
     kUpdateScriptFailed,
     {"サーバから取得します", "正常に取得できました。", "アップデートファイルの作成に失敗"},
     false},
};

}  // namespace

TEST_P(ZUpdateEarlyEnd, StatusLogAndNothingStarted) {
  // The parameter is an index into the case table.
  const EarlyEnd& c = Cases()[static_cast<std::size_t>(GetParam())];
  // Failures report the case's name.
  SCOPED_TRACE(c.name);
  c.arrange(*this);

  EXPECT_EQ(agent_->RunUpdate(), c.status);

  // Every case logs the info path first.
  EXPECT_EQ(log_, Then({std::string("アップデート情報パス：") + kInfoUrl}, c.log_after_info_path));
  // None of these cases may fetch the program.
  EXPECT_EQ(GetCount(kNewUrl), c.program_fetched ? 1 : 0);
  EXPECT_FALSE(HasFile("temp.zda"));
  EXPECT_FALSE(HasFile("temp.bin"));
  EXPECT_FALSE(HasFile("update.vbs"));
  // The work folder made for the run is removed again.
  EXPECT_TRUE(platform_.folders.empty());
  EXPECT_TRUE(platform_.shell_opened.empty());
  EXPECT_EQ(platform_.terminate_calls, 0);
  EXPECT_EQ(platform_.open_files, 0);
}

// One test per row of Cases, named after its name field.
INSTANTIATE_TEST_SUITE_P(AllCases, ZUpdateEarlyEnd,
                         ::testing::Range(0, static_cast<int>(ZUpdateEarlyEnd::Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(
                               ZUpdateEarlyEnd::Cases()[static_cast<std::size_t>(info.param)].name);
                         });

TEST_F(ZUpdateTest, ProgramFailures) {
  // One fixture runs every case in turn, so Reset gives each case a fresh machine, server and
  // agent.
  for (const ProgramFailure& c : kProgramFailures) {
    SCOPED_TRACE(c.name);
    Reset();
    c.arrange(*this);

    EXPECT_EQ(agent_->RunUpdate(), c.status);

    EXPECT_EQ(log_, Then(Then({std::string("アップデート情報パス：") + kInfoUrl}, kUntilDownload),
                         c.log_tail));
    EXPECT_EQ(HasFile("temp.bin"), c.temp_bin_left);
    EXPECT_FALSE(HasFile("update.vbs"));
    EXPECT_FALSE(HasFile("running.lock"));
    EXPECT_TRUE(platform_.folders.empty());
    // A failed ShellOpen is still recorded, so the shell list is checked only for cases that never
    // reach it.
    if (c.status != kUpdateScriptFailed) EXPECT_TRUE(platform_.shell_opened.empty());
    EXPECT_EQ(platform_.terminate_calls, 0);
    EXPECT_EQ(platform_.open_files, 0);
  }
}

TEST_F(ZUpdateTest, MissingKeyLeavesNoInfoBehind) {
  // The description lacks its Hash key.
  ServeInfo(Info("2.0.1.0", kNewUrl, ""));
  EXPECT_EQ(agent_->FetchInfo(), kUpdateInfoFailed);
  // A failed read leaves no value of the description behind, not even those that were present.
  EXPECT_EQ(agent_->Ver(), "");
  EXPECT_EQ(agent_->Url(), "");
  EXPECT_EQ(agent_->HashText(), "");
  EXPECT_EQ(agent_->RemoteFileSize(), 0);
}

TEST_F(ZUpdateTest, FetchInfoReadsTheValuesTheWayTheProfileFunctionsDo) {
  // Blanks around names and values, quotes, other sections and comments, LF line ends.
  const SignedUpdateInfo v = Values("2.0.1.0", kNewUrl, NewHash());
  // Comments, other sections, blanks around names and values, quotes, mixed-case keys and LF line
  // ends are all accepted.
  ServeInfo("; release notes\n[Other]\nVer=9\n[ update ]\n ver = \"2.0.1.0\" \nURL=" +
            std::string(kNewUrl) + "\nHash=" + NewHash() + "\nsha256= " + v.sha256 +
            "\nSize=" + v.size + "\nSIG=" + MakerSig(v) + "\n");
  EXPECT_EQ(agent_->FetchInfo(), kUpdateOk);
  EXPECT_EQ(agent_->Ver(), "2.0.1.0");
  EXPECT_EQ(agent_->Url(), kNewUrl);
  EXPECT_EQ(agent_->HashText(), NewHash());
  EXPECT_EQ(agent_->Sha256Text(), v.sha256);
  EXPECT_EQ(agent_->SignedSize(), static_cast<std::int32_t>(kNewProgram.size()));
  // The downloaded description is removed after reading.
  EXPECT_FALSE(HasFile("temp.zda"));
}

TEST_F(ZUpdateTest, AWorkFolderThatCannotBeMadeEndsTheRunBeforeAnyRequest) {
  platform_.folder_fails = true;
  // The work folder is made before any request, and its failure ends the run with
  // kUpdateScriptFailed.
  EXPECT_EQ(agent_->RunUpdate(), kUpdateScriptFailed);
  EXPECT_TRUE(http_->requests_.empty());
  EXPECT_EQ(log_,
            (std::vector<std::string>{
                std::string("アップデート情報パス：") + kInfoUrl, "作業フォルダを作成できません",
                "アップデート情報ファイルの取得に失敗", "更新しなくていいのでしません"}));
}

TEST_F(ZUpdateTest, EmptyInfoUrl) {
  agent_->InfoURL = "";
  // Without an InfoURL, CheckVersion stops with kUpdateNotConfigured and two log lines, sending
  // nothing.
  EXPECT_EQ(agent_->CheckVersion(), kUpdateNotConfigured);
  EXPECT_EQ(log_, (std::vector<std::string>{"アップデート情報が設定されていません",
                                            "アップデート情報ファイルの取得に失敗"}));
  EXPECT_TRUE(http_->requests_.empty());
}

TEST_F(ZUpdateTest, CheckVersionNeverDownloadsTheProgram) {
  ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
  // CheckVersion reports the newer version but never asks the user and never fetches the program.
  EXPECT_EQ(agent_->CheckVersion(), kUpdateNewVersion);
  EXPECT_EQ(GetCount(kNewUrl), 0);
  EXPECT_TRUE(confirmed_.empty());
}

TEST_F(ZUpdateTest, AutoVerSetTakesTheVersionOfTheExecutableBeforeEveryInfoDownload) {
  agent_->AutoVerSet = true;
  // With AutoVerSet, CurrentVer is replaced with the executable's FileVersion text before the
  // description is fetched.
  platform_.versions[platform_.exe_path] = "2.0.0.134";
  ServeInfo(Info("2.0.0.134", kNewUrl, NewHash()));
  EXPECT_EQ(agent_->CheckVersion(), kUpdateUpToDate);
  EXPECT_EQ(agent_->CurrentVer, "2.0.0.134");

  // An executable without a Japanese FileVersion: nothing can be known to be newer.
  platform_.versions.clear();
  ServeInfo(Info("2.0.1.0", kNewUrl, NewHash()));
  EXPECT_EQ(agent_->CheckVersion(), kUpdateUpToDate);
  EXPECT_EQ(agent_->CurrentVer, "");
}

TEST_F(ZUpdateTest, DownloadFileArgumentChecks) {
  // Each empty argument is refused with its own log line before any request.
  EXPECT_EQ(agent_->DownloadFile("", "C:\\x.bin"), kUpdateError);
  EXPECT_EQ(agent_->DownloadFile(kNewUrl, ""), kUpdateError);
  EXPECT_EQ(agent_->GetRemoteFileSize(""), kUpdateNotConfigured);
  EXPECT_EQ(log_, (std::vector<std::string>{"ＵＲＬが指定されていません",
                                            "ファイル名が指定されていません",
                                            "ヘッダチェック先のＵＲＬが指定されていません"}));
  EXPECT_TRUE(http_->requests_.empty());
}

TEST_F(ZUpdateTest, TheLastContentLengthLineWins) {
  // Of two Content-Length lines, the later one, 5019, is the one used.
  server_[kNewUrl].head_header = {"HTTP/1.0 200 OK", "Content-Length: 7", "X: y",
                                  "Content-Length: 5019"};
  EXPECT_EQ(agent_->GetRemoteFileSize(kNewUrl), kUpdateOk);
  EXPECT_EQ(agent_->RemoteFileSize(), 5019);
  server_[kNewUrl].head_header = {"HTTP/1.0 200 OK", "Content-Length: 7", "Content-Length: -3"};
  // A negative last length is an error and leaves RemoteFileSize at 0, not at the earlier 7.
  EXPECT_EQ(agent_->GetRemoteFileSize(kNewUrl), kUpdateError);
  EXPECT_EQ(agent_->RemoteFileSize(), 0);
}

TEST_F(ZUpdateTest, AnExceptionDuringTheGetClosesTheFileAndGoesOn) {
  server_[kNewUrl].get_throws = true;
  // An exception from the client is not caught by DownloadFile.
  EXPECT_THROW(agent_->DownloadFile(kNewUrl, std::string(kWorkDir) + "temp.bin", true),
               std::runtime_error);
  // The file is still closed when the exception leaves the agent.
  EXPECT_EQ(platform_.open_files, 0);
}

TEST_F(ZUpdateTest, AFullDiskFailsTheDownloadAndLeavesNoFile) {
  // Three pieces of 1000 fill the disk; the fourth write fails and the partial file is removed.
  platform_.disk_space = 3000;
  EXPECT_EQ(agent_->DownloadFile(kNewUrl, std::string(kWorkDir) + "temp.bin", true), kUpdateError);
  EXPECT_FALSE(HasFile("temp.bin"));
}

// A relocation's page reaches the file first; the client cuts it back and the program that
// follows is whole.
TEST_F(ZUpdateTest, ARelocationsPageDoesNotStayInTheDownload) {
  // The page is written and cut back before the program's bytes.
  ProgramResource().redirect_page = "<html>302 Found</html>";
  EXPECT_EQ(agent_->RunUpdate(), kUpdateOk);
  EXPECT_EQ(platform_.files[std::string(kWorkDir) + "temp.bin"], kNewProgram);
}

// The window closes during the program's download: the request is aborted and nothing of the
// run happens afterwards.
TEST_F(ZUpdateTest, CancelDuringTheDownloadEndsTheRunWithNothingLeft) {
  // Cancel is called on the second piece of the program's download, the first GET of kNewUrl.
  int pieces = 0;
  http_->after_piece_ = [&] {
    // The GetCount check keeps the description's download, a single piece, from triggering the
    // cancel.
    if (++pieces == 2 && GetCount(kNewUrl) == 1) agent_->Cancel();
  };
  EXPECT_NE(agent_->RunUpdate(), kUpdateOk);
  EXPECT_TRUE(agent_->Cancelled());
  // The cancel reached the client as exactly one Abort.
  EXPECT_EQ(http_->aborts_, 1);
  // The run ends with the program-download failure line.
  EXPECT_EQ(log_.back(), "最新版プログラムの取得に失敗");
  EXPECT_NE(std::find(log_.begin(), log_.end(), "中止しました"), log_.end());
  EXPECT_FALSE(HasFile("temp.bin"));
  EXPECT_FALSE(HasFile("update.vbs"));
  EXPECT_TRUE(platform_.shell_opened.empty());
  EXPECT_EQ(platform_.terminate_calls, 0);
  EXPECT_EQ(platform_.open_files, 0);
  // The next run starts afresh.
  http_->after_piece_ = nullptr;
  // Clearing the hook lets the next run succeed, so a cancel does not carry over into later runs.
  EXPECT_EQ(agent_->RunUpdate(), kUpdateOk);
}

TEST_F(ZUpdateTest, TimeoutsGoToTheClient) {
  // The limits are passed to the client unchanged, in milliseconds.
  agent_->SetTimeouts(1500, 2500);
  EXPECT_EQ(http_->connect_ms_, 1500);
  EXPECT_EQ(http_->idle_ms_, 2500);
}

// The user's limits from the INI file beside the program, read when a run starts; the client's
// own defaults when the file has none.
TEST(ZUpdateConstruction, TimeLimitsComeFromTheIniFileWhenARunStarts) {
  struct Case {
    // No INI file: the client keeps its own defaults, which the fake shows as -1.
    const char* ini;  // nullptr: no INI file
    std::int32_t connect_ms, idle_ms;
  };
  const Case cases[] = {
      {nullptr, -1, -1},
      {"[BASIC]\r\nTopMost=1\r\n", 30000, 60000},
      {"[UPDATE]\r\nConnectTimeout=5\r\nIdleTimeout=7\r\n", 5000, 7000},
      {"[update]\nidletimeout = 600\n", 30000, 600000},
      {"[UPDATE]\r\nConnectTimeout=0\r\nIdleTimeout=601\r\n", 30000, 60000},
      {"[UPDATE]\r\nConnectTimeout=5s\r\nIdleTimeout=-7\r\n", 30000, 60000},
      {"[UPDATE]\r\nConnectTimeout=\r\nIdleTimeout=99999999999\r\n", 30000, 60000},
      {"[OTHER]\r\nConnectTimeout=5\r\n", 30000, 60000},
  };
  for (const Case& c : cases) {
    FakeUpdatePlatform platform;
    if (c.ini) platform.files[std::string(kExeDir) + "Quorvel.ini"] = c.ini;
    std::map<std::string, FakeResource> server;
    auto http = std::make_unique<FakeHttp>(server);
    FakeHttp& client = *http;
    ZUpdate agent(platform, std::move(http));
    // Construction reads nothing, so the fake's -1 is still there.
    EXPECT_EQ(client.connect_ms_, -1) << "read at the agent's making";
    // The limits are read when a run starts, even one that then ends without a request.
    EXPECT_EQ(agent.CheckVersion(), kUpdateNotConfigured);  // no InfoURL: no request either
    EXPECT_EQ(client.connect_ms_, c.connect_ms) << (c.ini ? c.ini : "no file");
    EXPECT_EQ(client.idle_ms_, c.idle_ms) << (c.ini ? c.ini : "no file");
  }
}

TEST(ContentLengthValue, Table) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"5019", 5019},
      {"0", 0},
      {"-3", -3},
      {"  42", 42},
      {"+8", 8},
      {"42 ", 1},
      {"", 1},
      {"abc", 1},
      {"12abc", 1},
      {"0x10", 1},
      {"2147483647", 2147483647},
      {"2147483648", 1},
      {"99999999999", 1},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ContentLengthValue(text), value) << '"' << text << '"';
  }
}
