// The swap script's text: Shift-JIS, CR LF, the paths quoted where the script uses them, the
// old program renamed before the new one moves in and put back when that fails. What the
// script does under the real Script Host is checked by the update's end-to-end test.
#include "update/swap_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      EXPECT_EQ(start, text.size()) << "text after the last CR LF";
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

std::size_t LineOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return i;
  }
  ADD_FAILURE() << "no line: " << line;
  return lines.size();
}

SwapScriptParams Params() {
  // Blanks and a Shift-JIS name whose second byte is 0x5C ("表") in the paths.
  SwapScriptParams p;
  p.new_file = "C:\\Program Files\\ソフト表\\Quorvel.update\\temp.bin";
  p.target_exe = "C:\\Program Files\\ソフト表\\Quorvel.exe";
  p.backup_file = "C:\\Program Files\\ソフト表\\Quorvel.update\\previous.exe";
  p.running_mark = "C:\\Program Files\\ソフト表\\Quorvel.update\\running.lock";
  p.new_version = "2.0.1.0";
  p.old_version = "2.0.0.134";
  p.wait_seconds = 30;
  return p;
}

TEST(SwapScript, TheStepsInTheirOrder) {
  const std::vector<std::string> lines = SplitCrLf(SwapScriptText(Params()));
  const std::size_t target = LineOf(lines, "target = \"C:\\Program Files\\ソフト表\\Quorvel.exe\"");
  const std::size_t fresh =
      LineOf(lines, "fresh = \"C:\\Program Files\\ソフト表\\Quorvel.update\\temp.bin\"");
  const std::size_t backup =
      LineOf(lines, "backup = \"C:\\Program Files\\ソフト表\\Quorvel.update\\previous.exe\"");
  const std::size_t question = LineOf(
      lines,
      "MsgBox \"最新版へのアップデートへの準備ができました。\" + Chr(13) + Chr(10) + "
      "\"アップデートを実行します。\", vbInformation, \"（・ω・）ノ  オンラインあっぷでぇと\"");
  const std::size_t mark =
      LineOf(lines, "mark = \"C:\\Program Files\\ソフト表\\Quorvel.update\\running.lock\"");
  const std::size_t wait = LineOf(lines, "Do While fso.FileExists(mark) And Now < deadline");
  const std::size_t limit = LineOf(lines, "deadline = DateAdd(\"s\", 30, Now)");
  const std::size_t old_out = LineOf(lines, "fso.MoveFile target, backup");
  const std::size_t new_in = LineOf(lines, "  fso.MoveFile fresh, target");
  const std::size_t put_back = LineOf(lines, "    fso.MoveFile backup, target");
  const std::size_t told_new = LineOf(lines,
                                      "  MsgBox \"Ver 2.0.1.0 に更新しました。\", vbInformation, "
                                      "\"（・ω・）ノ  オンラインあっぷでぇと\"");
  const std::size_t told_old =
      LineOf(lines,
             "  MsgBox \"最新版に置き換えられませんでした。\" + Chr(13) + Chr(10) + "
             "\"これまでのバージョン（Ver 2.0.0.134）をそのまま使います。\", vbExclamation, "
             "\"（－ω－）  オンラインあっぷでぇと\"");
  const std::size_t run = LineOf(lines, "wsh.Run \"\"\"\" + target + \"\"\"\"");
  EXPECT_LT(target, question);
  EXPECT_LT(fresh, question);
  EXPECT_LT(backup, question);
  EXPECT_LT(mark, question);
  EXPECT_LT(question, limit);
  EXPECT_LT(limit, wait);
  EXPECT_LT(wait, old_out);
  EXPECT_LT(old_out, new_in);
  EXPECT_LT(new_in, put_back);
  EXPECT_LT(put_back, told_new);
  EXPECT_LT(told_new, told_old);
  EXPECT_LT(told_old, run);
  // No copy over the program: a copy that fails half-way leaves half a program.
  for (const std::string& line : lines) EXPECT_EQ(line.find("CopyFile"), std::string::npos);
}

TEST(SwapScript, ShiftJisBytesAndLineEnds) {
  const std::string text = SwapScriptText(Params());
  // The message box title, byte for byte in code page 932.
  const std::string title =
      "\x81\x69\x81\x45\x83\xD6\x81\x45\x81\x6A\x83\x6D\x20\x20\x83\x49\x83\x93\x83\x89\x83\x43"
      "\x83\x93\x82\xA0\x82\xC1\x82\xD5\x82\xC5\x82\xA5\x82\xC6";
  EXPECT_NE(text.find(title), std::string::npos);
  // "表" is 95 5C: the path keeps both bytes.
  EXPECT_NE(text.find("\x95\x5C\\Quorvel.exe\""), std::string::npos);
  // Every LF has its CR, and there is no lone CR.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
    }
  }
}

}  // namespace
