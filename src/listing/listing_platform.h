// What the listing engine needs from the system, as an interface: the Windows implementation
// is listing_platform_win.h; tests use an in-memory one. Paths are Shift-JIS text with "\".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "listing/file_line.h"

// An error that ends a listing run: in practice a "CVS\Entries" file that exists but cannot
// be read. The message names the file.
class ListingError : public QuorvelError {
 public:
  using QuorvelError::QuorvelError;
};

struct FolderEntry {
  std::string name;
  bool is_directory = false;
  // A reparse point (a junction or a symbolic link): the entry may lead anywhere, also back
  // to a folder above it.
  bool is_link = false;
};

// What tells two folders apart whatever path leads to them: a link and its target share it.
struct FolderIdentity {
  std::uint32_t volume_serial = 0;
  std::uint64_t file_index = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// One open folder enumeration; it is released with the object, also when a walk is left by
// an exception.
class FolderEnumeration {
 public:
  virtual ~FolderEnumeration() = default;
  // The next entry in the system's order, or false when there are no more.
  virtual bool Next(FolderEntry& entry) = 0;
};

class ListingPlatform {
 public:
  virtual ~ListingPlatform() = default;

  // True when `path` names an existing file that is not a directory.
  virtual bool IsExistingFile(const std::string& path) = 0;

  // Starts an enumeration of every entry matching `pattern` (a folder, "\" and a wildcard
  // such as "*.*"), whatever its attributes: hidden, system, read-only and directories
  // included. Returns nullptr when it cannot start (no such folder, access denied, nothing
  // matches).
  virtual std::unique_ptr<FolderEnumeration> EnumerateFolder(const std::string& pattern) = 0;

  // The file's last-write time in local time, packed as a DOS date-time (see
  // FormatDosDateTime). nullopt when the file cannot be looked up or its time does not fit
  // the DOS range of 1980 to 2107.
  virtual std::optional<std::uint32_t> LastWriteDosDateTime(const std::string& path) = 0;

  // The whole file as bytes. Throws ListingError when it cannot be opened or read.
  virtual std::string ReadWholeFile(const std::string& path) = 0;

  // The identity of the folder `folder` names, following links; nullopt when it cannot be
  // opened.
  virtual std::optional<FolderIdentity> IdentifyFolder(const std::string& folder) = 0;

  // The user's date and time separators.
  virtual DateTimeSeparators LocaleSeparators() = 0;
};
