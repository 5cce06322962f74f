// The listing run: dropped paths in, one line per file out. The engine decides which files
// take part and in which order, and drives the pane through ListingSink; the pane, the drop
// and the file system stay behind interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listing/cvs_lookup.h"
#include "listing/listing_platform.h"
#include "settings/settings_record.h"

// The pane the lines go to. The main window's text pane implements it.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // Stop repainting until EndUpdate. EndUpdate must not throw.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Empty the whole text.
  virtual void Clear() = 0;
  // Add `line` as the new last line (an empty line too).
  virtual void AppendLine(std::string_view line) = 0;
  // Select the whole text, copy it to the clipboard with the control's own copy command, then
  // collapse the selection to the start of the text.
  virtual void CopyAllToClipboard() = 0;
};

// The dropped paths, in drop order. On Windows a WM_DROPFILES drop (see shell_drop_win.h).
class DropSource {
 public:
  virtual ~DropSource() = default;
  virtual std::uint32_t Count() = 0;
  virtual std::string Path(std::uint32_t index) = 0;
  // Release the drop; called exactly once per run. Must not throw.
  virtual void Finish() = 0;
};

// Watches a run from inside, for progress and for stopping it.
class ListingMonitor {
 public:
  virtual ~ListingMonitor() = default;
  // Called after each file's line: `files` lines made so far in this run, `where` the folder
  // being walked (for a dropped file, the file). Returns false to end the run here: no
  // further file is listed, and the run finishes as after its last path.
  virtual bool FileListed(std::uint64_t files, std::string_view where) = 0;
};

struct ListingRunResult {
  std::uint64_t files = 0;  // lines made by this run
  bool stopped = false;     // the monitor ended it before every path was handled
};

class ListingEngine {
 public:
  explicit ListingEngine(ListingPlatform& platform) : platform_(platform) {}

  // Handles one drop, in this order: BeginUpdate (ViewStopFlg), Clear (AutoClear), each
  // dropped path in drop order, Finish, CopyAllToClipboard (AutoClip), EndUpdate
  // (ViewStopFlg). A dropped file gets a line; a dropped folder is walked depth first in the
  // system's enumeration order when FolderSearch is set, skipping subfolders named exactly
  // "CVS". A path that is neither gives nothing.
  //
  // Each folder is walked once per way down: a folder whose identity is already that of a
  // folder on the path from the dropped folder to it (a link back to a parent, or to
  // itself) is not entered again. A link elsewhere is walked like any folder, so two links
  // to one folder list it twice.
  //
  // With a `monitor`, a run it stops still releases the drop, copies (AutoClip) what the
  // pane holds and ends the update.
  //
  // Every folder's "CVS\Entries" is read once per call. When it throws (an unreadable Entries
  // file), the lines appended so far stay, the remaining paths are not handled, the drop is
  // released and EndUpdate is called; AutoClip is skipped and the error is rethrown for the
  // window to report.
  ListingRunResult WMDropFiles(DropSource& drop, ListingSink& sink, const ZProSetting& setting,
                               ListingMonitor* monitor = nullptr);

  // The line for one file from `setting.Format` and `setting.DelFormat`, reading its folder's
  // Entries file afresh. Throws ListingError for an unreadable Entries file.
  std::string MakeFileLine(const std::string& path, const ZProSetting& setting);

 private:
  ListingPlatform& platform_;
};

// The line for one file. The Entries lookup goes through `entries` (one run's cache), or reads
// the file afresh when it is nullptr.
std::string MakeFileLine(const std::string& path, const ZProSetting& setting,
                         ListingPlatform& platform, const DateTimeSeparators& separators,
                         CvsEntriesCache* entries);
