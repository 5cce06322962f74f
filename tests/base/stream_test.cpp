/*
 * Exercises TMemoryStream the way a reader of downloaded documents uses it: write at a position,
 * cut the size back to drop what was written, write again, then read back. Positions are clamped
 * to the data, and a negative size or byte count is refused.
 */
#include "base/stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The moves the HTTP client makes on a document stream: append, cut back, append again.
TEST(TMemoryStream, WriteCutBackAndRead) {
  TMemoryStream s("head:");
  s.SetPosition(5);
  EXPECT_EQ(s.Write("redirect body", 13), 13);
  // After the 13-byte write at 5 the position is 18, so the size returns to 5 and only "head:"
  // stays.
  ASSERT_TRUE(s.SetSize(s.Position() - 13));
  s.SetPosition(s.Size());
  EXPECT_EQ(s.Write("real", 4), 4);
  EXPECT_EQ(s.Bytes(), "head:real");

  // A position below zero becomes 0, and one past the end becomes the size.
  s.SetPosition(-5);
  EXPECT_EQ(s.Position(), 0);
  char buffer[16] = {};
  EXPECT_EQ(s.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "head");
  EXPECT_EQ(s.Read(buffer, 16), 5);
  EXPECT_EQ(s.Read(buffer, 16), 0);
  s.SetPosition(100);
  EXPECT_EQ(s.Position(), s.Size());

  EXPECT_FALSE(s.SetSize(-1));
  // Shrinking below the position pulls the position back to the new size.
  ASSERT_TRUE(s.SetSize(2));
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.Bytes(), "he");
  EXPECT_EQ(s.Write("x", 0), 0);
  EXPECT_EQ(s.Write("x", -3), 0);
  EXPECT_EQ(s.Bytes(), "he");
}

}  // namespace
