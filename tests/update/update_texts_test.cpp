// The update window's texts and the progress bar's percentage.
#include "update/update_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Codes 0 through 10 each have their own text; every other int shown here, from 11 and -1 to both
// int limits, falls back to one shared text.
TEST(StatusText, EveryCode) {
  const std::pair<int, const char*> cases[] = {
      {0, "正常終了"},
      {1, "エラー"},
      {2, "情報ファイルの取得に失敗"},
      {3, "すでに最新版です"},
      {4, "最新版がリリースされています"},
      {5, "データの取得に失敗"},
      {6, "ファイルの作成に失敗"},
      {7, "インターネットに接続できません"},
      {8, "開発時エラー（プログラム作者に連絡してください）"},
      {9, "更新情報の署名を確認できません"},
      {10, "サーバが応答しません"},
      {11, "未定義なエラー"},
      {-1, "未定義なエラー"},
      {INT_MIN, "未定義なエラー"},
      {INT_MAX, "未定義なエラー"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(StatusText(code), text) << code;
}

// The break is LF followed by CR, in that order, which the suffix check starting at the LF pins
// down.
TEST(ConfirmDownloadText, VersionFirstThenLineFeedCarriageReturnThenTheQuestion) {
  const std::string text = ConfirmDownloadText("2.0.1.0");
  EXPECT_EQ(text.rfind("Ver 2.0.1.0 ", 0), 0u);
  const std::size_t lf = text.find('\n');
  ASSERT_NE(lf, std::string::npos);
  EXPECT_EQ(text.substr(0, lf), "Ver 2.0.1.0 にバージョンアップが可能です。");
  EXPECT_EQ(text.substr(lf), "\n\rアップデートしますか？");
}

// The percent is rounded down over the range: 1 of 3 gives 33, and 15 in 10..20 gives 50. An empty
// range gives 0 whatever the progress. For 30000000 of 40000000, progress times 100 is 3e9, beyond
// 2147483647, so the sum needs a wider type, and INT_MAX / 2 comes out at 49.
TEST(GaugePercent, Table) {
  struct Case {
    std::int32_t min, max, progress;
    int percent;
  };
  const Case cases[] = {
      {0, 100, 0, 0},
      {0, 100, 42, 42},
      {0, 100, 100, 100},
      {0, 3, 1, 33},
      {0, 3, 2, 66},
      {0, 0, 0, 0},
      {0, 0, 5, 0},
      {10, 20, 15, 50},
      {0, 2705000, 2705000, 100},
      // 40 MB: progress * 100 would overflow 32 bits.
      {0, 40000000, 30000000, 75},
      {0, INT_MAX, INT_MAX, 100},
      {0, INT_MAX, INT_MAX / 2, 49},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GaugePercent(c.min, c.max, c.progress), c.percent)
        << c.min << " " << c.max << " " << c.progress;
  }
}

}  // namespace
