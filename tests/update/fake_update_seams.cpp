/*
 * Implements the in-memory HTTP client and machine declared in the header. FakeHttp answers each
 * URL from a shared map of FakeResource entries, and FakeUpdatePlatform keeps every file as a
 * string in its files map. FakeHttp::Get pours a resource's body into a ZUpdateFile; for downloads
 * this is a FakeFile that writes straight into a files entry and is counted in open_files while it
 * lives. Hashes and signatures are built from MD5 strings, so VerifyInfoSignature accepts only
 * what FakeMakerSignature makes of exactly the same bytes. Requests and side effects are appended
 * to lists that tests read afterwards.
 */
#include "fake_update_seams.h"

#include <stdexcept>

#include "base/base64.h"
#include "settings/md5.h"
#include "update/update_signature.h"

namespace {

// A file handle over one entry of FakeUpdatePlatform::files; its constructor and destructor keep
// open_files equal to the number of live handles, which the tests expect to be zero after every
// run.
class FakeFile : public ZUpdateFile {
 public:
  FakeFile(FakeUpdatePlatform& platform, std::string& content)
      : platform_(platform), content_(content) {
    ++platform_.open_files;
  }
  ~FakeFile() override { --platform_.open_files; }
  bool Write(const char* data, std::size_t size) override {
    // With disk_space left at npos every write fits. Otherwise room is what remains below the
    // limit: with disk_space 3000 and 3000 bytes already written, room is 0.
    const std::size_t room =
        platform_.disk_space == std::string::npos ? size : platform_.disk_space - content_.size();
    // Only the bytes that fit are kept, and false reports the short write, so a full disk leaves a
    // partial file for the caller to handle.
    content_.append(data, std::min(size, room));
    return room >= size;
  }
  std::int64_t Size() const override { return static_cast<std::int64_t>(content_.size()); }
  bool Truncate() override {
    content_.clear();
    return true;
  }

 private:
  FakeUpdatePlatform& platform_;
  std::string& content_;
};

}  // namespace

std::string FakeSha256Hex(const std::string& bytes) {
  // Two 32-digit MD5 hex strings joined give 64 digits. The second is taken over the bytes with a
  // prefix, so the result never simply repeats the plain MD5 used for the Hash key.
  return Md5ToHex(Md5OfString(bytes)) + Md5ToHex(Md5OfString("sha" + bytes));
}

std::string FakeMakerSignature(const std::string& signed_bytes) {
  // The prefix marks the signer; FakeOtherSignature differs only in its prefix, so its output
  // never equals this one for the same bytes.
  return "maker:" + Md5ToHex(Md5OfString(signed_bytes));
}

std::string FakeOtherSignature(const std::string& signed_bytes) {
  return "other:" + Md5ToHex(Md5OfString(signed_bytes));
}

std::string FakeSignedInfo(const std::string& ver, const std::string& url, const std::string& hash,
                           const std::string& program) {
  // Sha256 and Size always describe program itself, while ver, url and hash are taken as given.
  const SignedUpdateInfo v{ver, url, hash, FakeSha256Hex(program), std::to_string(program.size())};
  // The key order and CR LF line ends follow the published description; the Sig value is the
  // Base64 of the maker signature over SignedInfoBytes of the same five values.
  return "[UpDate]\r\nVer=" + v.ver + "\r\nUrl=" + v.url + "\r\nHash=" + v.hash +
         "\r\nSha256=" + v.sha256 + "\r\nSize=" + v.size +
         "\r\nSig=" + Base64Encode(FakeMakerSignature(SignedInfoBytes(v))) + "\r\n";
}

bool FakeUpdatePlatform::VerifyInfoSignature(std::string_view signed_bytes,
                                             std::string_view der_signature) {
  // The decoded signature must equal the maker's signature of exactly these bytes; any edited
  // value changes the MD5 and fails.
  return der_signature == FakeMakerSignature(std::string(signed_bytes));
}

std::string FakeUpdatePlatform::FileSha256Hex(const std::string& path) {
  const auto found = files.find(path);
  // A missing file gives an empty string, which can never match a 64-digit Sha256 value.
  return found == files.end() ? std::string() : FakeSha256Hex(found->second);
}

const FakeResource* FakeHttp::Find(const std::string& url) {
  const auto found = server_.find(url);
  return found == server_.end() ? nullptr : &found->second;
}

bool FakeHttp::Head(const std::string& url) {
  // The request is recorded before any outcome, so even thrown and failed requests appear in
  // requests_.
  requests_.push_back("HEAD " + url);
  // Header and time-out flag are cleared first so nothing from an earlier request survives a
  // failure.
  header_.clear();
  timed_out_ = false;
  const FakeResource* resource = Find(url);
  if (!resource) {
    status_ = 404;
    reason_ = "Not Found";
    return false;
  }
  if (resource->head_throws) throw std::runtime_error("socket layer failure");
  if (resource->head_times_out) {
    status_ = 404;
    reason_ = "Connection timed out (idle time-out)";
    timed_out_ = true;
    return false;
  }
  status_ = resource->status;
  reason_ = resource->reason;
  // An HTTP error leaves header_ empty, so no Content-Length can be read from it.
  if (resource->head_http_error) return false;
  header_ = resource->head_header;
  if (header_.empty()) {
    // The default header's length always matches the body: kNewProgram's 5019 bytes give
    // "Content-Length: 5019".
    header_ = {"HTTP/1.0 200 OK", "Content-Type: application/octet-stream",
               "Content-Length: " + std::to_string(resource->body.size())};
  }
  return true;
}

bool FakeHttp::Get(const std::string& url, ZUpdateFile& doc,
                   const std::function<void(std::int32_t)>& on_data) {
  requests_.push_back("GET " + url);
  timed_out_ = false;
  const FakeResource* resource = Find(url);
  if (!resource) {
    status_ = 404;
    reason_ = "Not Found";
    return false;
  }
  if (resource->get_throws) throw std::runtime_error("stream write failure");
  if (resource->get_http_error) {
    status_ = resource->get_status;
    reason_ = resource->get_reason;
    return false;
  }
  status_ = 200;
  reason_ = "OK";
  // The page goes into the document first and must be cut back by Truncate, so a download that
  // keeps it would not equal the program.
  if (!resource->redirect_page.empty()) {
    doc.Write(resource->redirect_page.data(), resource->redirect_page.size());
    if (!doc.Truncate()) throw std::runtime_error("cannot cut back");
  }
  // deliver cuts the body; npos keeps all of it.
  const std::string body = resource->body.substr(0, resource->deliver);
  std::size_t received = 0;
  // A snapshot of the abort count; a change during a piece's callbacks means the agent called
  // Abort.
  const unsigned aborts_before = static_cast<unsigned>(aborts_);
  while (received < body.size()) {
    // A 5019-byte body with piece 1000 arrives as 1000, 1000, 1000, 1000, 1000, 19, and on_data
    // sees the running totals 1000 … 5000, 5019.
    const std::size_t piece = std::min(resource->piece, body.size() - received);
    if (!doc.Write(body.data() + received, piece)) {
      // The client ends the request when its document refuses bytes.
      status_ = 404;
      reason_ = "The document could not be written";
      return false;
    }
    received += piece;
    if (on_data) on_data(static_cast<std::int32_t>(received));
    if (after_piece_) after_piece_();
    // Checked after on_data and after_piece_, so an abort raised while a piece is handled ends the
    // request before the next piece.
    if (static_cast<unsigned>(aborts_) != aborts_before) {
      status_ = 404;
      reason_ = "Connection aborted on request";
      return false;
    }
  }
  // The time-out comes only after every delivered byte, as an idle server would behave after
  // sending part of a body.
  if (resource->get_times_out) {
    status_ = 404;
    reason_ = "Connection timed out (idle time-out)";
    timed_out_ = true;
    return false;
  }
  return true;
}

void FakeUpdatePlatform::DeleteIfExists(const std::string& path) {
  // Held files survive, and deleted lists only files that actually existed.
  if (held.count(path)) return;
  if (files.erase(path)) deleted.push_back(path);
}

bool FakeUpdatePlatform::HoldUntilExit(const std::string& path) {
  // The held file exists and is empty; it stays until ReleaseHold, which removes it without
  // recording it in deleted.
  files[path].clear();
  held.insert(path);
  return true;
}

void FakeUpdatePlatform::ReleaseHold() {
  for (const std::string& path : held) files.erase(path);
  held.clear();
}

std::unique_ptr<ZUpdateFile> FakeUpdatePlatform::CreateNewFile(const std::string& path) {
  // The entry is created or emptied, and the FakeFile writes into it directly, so files shows the
  // download as it grows; std::map keeps this reference valid while other keys are inserted.
  std::string& content = files[path];
  content.clear();
  return std::make_unique<FakeFile>(*this, content);
}

bool FakeUpdatePlatform::ReadWholeFile(const std::string& path, std::string& bytes) {
  const auto found = files.find(path);
  if (found == files.end()) return false;
  bytes = found->second;
  return true;
}

std::string FakeUpdatePlatform::FileMd5Hex(const std::string& path) {
  const auto found = files.find(path);
  // A missing file gives the digest of no bytes rather than an error.
  return Md5ToHex(Md5OfString(found == files.end() ? std::string() : found->second));
}

bool FakeUpdatePlatform::WriteNewFile(const std::string& path, std::string_view bytes) {
  // script_write_fails makes every WriteNewFile fail and leave nothing behind.
  if (script_write_fails) return false;
  files[path] = std::string(bytes);
  return true;
}

bool FakeUpdatePlatform::ShellOpen(const std::string& file, const std::string& folder) {
  // The call is recorded even when shell_fails makes it report failure.
  shell_opened.push_back(file + "|" + folder);
  return !shell_fails;
}

bool FakeUpdatePlatform::CreateFolder(const std::string& path) {
  if (folder_fails) return false;
  folders.insert(path);
  return true;
}

void FakeUpdatePlatform::RemoveFolder(const std::string& path) {
  for (const auto& [file, bytes] : files) {
    // Any file path beginning with the folder and a backslash keeps the folder, held files
    // included, since they live in files too.
    if (file.rfind(path + "\\", 0) == 0) return;  // not empty
  }
  folders.erase(path);
}

std::string FakeUpdatePlatform::FileVersionText(const std::string& path) {
  const auto found = versions.find(path);
  // An empty string when the test set no version for the path.
  return found == versions.end() ? std::string() : found->second;
}
