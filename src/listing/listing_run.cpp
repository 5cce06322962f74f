#include "listing/listing_run.h"

namespace {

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
    if (platform_.IsExistingFile(path)) {
      AddFileLine(path);
    } else if (setting_.FolderSearch) {
      SearchFolder(path);
    }
  }

 private:
  void SearchFolder(const std::string& folder) {
    const std::string prefix = folder + "\\";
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
    sink_.AppendLine(::MakeFileLine(path, setting_, platform_, separators_, entries_));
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
                         CvsEntriesCache& entries) {
  FileLineValues values = DerivePathValues(path, setting.DelFormat);
  if (const auto packed = platform.LastWriteDosDateTime(path))
    values.time = FormatDosDateTime(*packed, separators);
  CvsEntry entry = entries.ReadCvsEntry(values.folder, values.name);
  values.revision = std::move(entry.revision);
  values.branch = std::move(entry.branch);
  return ExpandLineTemplate(setting.Format, values);
}

std::string ListingEngine::MakeFileLine(const std::string& path, const ZProSetting& setting) {
  CvsEntriesCache single_use(platform_);
  return ::MakeFileLine(path, setting, platform_, platform_.LocaleSeparators(), single_use);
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
