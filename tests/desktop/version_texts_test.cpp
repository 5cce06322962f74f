/*
 * Checks three text builders. One groups a digit string with a separator and a list of group
 * sizes, one gives a byte total as rounded kilobytes grouped that way, and one gives a memory load
 * as a percent.
 */
#include "desktop/version_texts.h"

#include <gtest/gtest.h>

namespace {

struct GroupCase {
  const char* digits;
  const char* separator;
  const char* sizes;
  const char* expected;
};

// Sizes are listed from the right and split by ';'. A closing 0 repeats the last size. Without it,
// the digits left over form one run, so "3;2" turns 123456789 into "1234,56,789". A size list of
// "0" or "" leaves the digits ungrouped, and so does an empty separator.
constexpr GroupCase kGroupCases[] = {
    {"1", ",", "3;0", "1"},
    {"123", ",", "3;0", "123"},
    {"1234", ",", "3;0", "1,234"},
    {"511488", ",", "3;0", "511,488"},
    {"1234567", ",", "3;0", "1,234,567"},
    {"1234567890", ".", "3;0", "1.234.567.890"},
    {"1234567", "\xA0", "3;0",
     "1\xA0"
     "234\xA0"
     "567"},                                      // a one-byte no-break space
    {"1234567", "'", "3", "1234'567"},            // one group, then the rest
    {"123456789", ",", "3;2;0", "12,34,56,789"},  // a three, then twos
    {"123456789", ",", "3;2", "1234,56,789"},
    {"123456789", ",", "0", "123456789"},  // no grouping
    {"123456789", ",", "", "123456789"},
    {"1234567", "", "3;0", "1234567"},  // an empty separator
    {"", ",", "3;0", ""},
};

TEST(GroupDigits, LocaleGroupings) {
  for (const GroupCase& c : kGroupCases) {
    SCOPED_TRACE(testing::Message() << c.digits << " with '" << c.sizes << "'");
    EXPECT_EQ(GroupDigits(c.digits, DigitGrouping{c.separator, c.sizes}), c.expected);
  }
}

struct MemoryCase {
  std::uint64_t bytes;
  const char* expected;
};

// Bytes are divided by 1024 and rounded half up. 523,763,712 is exactly 511,488 KB. Adding 512
// gives 511,488.5, which rounds to 511,489. Taking 512 away gives 511,487.5, which rounds to
// 511,488, and taking 513 away gives 511,487.
constexpr MemoryCase kMemoryCases[] = {
    {523'763'712, "511,488 KB"},
    {523'763'712 + 511, "511,488 KB"},  // below half a kilobyte: down
    {523'763'712 + 512, "511,489 KB"},  // half a kilobyte: up
    {523'763'712 - 512, "511,488 KB"},
    {523'763'712 - 513, "511,487 KB"},
    {1024, "1 KB"},
    {1'048'576'000, "1,024,000 KB"},
    {4'294'967'295, "4,194,304 KB"},
    // Past 4 GiB the total is shown in full, not cut to 32 bits.
    {4'294'967'296, "4,194,304 KB"},
    {25'769'803'776, "25,165,824 KB"},
};

TEST(TotalMemoryText, KilobytesRoundedAndGrouped) {
  for (const MemoryCase& c : kMemoryCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TotalMemoryText(c.bytes, DigitGrouping{",", "3;0"}), c.expected);
  }
  EXPECT_EQ(TotalMemoryText(523'763'712, DigitGrouping{".", "3;0"}), "511.488 KB");
  // With "3;2;0", 25,165,824 keeps 824 as its first group and then splits into twos:
  // "2,51,65,824".
  EXPECT_EQ(TotalMemoryText(25'769'803'776, DigitGrouping{",", "3;2;0"}), "2,51,65,824 KB");
}

TEST(MemoryLoadText, NumberSpacePercent) {
  // The load is written as a number, a space and "%", with 0 and 100 kept as they are.
  EXPECT_EQ(MemoryLoadText(45), "45 %");
  EXPECT_EQ(MemoryLoadText(0), "0 %");
  EXPECT_EQ(MemoryLoadText(100), "100 %");
}

}  // namespace
