// A WM_DROPFILES drop as the listing engine's DropSource.
#pragma once

// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "listing/listing_run.h"

class ShellDropSource : public DropSource {
 public:
  // Takes over `drop`: Finish releases it, and so does the destructor if Finish was not called.
  explicit ShellDropSource(HDROP drop) : drop_(drop) {}
  ~ShellDropSource() override { Finish(); }
  ShellDropSource(const ShellDropSource&) = delete;
  ShellDropSource& operator=(const ShellDropSource&) = delete;

  std::uint32_t Count() override;
  // Path number `index`, fetched into a 255-character buffer: a longer path arrives cut to
  // its first 254 characters.
  std::string Path(std::uint32_t index) override;
  void Finish() override;

 private:
  HDROP drop_;
};
