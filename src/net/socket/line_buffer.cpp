/*
 * Holds received bytes in one string with a read offset (head_): reads from the front only advance
 * head_, and the string is compacted lazily in Reserve. Reserve/Commit or Append add bytes at the
 * end, Edit rewrites the bytes that just came, and FindLine marks the pending line up to its
 * terminator. ReadLine, ReadAny and DropLine remove from the front through RemoveFront.
 * line_length_ and scan_from_ are both measured from head_, so every removal shifts them.
 */
#include "net/socket/line_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr std::size_t kTabWidth = 8;

// The first position from which a terminator of `length` bytes may start and not yet have
// been seen whole, when everything before `end` has been searched.
std::size_t ResumeAt(std::size_t end, std::size_t length) {
  // With end 10 and a two-byte terminator this gives 9, since a terminator starting there may lack
  // its second byte; when end is shorter than the terminator, 0.
  return end >= length ? end - length + 1 : 0;
}

}  // namespace

char* LineBuffer::Reserve(std::size_t count) {
  // Bytes already read are dropped here rather than at every read, so that serving many short
  // lines out of one large receive does not move the rest each time.
  if (head_ > 0 && (head_ >= data_.size() / 2 || data_.size() + count > data_.capacity())) {
    data_.erase(0, head_);
    head_ = 0;
  }
  const std::size_t old_size = data_.size();
  // The new room is zero-filled; Commit then shrinks it, e.g. size 100, Reserve(255) gives 355,
  // Commit(40) leaves 140.
  data_.resize(old_size + count);
  reserved_from_ = old_size;
  return data_.data() + old_size;
}

void LineBuffer::Commit(std::size_t count) {
  const std::size_t reserved = data_.size() - reserved_from_;
  data_.resize(reserved_from_ + std::min(count, reserved));
}

void LineBuffer::Append(const char* data, std::size_t count) {
  if (count == 0) return;
  std::memcpy(Reserve(count), data, count);
}

std::string LineBuffer::Edit(std::size_t from, const std::string& line_end) {
  // Clamping below at line_length_ keeps the pending line untouched.
  from = std::min(std::max(from, line_length_), Count());
  const char* fresh = data_.data() + head_ + from;
  const std::size_t fresh_count = Count() - from;
  if (std::memchr(fresh, kBackspace, fresh_count) == nullptr &&
      std::memchr(fresh, kTab, fresh_count) == nullptr) {
    return std::string(fresh, fresh_count);
  }
  // edited starts at head_, so positions measured from head_ stay valid once head_ becomes 0.
  std::string edited = data_.substr(head_, from);
  std::string echo;
  std::size_t lowest = from;  // the lowest position whose byte changed
  for (std::size_t i = 0; i < fresh_count; ++i) {
    const char byte = fresh[i];
    if (byte == kBackspace) {
      // The pending line has been handed out in part already: it is not the editor's.
      if (edited.size() > line_length_) {
        edited.pop_back();
        // Deleting can join bytes into a terminator, so the lowest change sets where FindLine
        // resumes.
        lowest = std::min(lowest, edited.size());
        echo += "\b \b";
      }
    } else if (byte == kTab) {
      std::size_t line_start = 0;
      if (!line_end.empty()) {
        const std::size_t at = edited.rfind(line_end);
        if (at != std::string::npos) line_start = at + line_end.size();
      }
      // Three bytes into the line gives 8 - 3 = 5 blanks; at column 8 exactly, a full 8.
      const std::size_t blanks = kTabWidth - (edited.size() - line_start) % kTabWidth;
      edited.append(blanks, ' ');
      echo.append(blanks, ' ');
    } else {
      edited += byte;
      echo += byte;
    }
  }
  data_ = std::move(edited);
  head_ = 0;
  scan_from_ = std::min(scan_from_, ResumeAt(lowest, line_end.size()));
  return echo;
}

bool LineBuffer::FindLine(const std::string& line_end) {
  if (line_length_ > 0) return true;
  const std::size_t length = line_end.size();
  const std::size_t count = Count();
  if (length == 0 || count < length) return false;
  const char* base = data_.data() + head_;
  std::size_t i = std::min(scan_from_, count);
  while (i + length <= count) {
    // Only positions where the whole terminator still fits are searched.
    const void* hit = std::memchr(base + i, line_end[0], count - length + 1 - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (std::memcmp(base + i, line_end.data(), length) == 0) {
      line_length_ = i + length;
      scan_from_ = line_length_;
      return true;
    }
    ++i;
  }
  scan_from_ = ResumeAt(count, length);
  return false;
}

std::size_t LineBuffer::ReadLine(char* out, std::size_t size) {
  const std::size_t count = std::min(size, line_length_);
  if (count == 0) return 0;
  std::memcpy(out, data_.data() + head_, count);
  line_length_ -= count;
  RemoveFront(count);
  return count;
}

std::size_t LineBuffer::ReadAny(char* out, std::size_t size) {
  const std::size_t count = std::min(size, Count());
  if (count == 0) return 0;
  std::memcpy(out, data_.data() + head_, count);
  line_length_ -= std::min(line_length_, count);
  RemoveFront(count);
  return count;
}

void LineBuffer::DropLine() {
  const std::size_t count = line_length_;
  line_length_ = 0;
  RemoveFront(count);
}

void LineBuffer::Clear() {
  consumed_ += Count();
  data_.clear();
  head_ = 0;
  line_length_ = 0;
  scan_from_ = 0;
}

void LineBuffer::RemoveFront(std::size_t count) {
  head_ += count;
  consumed_ += count;
  // scan_from_ counts from head_, so it moves back by the bytes removed, never below 0.
  scan_from_ -= std::min(scan_from_, count);
  if (head_ == data_.size()) {
    data_.clear();
    head_ = 0;
  }
}
