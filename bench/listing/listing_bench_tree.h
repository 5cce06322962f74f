// Folder trees shaped like large CVS working copies, for the listing benchmarks (this one and
// the main window's). Every folder holds its files and a "CVS\Entries" with one line per file.
#pragma once

#include <filesystem>

struct ListingBenchTreeShape {
  int folders = 1000;          // subfolders of the root, each with the files below
  int files_per_folder = 100;  // 0 folders: the files lie in the root itself
};

// Builds the tree under `root` unless a tree of the same shape is already complete there (a
// marker file records the shape). Returns the number of listed files in the tree. Throws
// std::filesystem::filesystem_error or std::runtime_error when it cannot write.
long MakeListingBenchTree(const std::filesystem::path& root, const ListingBenchTreeShape& shape);

// The two trees of the listing benchmark: 1,000 folders of 100 files, and one folder of
// 20,000 files with a 20,000-line Entries.
inline constexpr ListingBenchTreeShape kManyFoldersTree{1000, 100};
inline constexpr ListingBenchTreeShape kOneBigFolderTree{0, 20000};
