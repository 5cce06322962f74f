// A stream over a file, for documents written to disk as they arrive.
#pragma once

#include <string>

#include "base/stream.h"
#include "base/win/scoped_handle_win.h"

class TFileStream : public TStream {
 public:
  enum Mode { kCreate, kOpenRead, kOpenReadWrite };
  // kCreate makes the file anew (an existing one is emptied). Raises QuorvelError with the
  // system's error number when the file cannot be opened.
  TFileStream(const std::string& path, Mode mode);
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override;
  bool SetSize(std::int64_t size) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;

 private:
  ScopedFile file_;
};
