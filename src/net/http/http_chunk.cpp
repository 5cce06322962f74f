#include "net/http/http_chunk.h"

#include <algorithm>

#include "base/hex_digit.h"

std::size_t HttpChunkDecoder::Decode(std::string_view in, std::string_view& data) {
  data = {};
  std::size_t pos = 0;
  while (pos < in.size()) {
    switch (state_) {
      case State::kSize:
        if (!IsHexDigit(in[pos])) {
          state_ = State::kSkipToLineEnd;  // this byte may itself be the line feed
          continue;
        }
        size_ = size_ * 16 + static_cast<std::uint64_t>(HexValue(in[pos]));
        if (size_ > kMaxChunkSize) {
          state_ = State::kError;
          return pos;
        }
        ++pos;
        break;
      case State::kSkipToLineEnd:
        if (in[pos++] == '\n') state_ = State::kData;
        break;
      case State::kData: {
        const std::uint64_t want = size_ - taken_;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(want, in.size() - pos));
        taken_ += count;
        if (taken_ == size_) state_ = State::kSkipAfterData;
        if (count > 0) {
          data = in.substr(pos, count);
          return pos + count;
        }
        break;
      }
      case State::kSkipAfterData:
        if (in[pos++] == '\n') {
          state_ = size_ == 0 ? State::kDone : State::kSize;
          size_ = taken_ = 0;
        }
        break;
      case State::kDone:
      case State::kError:
        return pos;
    }
  }
  // A zero-size chunk's data is complete without any byte: move on even at the end of input,
  // so the caller sees the state reached.
  if (state_ == State::kData && size_ == taken_) state_ = State::kSkipAfterData;
  return pos;
}
