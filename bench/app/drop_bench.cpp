// What the real window adds to a large drop: a drop of the listing benchmark's tree
// (1,000 folders of 100 files) onto Quorvel's window with ViewStopFlg on, timed from handing
// it WM_DROPFILES until the window answers again, against the listing engine alone writing
// the same lines into memory in this process. Also the pane's memory after the drop against
// the bytes of its text. Prints the best of a few rounds of each and their ratio.
//
//   drop_bench.exe [work folder] [folders]     (folders of 100 files; default 1,000)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "driver.h"
#include "listing/listing_platform_win.h"
#include "listing/listing_run.h"
#include "listing_bench_tree.h"
#include "settings/pro_setting_store.h"

namespace {

constexpr const char* kTemplate = "$FileFullPath\\t$FileTime\\t$FileVer\\t$FileBrunch";
constexpr int kRounds = 3;

// The lines as the pane holds them: one text, each line ending in CR LF.
class TextSink : public ListingSink {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { text.clear(); }
  void AppendLine(std::string_view line) override { text.append(line).append("\r\n"); }
  void CopyAllToClipboard() override {}
  std::string text;
};

class OnePathDrop : public DropSource {
 public:
  explicit OnePathDrop(std::string path) : path_(std::move(path)) {}
  std::uint32_t Count() override { return 1; }
  std::string Path(std::uint32_t) override { return path_; }
  void Finish() override {}

 private:
  std::string path_;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// The working set: Wine does not keep the private-bytes counter.
SIZE_T MemoryBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(process, &counters, sizeof(counters));
  return counters.WorkingSetSize;
}

ZProSetting BenchSetting(const std::string& exe) {
  ZProSetting setting;
  InitProSetting(setting, exe);
  setting.Format = kTemplate;
  setting.FolderSearch = true;
  setting.ViewStopFlg = true;
  setting.AutoClear = true;  // every round starts from an empty pane
  return setting;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path("drop-bench-tree");
  ListingBenchTreeShape shape = kManyFoldersTree;
  if (argc > 2) shape.folders = std::atoi(argv[2]);
  std::printf("drop_bench: building the tree (%d folders of %d files) in %s\n", shape.folders,
              shape.files_per_folder, work.string().c_str());
  const long files = MakeListingBenchTree(work, shape);
  const std::string root = std::filesystem::absolute(work).string();

  const std::string sandbox = e2e::MakeSandbox("drop_bench");
  const ZProSetting setting = BenchSetting(sandbox + "\\Quorvel.exe");
  if (SaveProSetting(setting) != IniSaveResult::kSaved) {
    std::fprintf(stderr, "drop_bench: could not write the INI\n");
    return 1;
  }
  e2e::Process quorvel;
  if (!quorvel.Start(sandbox + "\\Quorvel.exe")) return 1;
  HWND main = quorvel.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  if (!main) return 1;
  const SIZE_T memory_before = MemoryBytes(quorvel.Handle());

  double best_engine = 1e9, best_window = 1e9;
  std::size_t engine_bytes = 0, pane_bytes = 0;
  WinListingPlatform platform;
  for (int round = 0; round < kRounds; ++round) {
    TextSink sink;
    OnePathDrop drop(root);
    const LARGE_INTEGER engine_start = Now();
    ListingEngine(platform).WMDropFiles(drop, sink, setting);
    best_engine = std::min(best_engine, Seconds(engine_start, Now()));
    engine_bytes = sink.text.size();

    const LARGE_INTEGER window_start = Now();
    if (!quorvel.DropFiles(main, {root}, 600000)) {
      std::fprintf(stderr, "drop_bench: the window did not answer\n");
      return 1;
    }
    best_window = std::min(best_window, Seconds(window_start, Now()));
  }
  // Asked for now: clearing the pane (AutoClear) may have replaced the control.
  const std::string pane_text = quorvel.RichEditText(GetDlgItem(main, 1));
  pane_bytes = pane_text.size();
  const SIZE_T memory_after = MemoryBytes(quorvel.Handle());
  PostMessageA(main, WM_CLOSE, 0, 0);
  quorvel.WaitForExit(30000);

  std::printf("drop_bench: %ld files, %zu bytes of lines (engine) / %zu bytes (pane)%s\n", files,
              engine_bytes, pane_bytes, engine_bytes == pane_bytes ? "" : "  MISMATCH");
  std::printf("drop_bench: engine alone into memory  %.3f s (best of %d)\n", best_engine, kRounds);
  std::printf("drop_bench: drop onto the window      %.3f s (best of %d)\n", best_window, kRounds);
  std::printf("drop_bench: window / engine ratio     %.2f (goal <= 1.3)\n",
              best_window / best_engine);
  const double growth = static_cast<double>(memory_after) - static_cast<double>(memory_before);
  std::printf("drop_bench: pane memory: the working set grew by %.1f MiB for %.1f MiB of text "
              "(%.2f bytes per text byte)\n",
              growth / (1 << 20), pane_bytes / double(1 << 20), growth / pane_bytes);
  return engine_bytes == pane_bytes ? 0 : 1;
}
