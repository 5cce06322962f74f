// The build and the bench agree on Shift-JIS: narrow literals are CP932 bytes, and under Wine
// the ANSI code page is 932.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

TEST(Charset, NarrowLiteralIsShiftJis) {
  const std::string hyou = "表";
  ASSERT_EQ(hyou.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(hyou[0]), 0x95);
  EXPECT_EQ(static_cast<unsigned char>(hyou[1]), 0x5C);
  EXPECT_EQ(std::string("ソ"), "\x83\x5C");
}

#ifdef _WIN32
TEST(Charset, AnsiCodePageIs932) { EXPECT_EQ(GetACP(), 932u); }
#endif
