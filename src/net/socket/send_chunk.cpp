/*
 * Keeps one send chunk as a block with two counters: Write appends at write_count_, while Peek and
 * Remove consume from read_count_. When the two counters meet, both drop back to 0 so later writes
 * reuse the whole block. SetSize swaps in a new block and moves the unsent bytes to its start.
 */
#include "net/socket/send_chunk.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kDefaultCapacity = 1514;
}

TBuffer::TBuffer(int capacity) { SetSize(capacity); }

int TBuffer::Write(const void* data, int len) {
  const int count = std::clamp(len, 0, capacity_ - write_count_);
  if (count > 0) std::memcpy(data_.get() + write_count_, data, static_cast<std::size_t>(count));
  write_count_ += count;
  return count;
}

int TBuffer::Peek(const char*& data) const {
  data = data_.get() + read_count_;
  return write_count_ - read_count_;
}

int TBuffer::Remove(int len) {
  const int count = std::clamp(len, 0, write_count_ - read_count_);
  read_count_ += count;
  // Example: with capacity 10 and 6 bytes written, Remove(6) sets both counters to 0, so Write
  // again has all 10 bytes of room.
  if (read_count_ == write_count_) read_count_ = write_count_ = 0;
  return count;
}

void TBuffer::SetSize(int capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  auto block = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
  const int kept = std::min(write_count_ - read_count_, capacity);
  if (kept > 0) std::memcpy(block.get(), data_.get() + read_count_, static_cast<std::size_t>(kept));
  data_ = std::move(block);
  capacity_ = capacity;
  read_count_ = 0;
  write_count_ = kept;
}
