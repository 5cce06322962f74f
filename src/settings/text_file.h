// Whole-file reading and safe replacement for small text files (the settings INI, later the
// update description). The product's implementation is Windows (text_file_win.cpp, ANSI
// paths); the native build has a standard-library one so the settings store can be tested
// with sanitizers.
#pragma once

#include <string>
#include <string_view>

enum class FileReadStatus {
  kRead,        // `bytes` holds the whole file
  kMissing,     // neither the file nor (on Windows) its folder exists
  kUnreadable,  // it exists but could not be read: locked, denied, a folder, a device...
};

// Reads the whole regular file. `bytes` is cleared first and holds the content only on kRead.
FileReadStatus ReadTextFile(const std::string& path, std::string& bytes);

// Writes `bytes` to a new file beside `path` and puts it in place of `path` only when every
// byte reached the disk; the replaced file's attributes (and on Windows its security and
// creation time) stay. Where no file can be made beside it but `path` itself may be written,
// `path` is rewritten in place, and on a failed write its old bytes are put back. On false
// (disk full, folder missing or read-only, target locked...) the old file, if any, holds its
// old bytes and the temporary file is gone.
bool ReplaceTextFile(const std::string& path, std::string_view bytes);
