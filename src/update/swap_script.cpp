#include "update/swap_script.h"

#include <initializer_list>

std::string SwapScriptText(const std::string& new_file, const std::string& target_exe) {
  const std::string quoted_target = "\"" + target_exe + "\"";
  const std::initializer_list<std::string> lines = {
      "Dim fso,wsh",
      "Set FSO = CreateObject(\"Scripting.FileSystemObject\")",
      "",
      "MsgBox \"最新版へのアップデートへの準備ができました。\" + Chr(13) + Chr(10) + "
      "\"アップデートを実行します。\", vbInformation, \"（・ω・）ノ  オンラインあっぷでぇと\"",
      // A failed copy must not end the script with a bare error box: the old program stays
      // where it was, the user is told, and the Run below starts it again.
      "On Error Resume Next",
      "FSO.CopyFile \"" + new_file + "\", " + quoted_target,
      "If Err.Number <> 0 Then MsgBox \"最新版をコピーできませんでした。\" + Chr(13) + Chr(10) + "
      "\"これまでのバージョンをそのまま使います。\", vbExclamation, "
      "\"（－ω－）  オンラインあっぷでぇと\"",
      "On Error GoTo 0",
      "Set wsh = CreateObject(\"WScript.Shell\")",
      "wsh.Run \"\"" + quoted_target + "\"\"",
  };
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}
