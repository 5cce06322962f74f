/*
 * Keeps the held bytes between start_ and held_ in a fixed array, writing a terminating zero at
 * held_ after each change that moves held_. Lines are taken by advancing start_; space is
 * reclaimed only by Compact, which moves what is held to the front.
 */
#include "net/http/http_receive_buffer.h"

#include <algorithm>
#include <cstring>

void HttpReceiveBuffer::Commit(std::size_t count) {
  // Clamping to the room left keeps held_ at most kCapacity, so data_[held_] lands in the array's
  // extra byte.
  held_ += std::min(count, kCapacity - held_);
  data_[held_] = '\0';
}

bool HttpReceiveBuffer::TakeOverflow(std::string_view probe) {
  probe = probe.substr(0, kOverflowProbe);
  const std::size_t lf = probe.find('\n');
  if (lf == std::string_view::npos) return false;
  const std::string_view tail = probe.substr(lf);
  Compact();
  const std::size_t at = held_ >= tail.size() ? held_ - tail.size() : 0;
  // The tail overwrites the last held bytes, so the over-long line is cut and ends with the
  // received line feed while the buffer stays full.
  std::memcpy(data_ + at, tail.data(), std::min(tail.size(), kCapacity - at));
  held_ = std::max(held_, at + tail.size());
  data_[held_] = '\0';
  return true;
}

std::optional<std::string_view> HttpReceiveBuffer::TakeLine() {
  const std::string_view held = Held();
  const std::size_t lf = held.find('\n');
  if (lf == std::string_view::npos) {
    Compact();
    return std::nullopt;
  }
  std::string_view line = held.substr(0, lf);
  last_line_cr_ = !line.empty() && line.back() == '\r';
  if (last_line_cr_) line.remove_suffix(1);
  start_ += lf + 1;
  return line;
}

void HttpReceiveBuffer::Consume(std::size_t count) {
  start_ += std::min(count, held_ - start_);
  // Once everything is taken both indexes return to 0, so the next receive needs no move.
  if (start_ == held_) Clear();
}

void HttpReceiveBuffer::Compact() {
  if (start_ == 0) return;
  std::memmove(data_, data_ + start_, held_ - start_);
  held_ -= start_;
  start_ = 0;
  data_[held_] = '\0';
}
