#include "net/socket/line_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Takes every complete line out of `buffer`, reading each in pieces of `piece` bytes.
std::vector<std::string> TakeLines(LineBuffer& buffer, const std::string& line_end,
                                   std::size_t piece = 4096) {
  std::vector<std::string> lines;
  while (buffer.FindLine(line_end)) {
    std::string line;
    char chunk[4096];
    while (buffer.LinePending()) {
      const std::size_t n = buffer.ReadLine(chunk, piece);
      line.append(chunk, n);
    }
    lines.push_back(line);
  }
  return lines;
}

// The plain model: cut `stream` after every terminator; what follows the last one is the rest.
std::vector<std::string> ModelLines(const std::string& stream, const std::string& line_end,
                                    std::string& rest) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = stream.find(line_end, start);
    if (at == std::string::npos) break;
    lines.push_back(stream.substr(start, at + line_end.size() - start));
    start = at + line_end.size();
  }
  rest = stream.substr(start);
  return lines;
}

TEST(LineBuffer, LineSplitAcrossTwoReceivesIsDeliveredOnce) {
  LineBuffer buffer;
  buffer.Append("ab\r", 3);
  EXPECT_FALSE(buffer.FindLine("\r\n"));
  EXPECT_EQ(buffer.LineLength(), 0u);
  buffer.Append("\nc", 2);
  EXPECT_EQ(TakeLines(buffer, "\r\n"), std::vector<std::string>{"ab\r\n"});
  EXPECT_EQ(buffer.Text(), "c");
}

TEST(LineBuffer, TerminatorsOfAnyLengthCutAtEveryPoint) {
  struct Case {
    std::string line_end;
    std::string stream;
  };
  const Case cases[] = {
      {"\r\n", "GET /\r\nHost: x\r\n\r\ntail"},
      {"\n", "one\ntwo\n\nthree"},
      {"END", "aEENDbENDENDcEN"},
      {"\r\n", "\r\r\n\n\r\n\r"},
      {"aba", "abababa xaba"},  // a terminator that overlaps itself
      {std::string("\0\0", 2), std::string("x\0\0\0y\0", 6)},
  };
  for (const Case& c : cases) {
    std::string expected_rest;
    const std::vector<std::string> expected = ModelLines(c.stream, c.line_end, expected_rest);
    // Whole, cut in two at every point, and byte by byte; each read piece of 1 and of 4096.
    for (std::size_t cut = 0; cut <= c.stream.size() + 1; ++cut) {
      for (std::size_t piece : {std::size_t{1}, std::size_t{4096}}) {
        LineBuffer buffer;
        std::vector<std::string> got;
        if (cut <= c.stream.size()) {
          buffer.Append(c.stream.data(), cut);
          got = TakeLines(buffer, c.line_end, piece);
          buffer.Append(c.stream.data() + cut, c.stream.size() - cut);
        } else {
          for (char byte : c.stream) {
            buffer.Append(&byte, 1);
            for (auto& line : TakeLines(buffer, c.line_end, piece)) got.push_back(line);
          }
        }
        for (auto& line : TakeLines(buffer, c.line_end, piece)) got.push_back(line);
        EXPECT_EQ(got, expected) << "end " << c.line_end << " cut " << cut;
        EXPECT_EQ(buffer.Text(), expected_rest) << "end " << c.line_end << " cut " << cut;
      }
    }
  }
}

TEST(LineBuffer, RandomStreamsMatchThePlainModel) {
  std::mt19937 random(1234);
  const std::string ends[] = {"\r\n", "\n", "xyx", "\r\n\r\n"};
  for (int round = 0; round < 400; ++round) {
    const std::string& line_end = ends[round % 4];
    std::string stream;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) stream += "\r\nxy"[random() % 4];
    std::string expected_rest;
    const auto expected = ModelLines(stream, line_end, expected_rest);
    LineBuffer buffer;
    std::vector<std::string> got;
    std::size_t at = 0;
    while (at < stream.size()) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 40, stream.size() - at);
      // Half the time through Reserve/Commit with more room than used, as the socket does.
      if (round % 2) {
        char* room = buffer.Reserve(n + 50);
        std::copy(stream.begin() + at, stream.begin() + at + n, room);
        buffer.Commit(n);
      } else {
        buffer.Append(stream.data() + at, n);
      }
      at += n;
      for (auto& line : TakeLines(buffer, line_end, 1 + random() % 7)) got.push_back(line);
    }
    ASSERT_EQ(got, expected) << stream;
    ASSERT_EQ(buffer.Text(), expected_rest) << stream;
  }
}

TEST(LineBuffer, EditingTable) {
  struct Case {
    const char* held;   // bytes kept from earlier receives
    const char* fresh;  // bytes that just came
    const char* text;   // the held bytes afterwards
    const char* echo;
  };
  const Case cases[] = {
      {"", "plain", "plain", "plain"},
      {"", "ab\bc", "ac", "ab\b \bc"},
      {"abc", "\b\bX", "aX", "\b \b\b \bX"},  // reaches back into the earlier bytes
      {"", "\b\bx", "x", "x"},                // nothing to remove: no echo for it
      {"", "\t", "        ", "        "},
      {"abc", "\tz", "abc     z", "     z"},
      {"", "12345678\t|", "12345678        |", "12345678        |"},
      {"", "ab\r\n\tc", "ab\r\n        c", "ab\r\n        c"},  // columns restart per line
      {"", "a\t\bb", "a      b", "a       \b \bb"},
  };
  for (const Case& c : cases) {
    LineBuffer buffer;
    const std::string held = c.held;
    const std::string fresh = c.fresh;
    buffer.Append(held.data(), held.size());
    buffer.Append(fresh.data(), fresh.size());
    EXPECT_EQ(buffer.Edit(held.size(), "\r\n"), c.echo) << c.held << "|" << c.fresh;
    EXPECT_EQ(buffer.Text(), c.text) << c.held << "|" << c.fresh;
  }
}

TEST(LineBuffer, BackspaceThatRemovesATerminatorJoinsTheLines) {
  LineBuffer buffer;
  buffer.Append("ab\r", 3);
  EXPECT_FALSE(buffer.FindLine("\r\n"));
  buffer.Append("\b\bc\r\n", 5);
  buffer.Edit(3, "\r\n");
  EXPECT_EQ(buffer.Text(), "ac\r\n");
  // The search goes back to where the backspaces reached.
  EXPECT_EQ(TakeLines(buffer, "\r\n"), std::vector<std::string>{"ac\r\n"});
}

TEST(LineBuffer, PendingLineIsNeitherEditedNorSearchedAgain) {
  LineBuffer buffer;
  buffer.Append("ab\ncd", 5);
  ASSERT_TRUE(buffer.FindLine("\n"));
  EXPECT_EQ(buffer.LineLength(), 3u);
  char out[2];
  EXPECT_EQ(buffer.ReadLine(out, 1), 1u);
  // More bytes come while the line is pending: three backspaces stop at the line's end.
  buffer.Append("\b\b\b", 3);
  buffer.Edit(2, "\n");
  EXPECT_EQ(buffer.Text(), "b\n");
  EXPECT_TRUE(buffer.FindLine("\n"));
  EXPECT_EQ(buffer.LineLength(), 2u);
}

TEST(LineBuffer, PartlyReadLineThenPlainReadsKeepTheOrder) {
  LineBuffer buffer;
  buffer.Append("hello\nworld\nrest", 16);
  ASSERT_TRUE(buffer.FindLine("\n"));
  char out[16];
  ASSERT_EQ(buffer.ReadLine(out, 2), 2u);
  EXPECT_EQ(std::string(out, 2), "he");
  // Line mode switched off: the rest of the line heads what follows, as plain bytes.
  buffer.EndLine();
  EXPECT_FALSE(buffer.LinePending());
  EXPECT_EQ(buffer.ReadLine(out, 16), 0u);
  ASSERT_EQ(buffer.ReadAny(out, 7), 7u);
  EXPECT_EQ(std::string(out, 7), "llo\nwor");
  // And back on: the search starts over, from the front.
  buffer.Rescan();
  EXPECT_EQ(TakeLines(buffer, "\n"), std::vector<std::string>{"ld\n"});
  EXPECT_EQ(buffer.Text(), "rest");
}

TEST(LineBuffer, ConsumedCountsReadsDropsAndClears) {
  LineBuffer buffer;
  buffer.Append("a\nbb\nccc", 8);
  EXPECT_EQ(buffer.Consumed(), 0u);
  ASSERT_TRUE(buffer.FindLine("\n"));
  buffer.DropLine();
  EXPECT_EQ(buffer.Consumed(), 2u);
  EXPECT_EQ(buffer.Text(), "bb\nccc");
  buffer.TakeAllAsLine();
  EXPECT_EQ(buffer.LineLength(), 6u);
  char out[8];
  EXPECT_EQ(buffer.ReadLine(out, 8), 6u);
  EXPECT_EQ(buffer.Consumed(), 8u);
  EXPECT_TRUE(buffer.Empty());
  buffer.Append("zz", 2);
  buffer.Clear();
  EXPECT_EQ(buffer.Consumed(), 10u);
  EXPECT_TRUE(buffer.Empty());
  EXPECT_FALSE(buffer.FindLine(""));  // an empty terminator never makes a line
}

}  // namespace
