/*
 * Implements the memory stream over a std::string whose position stays between 0 and the size:
 * reads stop at the end, and writes past the end grow the string.
 */
#include "base/stream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::SetPosition(std::int64_t position) {
  position_ = std::clamp<std::int64_t>(position, 0, Size());
}

bool TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) return false;
  bytes_.resize(static_cast<std::size_t>(size));
  // After a cut from 10 bytes to 4 with the position at 7, the position becomes 4.
  position_ = std::min(position_, size);
  return true;
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  const std::int64_t available = Size() - position_;
  // With 10 bytes, position 8 and count 5, n is 2; a negative count reads nothing and leaves the
  // position.
  const std::int32_t n = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, available));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const std::size_t end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(count);
  // Because the position is never past the end, growing only adds the bytes being written.
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = static_cast<std::int64_t>(end);
  return count;
}
