#include "listing/listing_run.h"

#include <optional>
#include <vector>

#include "base/cp932_text.h"

namespace {

// True when the last character (not merely the last byte: "ソ" ends in 0x5C) is a backslash.
bool EndsWithBackslash(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = 0; pos < path.size(); pos += cp932::CharLength(path, pos)) last = pos;
  return last != std::string_view::npos && path.size() - last == 1 && path[last] == '\\';
}

// One drop's walk. Holds what must live exactly as long as the run: the settings it was
// started with, the locale's separators and the Entries cache.
class ListingRun {
 public:
  ListingRun(ListingPlatform& platform, ListingSink& sink, const ZProSetting& setting,
             ListingMonitor* monitor)
      : platform_(platform),
        sink_(sink),
        monitor_(monitor),
        setting_(setting),
        separators_(platform.LocaleSeparators()),
        entries_(platform) {}

  void ProcessPath(const std::string& path) {
    // An empty path would become the pattern "\*.*" and walk the current drive's root.
    if (path.empty()) return;
    if (platform_.IsExistingFile(path)) {
      AddFileLine(path, path);
    } else if (setting_.FolderSearch) {
      SearchFolder(path, false);
    }
  }

  ListingRunResult Result() const { return {files_, stopped_}; }

 private:
  // A folder on the way from the dropped folder down to the one being walked.
  struct PathFolder {
    std::string path;
    bool is_link = false;
    bool identified = false;
    std::optional<FolderIdentity> identity;
  };

  void SearchFolder(const std::string& folder, bool is_link) {
    if (EntersLoop(folder, is_link)) return;
    // A dropped drive root such as C:\ already ends in its separator; a second one would
    // show in every line.
    const std::string prefix = EndsWithBackslash(folder) ? folder : folder + "\\";
    std::unique_ptr<FolderEnumeration> listing = platform_.EnumerateFolder(prefix + "*.*");
    if (listing) {
      FolderEntry entry;
      while (!stopped_ && listing->Next(entry)) {
        if (!entry.is_directory) {
          AddFileLine(prefix + entry.name, folder);
        } else if (entry.name != "." && entry.name != ".." && entry.name != "CVS") {
          SearchFolder(prefix + entry.name, entry.is_link);
        }
      }
    }
    if (path_.back().is_link) --links_on_path_;
    path_.pop_back();
  }

  // Puts `folder` on the path, or returns true when it is already there under another name.
  // Without a link on the way, the path is a chain of real subfolders, which cannot come
  // back to one of its own: only below a link does a folder cost the look-up of its
  // identity (and those above it theirs, once).
  bool EntersLoop(const std::string& folder, bool is_link) {
    PathFolder entered{folder, is_link, false, std::nullopt};
    if (is_link || links_on_path_ > 0) {
      entered.identity = platform_.IdentifyFolder(folder);
      entered.identified = true;
      if (entered.identity) {
        for (PathFolder& above : path_) {
          if (!above.identified) {
            above.identity = platform_.IdentifyFolder(above.path);
            above.identified = true;
          }
          if (above.identity == entered.identity) return true;
        }
      }
    }
    if (is_link) ++links_on_path_;
    path_.push_back(std::move(entered));
    return false;
  }

  void AddFileLine(const std::string& path, std::string_view where) {
    sink_.AppendLine(::MakeFileLine(path, setting_, platform_, separators_, &entries_));
    ++files_;
    if (monitor_ && !monitor_->FileListed(files_, where)) stopped_ = true;
  }

  ListingPlatform& platform_;
  ListingSink& sink_;
  ListingMonitor* const monitor_;
  const ZProSetting setting_;
  const DateTimeSeparators separators_;
  CvsEntriesCache entries_;
  std::vector<PathFolder> path_;
  int links_on_path_ = 0;
  std::uint64_t files_ = 0;
  bool stopped_ = false;
};

}  // namespace

std::string MakeFileLine(const std::string& path, const ZProSetting& setting,
                         ListingPlatform& platform, const DateTimeSeparators& separators,
                         CvsEntriesCache* entries) {
  FileLineValues values(path, setting.DelFormat);
  if (const auto packed = platform.LastWriteDosDateTime(path))
    values.time = FormatDosDateTime(*packed, separators);
  // Read even when the template has no "$FileVer": an unreadable Entries file ends the run
  // whatever the template says.
  const FilePathParts& parts = values.parts();
  CvsEntry entry = entries ? entries->ReadCvsEntry(parts.folder, parts.name)
                           : ReadCvsEntry(platform, parts.folder, parts.name);
  values.revision = std::move(entry.revision);
  values.branch = std::move(entry.branch);
  return ExpandLineTemplate(setting.Format, values);
}

std::string ListingEngine::MakeFileLine(const std::string& path, const ZProSetting& setting) {
  return ::MakeFileLine(path, setting, platform_, platform_.LocaleSeparators(), nullptr);
}

ListingRunResult ListingEngine::WMDropFiles(DropSource& drop, ListingSink& sink,
                                            const ZProSetting& setting, ListingMonitor* monitor) {
  const bool stop_view = setting.ViewStopFlg;
  bool drop_released = false;
  ListingRunResult result;
  if (stop_view) sink.BeginUpdate();
  try {
    if (setting.AutoClear) sink.Clear();
    ListingRun run(platform_, sink, setting, monitor);
    const std::uint32_t count = drop.Count();
    for (std::uint32_t index = 0; index < count && !run.Result().stopped; ++index)
      run.ProcessPath(drop.Path(index));
    result = run.Result();
    drop_released = true;
    drop.Finish();
    if (setting.AutoClip) sink.CopyAllToClipboard();
  } catch (...) {
    if (!drop_released) drop.Finish();
    if (stop_view) sink.EndUpdate();
    throw;
  }
  if (stop_view) sink.EndUpdate();
  return result;
}
