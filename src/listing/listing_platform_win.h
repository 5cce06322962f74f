// The listing engine's view of a Windows system: ANSI file functions (FindFirstFileA and
// friends), so paths are in the system code page.
#pragma once

#include "listing/listing_platform.h"

class WinListingPlatform : public ListingPlatform {
 public:
  bool IsExistingFile(const std::string& path) override;
  std::unique_ptr<FolderEnumeration> EnumerateFolder(const std::string& pattern) override;
  std::optional<std::uint32_t> LastWriteDosDateTime(const std::string& path) override;
  std::string ReadWholeFile(const std::string& path) override;
  // Volume serial number and file index from GetFileInformationByHandle.
  std::optional<FolderIdentity> IdentifyFolder(const std::string& folder) override;
  // LOCALE_SDATE and LOCALE_STIME of the user's locale; "/" and ":" when they are unknown.
  DateTimeSeparators LocaleSeparators() override;
};
