// One chunk of a socket's send queue: bytes written at the end, sent from the front.
#pragma once

#include <memory>

class TBuffer {
 public:
  // A capacity of 0 or less means 1514 bytes.
  explicit TBuffer(int capacity);

  int Size() const { return capacity_; }
  // Copies as many of the `len` bytes as fit after the stored ones; returns how many.
  int Write(const void* data, int len);
  // The unsent bytes: their address (through `data`) and count; 0 when there are none.
  int Peek(const char*& data) const;
  // Marks up to `len` unsent bytes as sent and returns how many. When every stored byte is
  // sent, the chunk is empty again and can be refilled from its start.
  int Remove(int len);
  // A new block of `capacity` bytes; the unsent bytes move into it (as many as fit).
  void SetSize(int capacity);

 private:
  std::unique_ptr<char[]> data_;
  int capacity_ = 0;
  int write_count_ = 0;
  int read_count_ = 0;
};
