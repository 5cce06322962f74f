// LineBuffer: the bytes a line-mode socket has taken from the network and not yet handed to
// the application, cut into lines by a terminator of any length.
//
// Bytes are appended at the end and read from the front. At most one line is "pending" at a
// time: FindLine marks the bytes up to and including the first terminator as the line being
// delivered, and ReadLine serves only those until the line has been read; the bytes after it
// wait for the next FindLine. Nothing here does I/O: the socket feeds what it received and
// sends what Edit says to echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LineBuffer {
 public:
  // Bytes held, the pending line included.
  std::size_t Count() const { return data_.size() - head_; }
  bool Empty() const { return Count() == 0; }
  // Unread bytes of the pending line (terminator included); 0 when no line is pending.
  std::size_t LineLength() const { return line_length_; }
  bool LinePending() const { return line_length_ > 0; }
  // Every byte ever removed from the front (read or dropped); grows only, so a caller can see
  // whether anything was consumed between two points.
  std::uint64_t Consumed() const { return consumed_; }
  // The held bytes (for tests and the fuzz target).
  std::string Text() const { return data_.substr(head_); }

  // Room for `count` more bytes at the end; Commit(n) then keeps the first n written there.
  // The pointer is valid until the next call of any other member.
  char* Reserve(std::size_t count);
  void Commit(std::size_t count);
  void Append(const char* data, std::size_t count);

  // Applies line editing to the held bytes from position `from` (the bytes that just came):
  // a backspace (8) removes the byte before it, reaching back into earlier bytes if need be;
  // a tab (9) becomes blanks up to the next column that is a multiple of 8, columns counted
  // from the start of the current line (after the last `line_end`, or the buffer's start).
  // Every other byte is kept. Returns what an echoing terminal must be sent: the kept bytes,
  // a blank per tab column, and backspace-blank-backspace for each byte removed. A pending
  // line is never edited: with one pending, `from` is taken to be at least its end.
  std::string Edit(std::size_t from, const std::string& line_end);

  // Marks the first line as pending when a terminator is held and returns true; already
  // pending, returns true at once. Searching resumes where the last search stopped (less the
  // terminator's length), so a long line is not searched again from its start.
  bool FindLine(const std::string& line_end);
  // The next search starts at the front again (after the terminator or editing changed).
  void Rescan() { scan_from_ = 0; }

  // Copies up to `size` bytes of the pending line to `out` and removes them; the count.
  std::size_t ReadLine(char* out, std::size_t size);
  // Copies up to `size` held bytes from the front, line or not, and removes them.
  std::size_t ReadAny(char* out, std::size_t size);
  // Removes the pending line unread.
  void DropLine();
  // Ends the pending line without removing its unread bytes: they become plain bytes again.
  void EndLine() { line_length_ = 0; }
  // Makes everything held the pending line (the last line of a closed connection).
  void TakeAllAsLine() { line_length_ = Count(); }
  void Clear();

 private:
  void RemoveFront(std::size_t count);

  std::string data_;
  std::size_t head_ = 0;           // bytes at the front of data_ already removed
  std::size_t line_length_ = 0;    // unread bytes of the pending line
  std::size_t scan_from_ = 0;      // positions before this (from head_) hold no terminator start
  std::size_t reserved_from_ = 0;  // where the room handed out by Reserve begins in data_
  std::uint64_t consumed_ = 0;
};
