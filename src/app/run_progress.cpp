#include "app/run_progress.h"

std::string FormatCount(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t cut = digits.size(); cut > 3; cut -= 3) digits.insert(cut - 3, 1, ',');
  return digits;
}

std::string RunProgressText(std::uint64_t files, std::string_view where) {
  // The count first: a long path is cut at the bar's right edge, the count never.
  std::string text = "一覧を作成中… " + FormatCount(files) + " 件（Esc キーで中止）　";
  text.append(where);
  return text;
}

std::string RunStoppedText(std::uint64_t files) {
  return "一覧の作成を中止しました（" + FormatCount(files) + " 件）";
}

std::string RunFinishedText(std::uint64_t files) {
  return "一覧を作成しました（" + FormatCount(files) + " 件）";
}
