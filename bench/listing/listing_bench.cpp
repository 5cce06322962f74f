// How much the full listing costs over a bare walk of the same tree, with the real Windows
// file functions. Prints, per tree, the best of several rounds of each and their ratio.
//
//   listing_bench.exe [work folder] [--uncached]
//
// The work folder (default: "listing-bench-trees" beside the program) keeps the trees between
// runs. --uncached also times reading "CVS\Entries" afresh for every file on the first tree.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "listing/listing_platform_win.h"
#include "listing/listing_run.h"
#include "listing_bench_tree.h"

namespace {

constexpr const char* kTemplate = "$FileFullPath\\t$FileTime\\t$FileVer\\t$FileBrunch";
constexpr int kRounds = 5;

class MemorySink : public ListingSink {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { lines.clear(); }
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  void CopyAllToClipboard() override {}
  std::vector<std::string> lines;
};

class PathDrop : public DropSource {
 public:
  explicit PathDrop(std::string path) : path_(std::move(path)) {}
  std::uint32_t Count() override { return 1; }
  std::string Path(std::uint32_t) override { return path_; }
  void Finish() override {}

 private:
  std::string path_;
};

struct WalkCount {
  long files = 0;
  long entries_bytes = 0;
};

// The least a listing has to do: enumerate, look up each file's time, read each folder's
// Entries once.
void BareWalk(ListingPlatform& platform, const std::string& folder, WalkCount& count) {
  const std::string prefix = folder + "\\";
  if (platform.IsExistingFile(prefix + "CVS\\Entries"))
    count.entries_bytes +=
        static_cast<long>(platform.ReadWholeFile(prefix + "CVS\\Entries").size());
  std::unique_ptr<FolderEnumeration> listing = platform.EnumerateFolder(prefix + "*.*");
  if (!listing) return;
  FolderEntry entry;
  while (listing->Next(entry)) {
    if (!entry.is_directory) {
      if (platform.LastWriteDosDateTime(prefix + entry.name)) ++count.files;
    } else if (entry.name != "." && entry.name != ".." && entry.name != "CVS") {
      BareWalk(platform, prefix + entry.name, count);
    }
  }
}

// QueryPerformanceCounter rather than <chrono>: the latter does not build with the Shift-JIS
// execution character set.
double Seconds(const std::function<void()>& work) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  work();
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

ZProSetting BenchSetting() {
  ZProSetting setting;
  InitProSetting(setting, "C:\\Quorvel.exe");
  setting.Format = kTemplate;
  setting.FolderSearch = true;
  setting.ViewStopFlg = true;
  return setting;
}

bool MeasureTree(const std::string& label, const std::filesystem::path& root,
                 const ListingBenchTreeShape& shape, bool uncached) {
  std::printf("%s: building or checking %s ...\n", label.c_str(), root.string().c_str());
  std::fflush(stdout);
  const long expected_files = MakeListingBenchTree(root, shape);
  const std::string root_text = root.string();

  WinListingPlatform platform;
  ListingEngine engine(platform);
  const ZProSetting setting = BenchSetting();
  std::vector<double> walk_times, list_times;
  WalkCount walk;
  std::size_t lines = 0;
  // Round 0 warms the system's caches and is not counted.
  for (int round = 0; round <= kRounds; ++round) {
    walk = WalkCount{};
    const double walk_time = Seconds([&] { BareWalk(platform, root_text, walk); });
    MemorySink sink;
    const double list_time = Seconds([&] {
      PathDrop drop(root_text);
      engine.WMDropFiles(drop, sink, setting);
    });
    lines = sink.lines.size();
    if (round > 0) {
      walk_times.push_back(walk_time);
      list_times.push_back(list_time);
    }
  }
  if (walk.files != expected_files || static_cast<long>(lines) != expected_files) {
    std::printf("  MISMATCH: tree has %ld files, walk saw %ld, listing gave %zu lines\n",
                expected_files, walk.files, lines);
    return false;
  }
  const double walk_best = *std::min_element(walk_times.begin(), walk_times.end());
  const double list_best = *std::min_element(list_times.begin(), list_times.end());
  std::printf("  %ld files, Entries %ld bytes; best of %d rounds\n", walk.files, walk.entries_bytes,
              kRounds);
  std::printf("  (a) bare walk          %8.3f s\n", walk_best);
  std::printf("  (b) full listing       %8.3f s\n", list_best);
  std::printf("  ratio (b)/(a)          %8.2f   (goal <= 1.5)\n", list_best / walk_best);

  if (uncached) {
    // Per-file reading of Entries, as a listing without the per-run cache would do it.
    MemorySink paths_sink;
    ZProSetting path_setting = setting;
    path_setting.Format = "$FileExFullPath";
    PathDrop drop(root_text);
    engine.WMDropFiles(drop, paths_sink, path_setting);
    std::size_t made = 0;
    // Best of as many rounds as (a), after a round that warms the caches, as (a) had.
    double uncached_best = 0;
    for (int round = 0; round <= kRounds; ++round) {
      const double uncached_time = Seconds([&] {
        for (const std::string& path : paths_sink.lines)
          made += engine.MakeFileLine(path, setting).size();
      });
      if (round == 1 || (round > 1 && uncached_time < uncached_best)) {
        uncached_best = uncached_time;
      }
    }
    std::printf("  (c) per-file Entries   %8.3f s   ratio (c)/(a) %.2f   (best of %d rounds)\n",
                uncached_best, uncached_best / walk_best, kRounds);
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path work;
  bool uncached = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--uncached") == 0) {
      uncached = true;
    } else {
      work = argv[i];
    }
  }
  if (work.empty()) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    work = std::filesystem::path(exe).parent_path() / "listing-bench-trees";
  }
  try {
    bool ok =
        MeasureTree("1,000 folders x 100 files", work / "many-folders", kManyFoldersTree, uncached);
    ok =
        MeasureTree("1 folder x 20,000 files", work / "one-big-folder", kOneBigFolderTree, false) &&
        ok;
    return ok ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("error: %s\n", error.what());
    return 1;
  }
}
