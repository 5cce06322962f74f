// What the real window adds to a large drop: a drop of the listing benchmark's tree
// (1,000 folders of 100 files) onto Quorvel's window with ViewStopFlg on, timed from handing
// it WM_DROPFILES until the window says the run has ended, against the listing engine alone
// writing the same lines into memory in this process; then the same drop with ViewStopFlg off (the
// setting's default) in a second run of the program. Also the pane's memory after the drop
// against the bytes of its text, and how long the pane takes, full, for the everyday
// commands: select all and copy, find a text in the last line, type one character at the
// end, scroll to the end, clear. Also what the window's watch of a long run (progress, message
// pumping, Esc) costs the engine, with and without it in this process. Prints the best of a
// few rounds of each drop and each figure beside its goal.
//
//   drop_bench.exe [work folder] [folders]     (folders of 100 files; default 1,000)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/actions_win.h"
#include "app/listing_run_watch_win.h"
#include "driver.h"
#include "listing/listing_platform_win.h"
#include "listing/listing_run.h"
#include "listing_bench_tree.h"
#include "settings/settings_store.h"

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

// Sends a message and waits for the window to handle it.
void SendTo(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, 600000, &result);
}

void Command(HWND main, CommandId id) { SendTo(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// The time `action` takes until the pane has painted what it changed.
template <typename Action>
double TimeWithPaint(HWND pane, Action action) {
  const LARGE_INTEGER start = Now();
  action();
  RedrawWindow(pane, nullptr, nullptr, RDW_UPDATENOW);
  return Seconds(start, Now());
}

void PrintOperation(const char* name, double seconds) {
  std::printf("drop_bench: %-38s %.4f s (goal < 0.1 s)%s\n", name, seconds,
              seconds < 0.1 ? "" : "  OVER");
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
  // What watching a run costs the engine, in this process: the same drop with the window's
  // watch (a clock read every few files, the queue pumped every few hundredths of a second,
  // the progress text made) and without, alternating, best of a few rounds each.
  double best_plain = 1e9, best_watched = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    TextSink plain_sink;
    OnePathDrop plain_drop(root);
    const LARGE_INTEGER plain_start = Now();
    ListingEngine(platform).WMDropFiles(plain_drop, plain_sink, setting);
    best_plain = std::min(best_plain, Seconds(plain_start, Now()));

    TextSink watched_sink;
    OnePathDrop watched_drop(root);
    std::string shown;
    const LARGE_INTEGER watched_start = Now();
    TListingRunWatch watch(nullptr, [&](const std::string& text) { shown = text; });
    watch.Finish(ListingEngine(platform).WMDropFiles(watched_drop, watched_sink, setting, &watch));
    best_watched = std::min(best_watched, Seconds(watched_start, Now()));
  }

  HWND pane = GetDlgItem(main, 1);
  // Measured before anything else reads the text: reading makes copies of it.
  const SIZE_T memory_after = MemoryBytes(quorvel.Handle());
  const std::string pane_text = quorvel.RichEditText(pane);
  pane_bytes = pane_text.size();

  // What any command pays here whatever it does: a message to the other process and a full
  // repaint of the pane, with nothing changed.
  const double repaint = TimeWithPaint(pane, [&] {
    SendTo(pane, WM_NULL);
    InvalidateRect(pane, nullptr, FALSE);
  });

  // The everyday commands on the full pane.
  const double select_copy = TimeWithPaint(pane, [&] {
    Command(main, kEditAllSelect);
    Command(main, kEditCopy);
  });
  const std::string copied = e2e::AwaitClipboardText(pane_text, 20000);
  // The last line's path is in no other line.
  const std::size_t last_start = pane_text.rfind("\r\n", pane_text.size() - 3) + 2;
  const std::string last_path =
      pane_text.substr(last_start, pane_text.find('\t', last_start) - last_start);
  Command(main, kEditFind);
  HWND find = quorvel.WaitForDialog(10000);
  double find_last = 1e9;
  long found_line = -1;
  if (find) {
    SetDlgItemTextA(find, 0x480 /* edt1 */, last_path.c_str());
    SendTo(pane, EM_SETSEL, 0, 0);
    find_last = TimeWithPaint(pane, [&] {
      SendTo(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
             reinterpret_cast<LPARAM>(GetDlgItem(find, IDOK)));
    });
    found_line = static_cast<long>(SendMessageA(pane, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    SendTo(find, WM_CLOSE);
  }
  const long lines = static_cast<long>(SendMessageA(pane, EM_GETLINECOUNT, 0, 0));
  Command(main, kEditEditMode);
  SendTo(pane, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
  const double type_at_end = TimeWithPaint(pane, [&] { SendTo(pane, WM_CHAR, 'x', 1); });
  const bool typed =
      SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(pane_bytes + 1);
  SendTo(pane, WM_VSCROLL, SB_TOP);
  RedrawWindow(pane, nullptr, nullptr, RDW_UPDATENOW);
  const double scroll_end = TimeWithPaint(pane, [&] { SendTo(pane, WM_VSCROLL, SB_BOTTOM); });
  const long last_visible = static_cast<long>(SendMessageA(pane, EM_GETFIRSTVISIBLELINE, 0, 0));
  const double clear = TimeWithPaint(pane, [&] { Command(main, kEditClear); });
  const bool cleared = SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) == 0;
  PostMessageA(main, WM_CLOSE, 0, 0);
  quorvel.WaitForExit(30000);

  // The same drop with repainting left on, the setting's default: the pane takes each line
  // while the window cannot paint until the run ends.
  ZProSetting painting = setting;
  painting.ViewStopFlg = false;
  double best_painting = -1;
  e2e::Process second;
  HWND second_main = nullptr;
  if (SaveProSetting(painting) == IniSaveResult::kSaved &&
      second.Start(sandbox + "\\Quorvel.exe")) {
    second_main = second.WaitForWindow("TZRKMainForm", "Quorvel", 15000);
  }
  for (int round = 0; second_main && round < kRounds; ++round) {
    const LARGE_INTEGER start = Now();
    if (!second.DropFiles(second_main, {root}, 600000)) break;
    const double seconds = Seconds(start, Now());
    best_painting = best_painting < 0 ? seconds : std::min(best_painting, seconds);
  }
  if (second_main) {
    PostMessageA(second_main, WM_CLOSE, 0, 0);
    second.WaitForExit(30000);
  }

  std::printf("drop_bench: %ld files, %zu bytes of lines (engine) / %zu bytes (pane)%s\n", files,
              engine_bytes, pane_bytes, engine_bytes == pane_bytes ? "" : "  MISMATCH");
  std::printf("drop_bench: engine alone into memory  %.3f s (best of %d)\n", best_engine, kRounds);
  std::printf("drop_bench: drop onto the window      %.3f s (best of %d)\n", best_window, kRounds);
  std::printf("drop_bench: window / engine ratio     %.2f (goal <= 1.3)\n",
              best_window / best_engine);
  std::printf("drop_bench: engine watched / alone       %.3f (%.3f s / %.3f s; goal <= 1.03)\n",
              best_watched / best_plain, best_watched, best_plain);
  if (best_painting >= 0) {
    std::printf("drop_bench: drop, repainting left on     %.3f s (best of %d; ViewStopFlg off)\n",
                best_painting, kRounds);
    std::printf("drop_bench: window / engine, painting on %.2f (goal <= 1.3)\n",
                best_painting / best_engine);
  } else {
    std::printf("drop_bench: the drop with repainting on did not run\n");
  }
  const double growth = static_cast<double>(memory_after) - static_cast<double>(memory_before);
  const double allowed = 3.0 * pane_bytes + 16.0 * (1 << 20);
  std::printf(
      "drop_bench: pane memory: the working set grew by %.1f MiB for %.1f MiB of text "
      "(%.2f bytes per text byte)\n",
      growth / (1 << 20), pane_bytes / double(1 << 20), growth / pane_bytes);
  std::printf("drop_bench: growth / (3 bytes per byte + 16 MiB) %.2f (goal <= 1)\n",
              growth / allowed);
  std::printf("drop_bench: %-38s %.4f s (the floor of the figures below)\n",
              "a message and a repaint, no change", repaint);
  PrintOperation("select all + copy", select_copy);
  PrintOperation("find of the last line's path", find_last);
  PrintOperation("typing one character at the end", type_at_end);
  PrintOperation("scrolling to the end", scroll_end);
  PrintOperation("clear", clear);
  // The commands must have done their work for the times to mean anything.
  const bool copy_ok = copied == pane_text;
  const bool find_ok = found_line == lines - 2;
  const bool scroll_ok = last_visible > lines - 100;
  if (!copy_ok) std::printf("drop_bench: the clipboard did not get the pane's text\n");
  if (!find_ok) std::printf("drop_bench: find selected line %ld, not %ld\n", found_line, lines - 2);
  if (!typed) std::printf("drop_bench: the typed character did not arrive\n");
  if (!scroll_ok) std::printf("drop_bench: the view did not reach the end\n");
  if (!cleared) std::printf("drop_bench: the pane was not cleared\n");
  const bool ok = engine_bytes == pane_bytes && copy_ok && find_ok && typed && scroll_ok &&
                  cleared && best_painting >= 0;
  return ok ? 0 : 1;
}
