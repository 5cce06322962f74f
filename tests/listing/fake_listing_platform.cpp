#include "fake_listing_platform.h"

namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

class FakeEnumeration : public FolderEnumeration {
 public:
  FakeEnumeration(std::vector<FolderEntry> entries, int& open_count)
      : entries_(std::move(entries)), open_count_(open_count) {
    ++open_count_;
  }
  ~FakeEnumeration() override { --open_count_; }
  bool Next(FolderEntry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  std::vector<FolderEntry> entries_;
  std::size_t next_ = 0;
  int& open_count_;
};

}  // namespace

void FakeListingPlatform::AddNode(const std::string& path, Node node) {
  if (nodes_.count(path)) return;
  const std::string parent = ParentOf(path);
  if (!parent.empty()) {
    AddFolder(parent);
    nodes_[parent].children.push_back(path.substr(parent.size() + 1));
  }
  nodes_.emplace(path, std::move(node));
}

void FakeListingPlatform::AddFolder(const std::string& path) {
  Node node;
  node.is_directory = true;
  AddNode(path, std::move(node));
}

void FakeListingPlatform::AddFile(const std::string& path, std::string content,
                                  std::uint32_t dos_time) {
  Node node;
  node.content = std::move(content);
  node.dos_time = dos_time;
  AddNode(path, std::move(node));
}

void FakeListingPlatform::Remove(const std::string& path) {
  nodes_.erase(path);
  const std::string parent = ParentOf(path);
  auto hit = nodes_.find(parent);
  if (hit == nodes_.end()) return;
  std::erase(hit->second.children, path.substr(parent.size() + 1));
}

bool FakeListingPlatform::IsExistingFile(const std::string& path) {
  const auto hit = nodes_.find(path);
  return hit != nodes_.end() && !hit->second.is_directory;
}

std::unique_ptr<FolderEnumeration> FakeListingPlatform::EnumerateFolder(
    const std::string& pattern) {
  patterns.push_back(pattern);
  // The engine always asks for "<folder>\*.*".
  const std::string suffix = "\\*.*";
  if (pattern.size() < suffix.size() || pattern.compare(pattern.size() - 4, 4, suffix) != 0)
    return nullptr;
  const auto hit = nodes_.find(pattern.substr(0, pattern.size() - 4));
  if (hit == nodes_.end() || !hit->second.is_directory) return nullptr;
  const std::string folder = hit->first;
  // Like a Windows folder that is not a drive root: "." and ".." come first.
  std::vector<FolderEntry> entries = {{".", true}, {"..", true}};
  for (const std::string& name : hit->second.children)
    entries.push_back({name, nodes_.at(folder + "\\" + name).is_directory});
  return std::make_unique<FakeEnumeration>(std::move(entries), open_enumerations);
}

std::optional<std::uint32_t> FakeListingPlatform::LastWriteDosDateTime(const std::string& path) {
  const auto hit = nodes_.find(path);
  if (hit == nodes_.end() || hit->second.is_directory || hit->second.dos_time == 0)
    return std::nullopt;
  return hit->second.dos_time;
}

std::string FakeListingPlatform::ReadWholeFile(const std::string& path) {
  ++reads[path];
  const auto hit = nodes_.find(path);
  if (hit == nodes_.end() || hit->second.is_directory || unreadable_.count(path))
    throw ListingError("cannot read " + path);
  return hit->second.content;
}
