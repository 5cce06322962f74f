// The agent's HTTP seam over the program's own THttpCli, used synchronously: each call returns
// when the request has ended, the window messages of the thread being dispatched meanwhile.
#include <memory>

#include "net/http/http_cli_win.h"
#include "update/update_agent_win.h"

namespace {

// The download file as the client's document stream. The client appends to it and cuts it back
// to empty when an answer before the final one (a relocation's page) wrote to it; what the
// file refused ends the request.
class UpdateFileStream : public TStream {
 public:
  explicit UpdateFileStream(ZUpdateFile& file) : file_(file) {}
  std::int64_t Position() const override { return file_.Size(); }
  void SetPosition(std::int64_t) override {}
  std::int64_t Size() const override { return file_.Size(); }
  bool SetSize(std::int64_t size) override {
    if (size == file_.Size()) return true;
    return size == 0 && file_.Truncate();
  }
  std::int32_t Read(void*, std::int32_t) override { return 0; }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int64_t before = file_.Size();
    file_.Write(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return static_cast<std::int32_t>(file_.Size() - before);
  }

 private:
  ZUpdateFile& file_;
};

class WinUpdateHttp : public ZUpdateHttp {
 public:
  void Configure(const Settings& settings) override {
    HttpCli.Agent = settings.agent;
    HttpCli.AcceptLanguage = settings.accept_language;
    HttpCli.NoCache = settings.no_cache;
  }

  void SetTimeouts(std::int32_t connect_ms, std::int32_t idle_ms) override {
    HttpCli.SetConnectTimeout(connect_ms);
    HttpCli.SetIdleTimeout(idle_ms);
  }

  bool TimedOut() const override {
    return HttpCli.ResponseReason() == kHttpConnectTimeoutReason ||
           HttpCli.ResponseReason() == kHttpIdleTimeoutReason;
  }

  void Abort() override {
    if (HttpCli.State() != hsReady) HttpCli.Abort();
  }

  bool Head(const std::string& url) override {
    HttpCli.URL = url;
    try {
      HttpCli.Head();
    } catch (const EHttpException&) {
      return false;  // status and reason tell what went wrong
    }
    return true;
  }

  bool Get(const std::string& url, ZUpdateFile& doc,
           const std::function<void(std::int32_t)>& on_data) override {
    UpdateFileStream stream(doc);
    HttpCli.URL = url;
    HttpCli.DocStream = &stream;
    if (on_data) {
      HttpCli.OnDocData = [this, &on_data](TObject*, const void*, std::int32_t) {
        on_data(static_cast<std::int32_t>(HttpCli.ReceivedBytes()));
      };
    }
    // The stream lives on this frame only: the client lets go of it however the request ends.
    struct Detach {
      THttpCli& client;
      ~Detach() {
        client.DocStream = nullptr;
        client.OnDocData = nullptr;
      }
    } detach{HttpCli};
    try {
      HttpCli.Get();
    } catch (const EHttpException&) {
      return false;
    }
    return true;
  }

  int ResponseStatus() const override { return HttpCli.ResponseStatus(); }
  std::string ResponseReason() const override { return HttpCli.ResponseReason(); }
  std::vector<std::string> ResponseHeader() const override { return HttpCli.ResponseHeader(); }

 private:
  THttpCli HttpCli;
};

}  // namespace

std::unique_ptr<ZUpdateHttp> CreateWinUpdateHttp() { return std::make_unique<WinUpdateHttp>(); }

std::unique_ptr<ZUpdate> CreateZUpdate() {
  return std::make_unique<ZUpdate>(TheWinUpdatePlatform(), CreateWinUpdateHttp());
}
