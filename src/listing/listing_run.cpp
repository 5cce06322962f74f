#include "listing/listing_run.h"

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
  ListingRun(ListingPlatform& platform, ListingSink& sink, const ZProSetting& setting)
      : platform_(platform),
        sink_(sink),
        setting_(setting),
        separators_(platform.LocaleSeparators()),
        entries_(platform) {}

  void ProcessPath(const std::string& path) {
    // An empty path would become the pattern "\*.*" and walk the current drive's root.
    if (path.empty()) return;
    if (platform_.IsExistingFile(path)) {
      AddFileLine(path);
    } else if (setting_.FolderSearch) {
      SearchFolder(path);
    }
  }

 private:
  void SearchFolder(const std::string& folder) {
    // A dropped drive root such as C:\ already ends in its separator; a second one would
    // show in every line.
    const std::string prefix = EndsWithBackslash(folder) ? folder : folder + "\\";
    std::unique_ptr<FolderEnumeration> listing = platform_.EnumerateFolder(prefix + "*.*");
    if (!listing) return;
    FolderEntry entry;
    while (listing->Next(entry)) {
      if (!entry.is_directory) {
        AddFileLine(prefix + entry.name);
      } else if (entry.name != "." && entry.name != ".." && entry.name != "CVS") {
        SearchFolder(prefix + entry.name);
      }
    }
  }

  void AddFileLine(const std::string& path) {
    sink_.AppendLine(::MakeFileLine(path, setting_, platform_, separators_, &entries_));
  }

  ListingPlatform& platform_;
  ListingSink& sink_;
  const ZProSetting setting_;
  const DateTimeSeparators separators_;
  CvsEntriesCache entries_;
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

void ListingEngine::WMDropFiles(DropSource& drop, ListingSink& sink, const ZProSetting& setting) {
  const bool stop_view = setting.ViewStopFlg;
  bool drop_released = false;
  if (stop_view) sink.BeginUpdate();
  try {
    if (setting.AutoClear) sink.Clear();
    ListingRun run(platform_, sink, setting);
    const std::uint32_t count = drop.Count();
    for (std::uint32_t index = 0; index < count; ++index) run.ProcessPath(drop.Path(index));
    drop_released = true;
    drop.Finish();
    if (setting.AutoClip) sink.CopyAllToClipboard();
  } catch (...) {
    if (!drop_released) drop.Finish();
    if (stop_view) sink.EndUpdate();
    throw;
  }
  if (stop_view) sink.EndUpdate();
}
