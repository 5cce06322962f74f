// An in-memory file system for the listing engine's tests: folders keep their entries in the
// order they were added, which stands for the system's enumeration order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "listing/listing_run.h"

class FakeListingPlatform : public ListingPlatform {
 public:
  void AddFolder(const std::string& path);
  // Adds the file and, when missing, its parent folders. `dos_time` 0 means "no time".
  void AddFile(const std::string& path, std::string content = {}, std::uint32_t dos_time = 0);
  // A folder link at `path` (a junction, a symbolic link) to the folder `target`, which need
  // not exist. Paths through it lead into the target.
  void AddLink(const std::string& path, const std::string& target);
  // Reading the file throws ListingError (it still exists).
  void MakeUnreadable(const std::string& path) { unreadable_.insert(path); }
  void Remove(const std::string& path);

  bool IsExistingFile(const std::string& path) override;
  std::unique_ptr<FolderEnumeration> EnumerateFolder(const std::string& pattern) override;
  std::optional<std::uint32_t> LastWriteDosDateTime(const std::string& path) override;
  std::string ReadWholeFile(const std::string& path) override;
  std::optional<FolderIdentity> IdentifyFolder(const std::string& folder) override;
  DateTimeSeparators LocaleSeparators() override { return separators; }

  DateTimeSeparators separators;
  std::map<std::string, int> reads;   // ReadWholeFile calls per path
  std::vector<std::string> patterns;  // every EnumerateFolder pattern, in order
  int open_enumerations = 0;
  int identify_calls = 0;

 private:
  struct Node {
    bool is_directory = false;
    bool is_link = false;
    std::uint64_t index = 0;  // a folder's file index
    std::string content;
    std::uint32_t dos_time = 0;
    std::vector<std::string> children;  // names, in enumeration order
  };
  void AddNode(const std::string& path, Node node);
  // The path with every link on it replaced by its target.
  std::string Resolve(std::string path) const;
  const Node* Find(const std::string& path) const;

  std::map<std::string, Node> nodes_;
  std::set<std::string> unreadable_;
  std::map<std::string, std::string> links_;  // link path -> target
  std::uint64_t next_index_ = 1;
};

// A drop of fixed paths that counts its releases.
class FakeDrop : public DropSource {
 public:
  explicit FakeDrop(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::uint32_t Count() override { return static_cast<std::uint32_t>(paths_.size()); }
  std::string Path(std::uint32_t index) override { return paths_.at(index); }
  void Finish() override { ++finished; }
  int finished = 0;

 private:
  std::vector<std::string> paths_;
};

// A pane that keeps its lines and writes every operation into a log, e.g. "begin", "clear",
// "line:<text>", "copy:<whole text>", "end".
class RecordingSink : public ListingSink {
 public:
  void BeginUpdate() override { log.push_back("begin"); }
  void EndUpdate() override { log.push_back("end"); }
  void Clear() override {
    lines.clear();
    log.push_back("clear");
  }
  void AppendLine(std::string_view line) override {
    lines.emplace_back(line);
    log.push_back("line:" + std::string(line));
  }
  void CopyAllToClipboard() override {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    log.push_back("copy:" + text);
  }
  std::vector<std::string> lines;
  std::vector<std::string> log;
};
