#include "listing_bench_tree.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ShapeText(const ListingBenchTreeShape& shape) {
  return std::to_string(shape.folders) + " folders x " + std::to_string(shape.files_per_folder) +
         " files\n";
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One folder: files f00000.c ... and CVS\Entries naming them with varied revisions and tags,
// a directory line and a line for a longer name before each tenth file, as real ones have.
void MakeFolder(const fs::path& folder, int files) {
  fs::create_directories(folder / "CVS");
  std::string entries;
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.c", i);
    WriteText(folder / name, "int x;\n");
    if (i % 10 == 0)
      entries.append("/").append(name).append(".orig/1.1/Mon Jan 10 12:00:00 2005//\n");
    entries.append("/").append(name).append("/1.").append(std::to_string(i % 97 + 1));
    entries.append("/Mon Jan 10 12:00:00 2005//");
    if (i % 3 == 0) entries.append("Tfix-").append(std::to_string(i % 7));
    entries.append("\n");
  }
  entries += "D/sub////\n";
  WriteText(folder / "CVS" / "Entries", entries);
}

}  // namespace

long MakeListingBenchTree(const fs::path& root, const ListingBenchTreeShape& shape) {
  // Beside the tree, not in it, so that it is not listed.
  fs::path marker = root;
  marker += ".complete";
  const long files =
      static_cast<long>(shape.files_per_folder) * (shape.folders == 0 ? 1 : shape.folders);
  {
    std::ifstream in(marker, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && text == ShapeText(shape)) return files;
  }
  fs::remove_all(root);
  fs::create_directories(root);
  if (shape.folders == 0) {
    MakeFolder(root, shape.files_per_folder);
  } else {
    for (int d = 0; d < shape.folders; ++d) {
      char name[16];
      std::snprintf(name, sizeof name, "d%04d", d);
      MakeFolder(root / name, shape.files_per_folder);
    }
  }
  WriteText(marker, ShapeText(shape));
  return files;
}
