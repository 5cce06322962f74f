// Entries parsing over any bytes: the indexed lookup the listing run uses must give what the
// plain first-match scan gives. Input: a file name, a line break, then the Entries text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/cvs_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  if (cut == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, cut);
  const std::string text(input.substr(cut + 1));
  const CvsEntry scanned = FindCvsEntry(SplitEntriesLines(text), name);
  if (CvsEntriesIndex(text).Lookup(name) != scanned) __builtin_trap();
  // Whatever the line, the revision and the branch are single fields.
  if (scanned.revision.find('/') != std::string::npos) __builtin_trap();
  if (scanned.branch.find('/') != std::string::npos) __builtin_trap();
  return 0;
}
