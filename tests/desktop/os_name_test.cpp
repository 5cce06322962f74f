#include "desktop/os_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  unsigned long platform, major, minor;
  const char* service_pack;
  const char* expected;
};

// Every rule of the naming, each with the values around it; all with the extended answer,
// so that nothing is appended.
constexpr NameCase kCases[] = {
    {0, 3, 10, "", "Win32s"},
    {0, 0, 0, "", "Win32s"},
    {1, 4, 0, "", "Windows 95 "},
    {1, 4, 0, " C", "Windows 95 OSR2 "},
    {1, 4, 0, " B", "Windows 95 OSR2 "},
    {1, 4, 0, " A", "Windows 95 "},
    {1, 4, 0, "C", "Windows 95 "},  // the mark counts only as the second character
    {1, 4, 0, "CC", "Windows 95 OSR2 "},
    {1, 4, 0, " c", "Windows 95 "},  // letter case matters
    {1, 4, 10, "", "Windows 98 "},
    {1, 4, 10, " A ", "Windows 98 SE "},
    {1, 4, 10, " B", "Windows 98 "},
    {1, 4, 10, "A", "Windows 98 "},
    {1, 4, 90, "", "Windows Millennium Edition"},
    {1, 4, 90, " A", "Windows Millennium Edition"},
    {1, 4, 3, "", "Unknown"},
    {1, 5, 0, "", "Unknown"},
    {1, 3, 95, "", "Unknown"},
    {2, 5, 2, "Service Pack 2", "Windows .NET Server 2003 family, "},
    {2, 5, 1, "Service Pack 3", "Windows XP "},
    {2, 5, 0, "Service Pack 4", "Windows 2000 "},
    {2, 5, 3, "", "Windows NT product family? "},
    {2, 6, 1, "Service Pack 1", "Windows NT product family? "},
    {2, 6, 2, "", "Windows NT product family? "},
    {2, 10, 0, "", "Windows NT product family? "},
    {2, 4, 0, "Service Pack 6", "Windows NT "},
    {2, 3, 51, "", "Windows NT "},
    {3, 10, 0, "", "Unknown"},
    {7, 5, 1, "", "Unknown"},
};

TEST(OsDisplayName, EveryRowOfTheNaming) {
  int registry_reads = 0;
  auto readable = [&] {
    ++registry_reads;
    return true;
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor << " '"
                                    << c.service_pack << "'");
    const OsVersionNumbers version{c.platform, c.major, c.minor, c.service_pack, true};
    EXPECT_EQ(OsDisplayName(version, readable), c.expected);
  }
  // The extended answer never sends the name to the registry.
  EXPECT_EQ(registry_reads, 0);
}

TEST(OsDisplayName, NoAnswerAtAllIsUnknown) {
  bool asked = false;
  EXPECT_EQ(OsDisplayName(std::nullopt, [&] { return asked = true; }), "Unknown");
  EXPECT_FALSE(asked);
}

struct BasicCase {
  unsigned long platform, major, minor;
  bool product_type_readable;
  const char* expected;
  bool registry_asked;
};

// Only the basic structure answered (NT 4.0 before its sixth service pack and older).
constexpr BasicCase kBasicCases[] = {
    {2, 4, 0, true, "Windows NT 4.0", true},
    {2, 4, 0, false, "Windows NT ", true},
    {2, 3, 51, true, "Windows NT 3.51", true},
    {2, 5, 0, true, "Windows 2000 5.0", true},
    {2, 6, 1, true, "Windows NT product family? 6.1", true},
    // Only the NT line goes to the registry.
    {1, 4, 10, true, "Windows 98 ", false},
    {0, 3, 10, true, "Win32s", false},
    {5, 4, 0, true, "Unknown", false},
};

TEST(OsDisplayName, BasicAnswerAppendsTheVersionWhenTheProductTypeReads) {
  for (const BasicCase& c : kBasicCases) {
    SCOPED_TRACE(c.expected);
    bool asked = false;
    const OsVersionNumbers version{c.platform, c.major, c.minor, "", false};
    EXPECT_EQ(OsDisplayName(version,
                            [&] {
                              asked = true;
                              return c.product_type_readable;
                            }),
              c.expected);
    EXPECT_EQ(asked, c.registry_asked);
  }
}

TEST(OsDisplayName, ServicePackTextsOfEveryLength) {
  // A short or empty text has no second character: no edition, and nothing read past its end.
  for (const char* text : {"", " ", "C"}) {
    EXPECT_EQ(OsDisplayName(OsVersionNumbers{1, 4, 0, text, true}, {}), "Windows 95 ");
    EXPECT_EQ(OsDisplayName(OsVersionNumbers{1, 4, 10, text, true}, {}), "Windows 98 ");
  }
}

}  // namespace
