/*
 * Stands in for the file system under the listing engine: a map from backslash paths to nodes for
 * folders, files with content and a DOS time, and folder links that are followed by prefix. Adding
 * a path first creates any missing parent folders and appends the child's name to its parent.
 * Enumeration then lists those names in that order, after "." and "..". Counters record identify
 * calls, reads per path, requested patterns and live enumerations, so tests can see how the engine
 * used it.
 */
#include "fake_listing_platform.h"

namespace {

// An empty result for a path without a backslash ends AddNode's climb through the parents.
std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

class FakeEnumeration : public FolderEnumeration {
 public:
  // The counter is raised here and lowered in the destructor, so it counts enumerations still
  // alive; it must outlive them.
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
  // An existing path is left alone, so a second add neither replaces the node nor lists the name
  // twice in its parent.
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
  // Each folder takes the next index, which IdentifyFolder reports.
  node.index = next_index_++;
  AddNode(path, std::move(node));
}

void FakeListingPlatform::AddLink(const std::string& path, const std::string& target) {
  Node node;
  node.is_directory = true;
  node.is_link = true;
  AddNode(path, std::move(node));
  links_[path] = target;
}

// Replaces the shortest prefix ending at a backslash, or the whole path, that names a link, then
// starts over, up to 64 times. E.g. a link "C:\l" to "C:\real" turns "C:\l\a.c" into
// "C:\real\a.c".
std::string FakeListingPlatform::Resolve(std::string path) const {
  // Bounded: a link to itself resolves to nothing better than itself.
  for (int hop = 0; hop < 64; ++hop) {
    bool replaced = false;
    for (std::size_t cut = 0; cut <= path.size() && !replaced; ++cut) {
      if (cut < path.size() && path[cut] != '\\') continue;
      const auto link = links_.find(path.substr(0, cut));
      if (link == links_.end()) continue;
      path = link->second + path.substr(cut);
      replaced = true;
    }
    if (!replaced) break;
  }
  return path;
}

const FakeListingPlatform::Node* FakeListingPlatform::Find(const std::string& path) const {
  const auto hit = nodes_.find(links_.empty() ? path : Resolve(path));
  // A path that resolves to a link node gives null, so links are followed but never returned.
  return hit == nodes_.end() || hit->second.is_link ? nullptr : &hit->second;
}

std::optional<FolderIdentity> FakeListingPlatform::IdentifyFolder(const std::string& folder) {
  ++identify_calls;
  const Node* node = Find(folder);
  if (!node || !node->is_directory) return std::nullopt;
  // The first member is a fixed constant, so two paths reaching one folder through a link get
  // equal identities.
  return FolderIdentity{7, node->index};
}

void FakeListingPlatform::AddFile(const std::string& path, std::string content,
                                  std::uint32_t dos_time) {
  Node node;
  node.content = std::move(content);
  node.dos_time = dos_time;
  AddNode(path, std::move(node));
}

void FakeListingPlatform::Remove(const std::string& path) {
  // Only this key is erased; nodes below it stay in the map.
  nodes_.erase(path);
  const std::string parent = ParentOf(path);
  auto hit = nodes_.find(parent);
  if (hit == nodes_.end()) return;
  std::erase(hit->second.children, path.substr(parent.size() + 1));
}

bool FakeListingPlatform::IsExistingFile(const std::string& path) {
  const Node* node = Find(path);
  return node && !node->is_directory;
}

std::unique_ptr<FolderEnumeration> FakeListingPlatform::EnumerateFolder(
    const std::string& pattern) {
  patterns.push_back(pattern);
  // The engine always asks for "<folder>\*.*".
  const std::string suffix = "\\*.*";
  if (pattern.size() < suffix.size() || pattern.compare(pattern.size() - 4, 4, suffix) != 0)
    return nullptr;
  const std::string folder = Resolve(pattern.substr(0, pattern.size() - 4));
  const auto hit = nodes_.find(folder);
  // The folder part is resolved first, so enumerating through a link lists the target's children.
  if (hit == nodes_.end() || !hit->second.is_directory || hit->second.is_link) return nullptr;
  // Like a Windows folder that is not a drive root: "." and ".." come first.
  std::vector<FolderEntry> entries = {{".", true}, {"..", true}};
  for (const std::string& name : hit->second.children) {
    const Node& child = nodes_.at(folder + "\\" + name);
    entries.push_back({name, child.is_directory, child.is_link});
  }
  return std::make_unique<FakeEnumeration>(std::move(entries), open_enumerations);
}

std::optional<std::uint32_t> FakeListingPlatform::LastWriteDosDateTime(const std::string& path) {
  const Node* node = Find(path);
  // A dos_time of zero counts as having no time.
  if (!node || node->is_directory || node->dos_time == 0) return std::nullopt;
  return node->dos_time;
}

std::string FakeListingPlatform::ReadWholeFile(const std::string& path) {
  // Every attempt is counted, even one that throws; unreadable_ is checked with the path as given,
  // not resolved.
  ++reads[path];
  const Node* node = Find(path);
  if (!node || node->is_directory || unreadable_.count(path))
    throw ListingError("cannot read " + path);
  return node->content;
}
