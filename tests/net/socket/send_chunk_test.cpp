/*
 * Tests TBuffer as a single send chunk. Write appends only what fits after the unsent bytes, and
 * Peek points at the unsent run from its front. Remove drops bytes that were sent. Space freed at
 * the front is reused only once everything has been removed, and then writing starts from the
 * beginning again.
 */
#include "net/socket/send_chunk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the run that Peek points at into a string, so the tests can compare contents directly.
std::string Unsent(const TBuffer& buffer) {
  const char* data = nullptr;
  const int count = buffer.Peek(data);
  return std::string(data, static_cast<std::size_t>(count));
}

TEST(TBuffer, WritesWhatFitsAndSendsFromTheFront) {
  TBuffer buffer(8);
  EXPECT_EQ(buffer.Write("abcde", 5), 5);
  EXPECT_EQ(buffer.Write("fghij", 5), 3);  // only three fit
  EXPECT_EQ(Unsent(buffer), "abcdefgh");
  EXPECT_EQ(buffer.Remove(3), 3);
  EXPECT_EQ(Unsent(buffer), "defgh");
  EXPECT_EQ(buffer.Write("x", 1), 0);  // full until everything is sent
  EXPECT_EQ(buffer.Remove(100), 5);
  EXPECT_EQ(Unsent(buffer), "");
  EXPECT_EQ(buffer.Write("xyz", 3), 3);  // empty again: filled from the start
  EXPECT_EQ(Unsent(buffer), "xyz");
  EXPECT_EQ(buffer.Remove(-1), 0);
  EXPECT_EQ(buffer.Write("q", -5), 0);
}

// A size of zero or less falls back to 1514. Growing keeps the unsent bytes and adds room after
// them; shrinking cuts the unsent run down to the new size.
TEST(TBuffer, DefaultCapacityAndResize) {
  EXPECT_EQ(TBuffer(0).Size(), 1514);
  EXPECT_EQ(TBuffer(-3).Size(), 1514);
  TBuffer buffer(4);
  buffer.Write("abcd", 4);
  buffer.Remove(1);
  buffer.SetSize(10);
  EXPECT_EQ(buffer.Size(), 10);
  EXPECT_EQ(Unsent(buffer), "bcd");
  EXPECT_EQ(buffer.Write("efghijklmn", 10), 7);
  EXPECT_EQ(Unsent(buffer), "bcdefghijk");
  buffer.SetSize(2);
  EXPECT_EQ(Unsent(buffer), "bc");
}

}  // namespace
