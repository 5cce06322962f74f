/*
 * Finds a file's CVS entry in its folder's Entries file, either by reading the file and scanning
 * its lines on every call, or through CvsEntriesCache, which reads and indexes each folder once
 * and remembers a missing file as nullopt.
 */
#include "listing/cvs_lookup.h"

namespace {

std::string EntriesPath(const std::string& folder) { return folder + "CVS\\Entries"; }

}  // namespace

CvsEntry ReadCvsEntry(ListingPlatform& platform, const std::string& folder, std::string_view name) {
  const std::string path = EntriesPath(folder);
  if (!platform.IsExistingFile(path)) return {};
  return FindCvsEntry(SplitEntriesLines(platform.ReadWholeFile(path)), name);
}

CvsEntry CvsEntriesCache::ReadCvsEntry(const std::string& folder, std::string_view name) {
  auto hit = folders_.find(folder);
  if (hit == folders_.end()) {
    const std::string path = EntriesPath(folder);
    std::optional<CvsEntriesIndex> index;
    if (platform_.IsExistingFile(path)) index.emplace(platform_.ReadWholeFile(path));
    // A read that throws never reaches this line, so only successfully read folders and missing
    // files are remembered.
    hit = folders_.emplace(folder, std::move(index)).first;
  }
  return hit->second ? hit->second->Lookup(name) : CvsEntry{};
}
