// The swap script's exact bytes: Shift-JIS, CR LF, the paths inserted as they are.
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

TEST(SwapScript, ExactLines) {
  // Blanks and a Shift-JIS name whose second byte is 0x5C ("表") in the paths.
  const std::string new_file = "C:\\Program Files\\ソフト表\\temp.bin";
  const std::string target = "C:\\Program Files\\ソフト表\\Quorvel.exe";
  const std::vector<std::string> lines = SplitCrLf(SwapScriptText(new_file, target));

  const std::vector<std::string> expected = {
      "Dim fso,wsh",
      "Set FSO = CreateObject(\"Scripting.FileSystemObject\")",
      "",
      "MsgBox \"最新版へのアップデートへの準備ができました。\" + Chr(13) + Chr(10) + "
      "\"アップデートを実行します。\", vbInformation, \"（・ω・）ノ  オンラインあっぷでぇと\"",
      "On Error Resume Next",
      "FSO.CopyFile \"C:\\Program Files\\ソフト表\\temp.bin\", "
      "\"C:\\Program Files\\ソフト表\\Quorvel.exe\"",
      "If Err.Number <> 0 Then MsgBox \"最新版をコピーできませんでした。\" + Chr(13) + "
      "Chr(10) + \"これまでのバージョンをそのまま使います。\", vbExclamation, "
      "\"（－ω－）  オンラインあっぷでぇと\"",
      "On Error GoTo 0",
      "Set wsh = CreateObject(\"WScript.Shell\")",
      "wsh.Run \"\"\"C:\\Program Files\\ソフト表\\Quorvel.exe\"\"\"",
  };
  EXPECT_EQ(lines, expected);
}

TEST(SwapScript, ShiftJisBytesAndLineEnds) {
  const std::string text = SwapScriptText("a", "b");
  // The message box title, byte for byte in code page 932.
  const std::string title =
      "\x81\x69\x81\x45\x83\xD6\x81\x45\x81\x6A\x83\x6D\x20\x20\x83\x49\x83\x93\x83\x89\x83\x43"
      "\x83\x93\x82\xA0\x82\xC1\x82\xD5\x82\xC5\x82\xA5\x82\xC6";
  EXPECT_NE(text.find(title), std::string::npos);
  // Every LF has its CR, and there is no lone CR.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
    }
  }
  // The copy line and the run line as counted out: "FSO.CopyFile \"" is 14 characters and
  // "wsh.Run \"\"\"" 11.
  EXPECT_NE(text.find(std::string("FSO.CopyFile \"") + "a" + "\", \"" + "b" + "\"\r\n"),
            std::string::npos);
  EXPECT_NE(text.find(std::string("wsh.Run \"\"\"") + "b" + "\"\"\"\r\n"), std::string::npos);
}

}  // namespace
