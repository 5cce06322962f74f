/*
 * Walks the chunked framing byte by byte through state_. The exception is kData, where it returns
 * a view of as many data bytes as the input holds. All counters survive between calls, so a size
 * line, CR LF or trailer split across pieces resumes where it stopped.
 */
#include "net/http/http_chunk.h"

#include <algorithm>

#include "base/hex_digit.h"

std::size_t HttpChunkDecoder::Decode(std::string_view in, std::string_view& data) {
  data = {};
  std::size_t pos = 0;
  while (pos < in.size()) {
    const char c = in[pos];
    switch (state_) {
      case State::kSize:
        if (IsHexDigit(c)) {
          // Checked after every digit, so size_ never comes near overflow. For example, "1A" gives
          // 1 and then 26.
          size_ = size_ * 16 + static_cast<std::uint64_t>(HexValue(c));
          ++digits_;
          if (size_ > kMaxChunkSize) return Fail(pos);
          ++pos;
          break;
        }
        // A size line without digits (empty, "-1", "zz") is no chunk at all.
        if (digits_ == 0 || (c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
          return Fail(pos);
        }
        // pos is not advanced, so the ending byte is read again in kExtension. With "5\n", the LF
        // ends the line at once.
        state_ = State::kExtension;
        skipped_ = 0;
        break;
      case State::kExtension:
        ++pos;
        if (c == '\n') {
          state_ = size_ == 0 ? State::kTrailer : State::kData;
          skipped_ = line_ = 0;
        } else if (++skipped_ > kMaxExtension) {
          return Fail(pos);
        }
        break;
      case State::kData: {
        // Returns after a single piece. With size 10 and 4 bytes available, 4 are handed back and
        // the state stays kData.
        const std::uint64_t want = size_ - taken_;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(want, in.size() - pos));
        taken_ += count;
        if (taken_ == size_) state_ = State::kDataEnd;
        data = in.substr(pos, count);
        return pos + count;
      }
      case State::kDataEnd:
      case State::kDataEndLf:
        if (c == '\r' && state_ == State::kDataEnd) {
          state_ = State::kDataEndLf;
        } else if (c == '\n') {
          state_ = State::kSize;
          size_ = taken_ = 0;
          digits_ = 0;
        } else {
          return Fail(pos);
        }
        ++pos;
        break;
      case State::kTrailer:
        ++pos;
        if (++skipped_ > kMaxTrailer) return Fail(pos);
        if (c == '\n') {
          // A line end with no bytes before it is the empty line. Bytes after it are left
          // unconsumed.
          if (line_ == 0) {
            state_ = State::kDone;
            return pos;
          }
          line_ = 0;
        } else if (c != '\r' || line_ > 0) {
          // A CR counts only inside a line: "\r\n" alone is the empty line that ends.
          ++line_;
        }
        break;
      case State::kDone:
      case State::kError:
        return pos;
    }
  }
  return pos;
}
