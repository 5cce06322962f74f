#include "net/http/http_receive_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends as much of `bytes` as fits, as a receive would; returns how much was taken.
std::size_t Receive(HttpReceiveBuffer& buffer, std::string_view bytes) {
  char* space = buffer.FreeSpace();
  const std::size_t count = std::min(bytes.size(), buffer.FreeCount());
  std::memcpy(space, bytes.data(), count);
  buffer.Commit(count);
  return count;
}

std::vector<std::string> TakeLines(HttpReceiveBuffer& buffer) {
  std::vector<std::string> lines;
  while (auto line = buffer.TakeLine()) lines.emplace_back(*line);
  return lines;
}

TEST(HttpReceiveBuffer, LinesSplitAtLineFeedsWhateverThePieces) {
  const std::string input = "HTTP/1.1 200 OK\r\nA: 1\n\r\nbody\r";
  const std::vector<std::string> expected = {"HTTP/1.1 200 OK", "A: 1", ""};
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    HttpReceiveBuffer buffer;
    Receive(buffer, input.substr(0, cut));
    std::vector<std::string> lines = TakeLines(buffer);
    Receive(buffer, input.substr(cut));
    for (std::string& line : TakeLines(buffer)) lines.push_back(line);
    EXPECT_EQ(lines, expected) << "cut at " << cut;
    EXPECT_EQ(buffer.Held(), "body\r") << "cut at " << cut;
  }
}

TEST(HttpReceiveBuffer, KeepsCrNotBeforeLineFeed) {
  HttpReceiveBuffer buffer;
  Receive(buffer, "a\rb\r\r\n");
  EXPECT_EQ(TakeLines(buffer), std::vector<std::string>{"a\rb\r"});
}

TEST(HttpReceiveBuffer, ConsumeAndRefillUseTheWholeCapacity) {
  HttpReceiveBuffer buffer;
  EXPECT_EQ(Receive(buffer, std::string(5000, 'x')), 5000u);
  buffer.Consume(4000);
  EXPECT_EQ(buffer.FreeCount(), HttpReceiveBuffer::kCapacity - 1000);
  EXPECT_EQ(Receive(buffer, std::string(9000, 'y')), HttpReceiveBuffer::kCapacity - 1000);
  EXPECT_TRUE(buffer.Full());
  EXPECT_EQ(buffer.Held().substr(0, 1000), std::string(1000, 'x'));
  buffer.Consume(100000);
  EXPECT_TRUE(buffer.Held().empty());
}

// A header line longer than the buffer: the probe past the full buffer is dropped until it
// brings the line end, which then ends the cut line; the lines after it are read normally.
TEST(HttpReceiveBuffer, OverlongLineIsCutAndKeepsItsEnd) {
  struct Case {
    std::vector<std::string> probes;  // what arrives after the buffer filled up
    std::string cut_line_tail;        // the last bytes of the cut line
    std::vector<std::string> after;   // lines that follow it
  };
  const Case cases[] = {
      {{"\r\nNext: 1\r\n"}, "xxxx", {"Next: 1"}},
      // bytes before the line feed are lost with the rest of the long line
      {{"yyyyyyyyyyyyyyyyyyyyyyyyy", "zz\r\nN: 2\r\n\r\n"}, "xxxx", {"N: 2", ""}},
      {{"\n"}, "xxx", {}},
      {{"0123456789012345678901234\n"}, "", {}},  // no line feed in the first 25 bytes
  };
  for (const Case& c : cases) {
    HttpReceiveBuffer buffer;
    Receive(buffer, "X-Long: ");
    Receive(buffer, std::string(HttpReceiveBuffer::kCapacity, 'x'));
    ASSERT_TRUE(buffer.Full());
    EXPECT_FALSE(buffer.TakeLine());
    bool taken = false;
    for (const std::string& probe : c.probes) {
      // Exactly sized copies: the buffer must read no further than the probe.
      std::unique_ptr<char[]> copy(new char[probe.size()]);
      std::memcpy(copy.get(), probe.data(), probe.size());
      taken = buffer.TakeOverflow({copy.get(), probe.size()}) || taken;
    }
    std::vector<std::string> lines = TakeLines(buffer);
    if (c.cut_line_tail.empty()) {
      EXPECT_FALSE(taken);
      EXPECT_TRUE(lines.empty());
      EXPECT_TRUE(buffer.Full());
      continue;
    }
    ASSERT_FALSE(lines.empty());
    const std::string& cut = lines.front();
    EXPECT_LE(cut.size(), HttpReceiveBuffer::kCapacity);
    EXPECT_EQ(cut.substr(0, 8), "X-Long: ");
    EXPECT_EQ(cut.substr(cut.size() - c.cut_line_tail.size()), c.cut_line_tail);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.after);
  }
}

}  // namespace
