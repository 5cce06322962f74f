#include "net/http/http_chunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Decoded {
  std::string data;
  HttpChunkDecoder::State state;
  std::size_t consumed = 0;  // bytes taken before the decoder finished (all when it did not)
};

// Feeds `pieces` one after another, each from an exactly sized heap copy so that a read past
// a piece's end is caught by AddressSanitizer.
Decoded DecodePieces(const std::vector<std::string>& pieces) {
  HttpChunkDecoder decoder;
  Decoded out;
  for (const std::string& piece : pieces) {
    std::unique_ptr<char[]> copy(new char[piece.size() ? piece.size() : 1]);
    std::copy(piece.begin(), piece.end(), copy.get());
    std::string_view rest(copy.get(), piece.size());
    while (!rest.empty() && !decoder.Finished()) {
      std::string_view data;
      const std::size_t used = decoder.Decode(rest, data);
      out.data += data;
      out.consumed += used;
      rest.remove_prefix(used);
      if (used == 0) break;
    }
  }
  out.state = decoder.state();
  return out;
}

struct ChunkCase {
  const char* name;
  std::string input;
  std::string data;
  HttpChunkDecoder::State state;
  std::size_t consumed;  // where the decoder stopped
};

using State = HttpChunkDecoder::State;

std::vector<ChunkCase> Cases() {
  const std::string a26(0x1A, 'a');
  const std::string b16(0x10, 'b');
  return {
      {"two chunks then zero", "1A\r\n" + a26 + "\r\n10\r\n" + b16 + "\r\n0\r\n\r\n", a26 + b16,
       State::kDone, 4 + 26 + 2 + 4 + 16 + 2 + 5},
      {"lower-case digits, bare LF", "1a\n" + a26 + "\n0\n\n", a26, State::kDone, 3 + 26 + 1 + 3},
      {"extension skipped", "5;name=val\r\nhello\r\n0;x\r\n\r\n", "hello", State::kDone, 26},
      {"blank before the extension", "5 ;e\r\nhello\r\n0\r\n\r\n", "hello", State::kDone, 18},
      {"trailer of one line", "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n", "abc", State::kDone, 21},
      {"trailer of two lines", "3\r\nabc\r\n0\r\nA: 1\r\nB: 2\n\nrest", "abc", State::kDone, 23},
      {"trailer without its empty line", "3\r\nabc\r\n0\r\nX-T: 1\r\n", "abc", State::kTrailer, 19},
      {"bytes after the end stay unconsumed", "0\r\n\r\nHTTP/1.1 200", "", State::kDone, 5},
      {"data holding CR LF", "4\r\n\r\n\r\n\r\n0\r\n\r\n", "\r\n\r\n", State::kDone, 14},
      {"leading zeros", "0003\r\nxyz\r\n0\r\n\r\n", "xyz", State::kDone, 16},
      {"unfinished", "10\r\nonly-part", "only-part", State::kData, 13},
      // Broken framing is an error, never the end of the body.
      {"empty size line", "\r\n\r\nmore", "", State::kError, 0},
      {"not hexadecimal", "zz\r\nab\r\n0\r\n\r\n", "", State::kError, 0},
      {"negative size", "-1\r\n", "", State::kError, 0},
      {"digit then garbage", "1g\r\nx\r\n", "", State::kError, 1},
      {"second size line empty", "1\r\nx\r\n\r\n", "x", State::kError, 6},
      {"data longer than its size", "3\r\nabcd\r\n0\r\n\r\n", "abc", State::kError, 6},
      {"size too large", "FFFFFFFFFFFFFFFFFF\r\n", "", State::kError, 12},
  };
}

TEST(HttpChunkDecoder, DecodesWholeInput) {
  for (const ChunkCase& c : Cases()) {
    const Decoded d = DecodePieces({c.input});
    EXPECT_EQ(d.data, c.data) << c.name;
    EXPECT_EQ(d.state, c.state) << c.name;
    EXPECT_EQ(d.consumed, c.consumed) << c.name;
  }
}

// The same result however the input is cut into two pieces, and byte by byte.
TEST(HttpChunkDecoder, EveryTruncationGivesTheSameResult) {
  for (const ChunkCase& c : Cases()) {
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      const Decoded d = DecodePieces({c.input.substr(0, cut), c.input.substr(cut)});
      EXPECT_EQ(d.data, c.data) << c.name << " cut at " << cut;
      EXPECT_EQ(d.state, c.state) << c.name << " cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char ch : c.input) bytes.emplace_back(1, ch);
    const Decoded d = DecodePieces(bytes);
    EXPECT_EQ(d.data, c.data) << c.name << " byte by byte";
    EXPECT_EQ(d.state, c.state) << c.name << " byte by byte";
  }
}

// A prefix of a complete body never reaches kDone, and never yields more data than it holds.
TEST(HttpChunkDecoder, PrefixNeverEnds) {
  const std::string body =
      "1A\r\n" + std::string(26, 'a') + "\r\n10\r\n" + std::string(16, 'b') + "\r\n0\r\n\r\n";
  for (std::size_t cut = 0; cut < body.size(); ++cut) {
    const Decoded d = DecodePieces({body.substr(0, cut)});
    EXPECT_NE(d.state, State::kDone) << "cut at " << cut;
    EXPECT_LE(d.data.size(), cut);
  }
}

// Extensions and trailers are skipped, not kept, but a server that sends them for ever must
// not hold the client for ever.
TEST(HttpChunkDecoder, EndlessExtensionOrTrailerIsRefused) {
  using D = HttpChunkDecoder;
  const ChunkCase cases[] = {
      {"extension at its limit", "1;" + std::string(D::kMaxExtension - 1, 'e') + "\nx\n0\n\n", "x",
       State::kDone, 2 + D::kMaxExtension - 1 + 1 + 2 + 3},
      {"endless extension", "1;" + std::string(D::kMaxExtension + 8, 'e'), "", State::kError,
       2 + D::kMaxExtension},
      {"endless trailer", "0\r\n" + std::string(D::kMaxTrailer + 8, 't'), "", State::kError,
       4 + D::kMaxTrailer},
  };
  for (const ChunkCase& c : cases) {
    const Decoded d = DecodePieces({c.input});
    EXPECT_EQ(d.data, c.data) << c.name;
    EXPECT_EQ(d.state, c.state) << c.name;
    EXPECT_EQ(d.consumed, c.consumed) << c.name;
  }
}

TEST(HttpChunkDecoder, ResetStartsAfresh) {
  HttpChunkDecoder decoder;
  std::string_view data;
  decoder.Decode("0\r\n\r\n", data);
  ASSERT_EQ(decoder.state(), State::kDone);
  EXPECT_EQ(decoder.Decode("3\r\nabc", data), 0u);  // done: takes nothing more
  decoder.Reset();
  EXPECT_EQ(decoder.Decode("3\r\nabc", data), 6u);
  EXPECT_EQ(data, "abc");
}

}  // namespace
