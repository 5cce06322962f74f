// The CVS revision and sticky tag of a listed file, read from "CVS\Entries" in its folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "listing/cvs_entries.h"
#include "listing/listing_platform.h"

// One fresh read: `folder` is the file's folder with its trailing "\" (as SplitFilePath gives
// it), `name` the file's name. Empty values when there is no "CVS\Entries" file (a folder of
// that name does not count) or no line for the name. Throws ListingError when the file exists
// but cannot be read.
CvsEntry ReadCvsEntry(ListingPlatform& platform, const std::string& folder, std::string_view name);

// The same lookup with each folder's Entries file read and indexed once. Meant to live for one
// listing run only, so that a change between two runs is seen by the next one. A folder whose
// Entries file could not be read is not remembered: the error reaches the caller each time.
class CvsEntriesCache {
 public:
  explicit CvsEntriesCache(ListingPlatform& platform) : platform_(platform) {}

  CvsEntry ReadCvsEntry(const std::string& folder, std::string_view name);

 private:
  ListingPlatform& platform_;
  // nullopt: the folder has no Entries file.
  std::unordered_map<std::string, std::optional<CvsEntriesIndex>> folders_;
};
