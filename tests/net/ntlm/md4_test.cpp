#include "net/ntlm/md4.h"

#include <gtest/gtest.h>

#include "test_bytes.h"

namespace {

// The test suite of RFC 1320, appendix A.5.
const std::pair<std::string, std::string> kRfc1320Suite[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"message digest", "d9130a8164549fe818874806e1c7014b"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "043f8582f241db351ce627e153e7f0e4"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(Md4, ReproducesTheRfc1320Suite) {
  for (const auto& [message, digest] : kRfc1320Suite) {
    EXPECT_EQ(Hex(Md4Digest(message)), digest) << message;
  }
}

TEST(Md4, PiecewiseUpdatesGiveTheSameDigest) {
  // Splits at every position of the 80-byte message cross the 55/56/64-byte boundaries of
  // the block buffer and the padding.
  const auto& [message, digest] = kRfc1320Suite[6];
  for (std::size_t cut = 0; cut <= message.size(); ++cut) {
    Md4Context context;
    Md4Init(context);
    Md4Update(context, std::string_view(message).substr(0, cut));
    Md4Update(context, "");
    Md4Update(context, std::string_view(message).substr(cut));
    EXPECT_EQ(Hex(Md4Final(context)), digest) << cut;
  }
  // Messages whose length leaves 55, 56 and 63 bytes in the last block.
  for (const std::size_t length : {55u, 56u, 63u, 64u, 119u, 120u}) {
    const std::string message(length, 'q');
    Md4Context context;
    Md4Init(context);
    for (const char c : message) Md4Update(context, std::string_view(&c, 1));
    EXPECT_EQ(Md4Final(context), Md4Digest(message)) << length;
  }
}

TEST(Md4, KnownDigestsAroundTheBlockBoundary) {
  // Reference digests of 'q' repeated, computed with OpenSSL's MD4.
  EXPECT_EQ(Hex(Md4Digest(std::string(55, 'q'))), "052c1f0c44784453fb6c6c840cce13c8");
  EXPECT_EQ(Hex(Md4Digest(std::string(56, 'q'))), "724a3377d6b13ad69cb909fc7b611ffc");
  EXPECT_EQ(Hex(Md4Digest(std::string(64, 'q'))), "200ae97c0519314adaaa37e96dcac49b");
}

TEST(Md4, RefusesAContextThatIsNotInitialized) {
  const auto expect_refused = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no MD4Exception";
    } catch (const MD4Exception& e) {
      EXPECT_STREQ(e.what(), "MD4 not initialized");
    }
  };
  Md4Context fresh;
  expect_refused([&] { Md4Update(fresh, "abc"); });
  expect_refused([&] { Md4Update(fresh, ""); });
  expect_refused([&] { Md4Final(fresh); });

  Md4Context used;
  Md4Init(used);
  Md4Update(used, "abc");
  EXPECT_EQ(Hex(Md4Final(used)), "a448017aaf21d8525fc10ae87aa6729d");
  expect_refused([&] { Md4Update(used, "abc"); });
  expect_refused([&] { Md4Final(used); });

  Md4Init(used);  // and usable again after a new Md4Init
  EXPECT_EQ(Hex(Md4Final(used)), "31d6cfe0d16ae931b73c59d7e0c089c0");
}

TEST(Md4, ExceptionIsAQuorvelError) {
  Md4Context context;
  EXPECT_THROW(Md4Final(context), QuorvelError);
}

}  // namespace
