/*
 * Builds the update window's status and confirmation texts and works out the progress-bar
 * percentage.
 */
#include "update/update_texts.h"

#include <array>

std::string StatusText(int code) {
  // Each entry's index is the agent status code it labels.
  static constexpr std::array<const char*, 11> kTexts = {
      "正常終了",
      "エラー",
      "情報ファイルの取得に失敗",
      "すでに最新版です",
      "最新版がリリースされています",
      "データの取得に失敗",
      "ファイルの作成に失敗",
      "インターネットに接続できません",
      "開発時エラー（プログラム作者に連絡してください）",
      "更新情報の署名を確認できません",
      "サーバが応答しません",
  };
  if (code < 0 || code >= static_cast<int>(kTexts.size())) return "未定義なエラー";
  return kTexts[static_cast<std::size_t>(code)];
}

std::string ConfirmDownloadText(const std::string& new_ver) {
  return "Ver " + new_ver + " にバージョンアップが可能です。\n\rアップデートしますか？";
}

int GaugePercent(std::int32_t min, std::int32_t max, std::int32_t progress) {
  // The range is taken in 64 bits before any multiplying: min 0, max 200 and progress 50 give
  // 50*100/200 = 25.
  const std::int64_t range = static_cast<std::int64_t>(max) - min;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<std::int64_t>(progress) - min) * 100 / range);
}
