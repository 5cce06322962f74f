// Byte streams handed to components that read or write documents (the HTTP client's document
// and request bodies): a position, a size that can be cut back, reads and writes at the
// position.
#pragma once

#include <cstdint>
#include <string>

class TStream {
 public:
  virtual ~TStream() = default;
  virtual std::int64_t Position() const = 0;
  // Moves to `position`, kept within 0 and Size().
  virtual void SetPosition(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
  // Cuts the stream to `size` bytes (or extends it with zeros); the position stays within it.
  // Returns false when the stream could not be changed.
  virtual bool SetSize(std::int64_t size) = 0;
  // Up to `count` bytes from the position, which moves past them: the count read, 0 at the end.
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  // Writes at the position, which moves past them: the count written (less on failure).
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
};

// A stream over bytes in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  bool SetSize(std::int64_t size) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};
