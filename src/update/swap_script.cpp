/*
 * Builds the swap script as VBScript lines with the caller's paths and versions spliced into
 * string literals, then joins them with CR LF. The script waits until the mark file is gone or the
 * deadline passes. It swaps the files by renames under On Error Resume Next and moves the backup
 * back if the second rename fails. It then reports the result and starts whatever file is at the
 * target path.
 */
#include "update/swap_script.h"

#include <initializer_list>

namespace {

// No escaping: the text is only wrapped in double quotes.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Both titles already carry their quotes, so they are appended as finished VBScript literals.
constexpr const char* kTitle = "\"（・ω・）ノ  オンラインあっぷでぇと\"";
constexpr const char* kSadTitle = "\"（－ω－）  オンラインあっぷでぇと\"";

}  // namespace

std::string SwapScriptText(const SwapScriptParams& p) {
  const std::initializer_list<std::string> lines = {
      "Option Explicit",
      "Dim fso, wsh, target, fresh, backup, mark, deadline, swapped",
      "Set fso = CreateObject(\"Scripting.FileSystemObject\")",
      "Set wsh = CreateObject(\"WScript.Shell\")",
      "target = " + Quoted(p.target_exe),
      "fresh = " + Quoted(p.new_file),
      "backup = " + Quoted(p.backup_file),
      "mark = " + Quoted(p.running_mark),
      "",
      "MsgBox \"最新版へのアップデートへの準備ができました。\" + Chr(13) + Chr(10) + "
      "\"アップデートを実行します。\", vbInformation, " +
          std::string(kTitle),
      // The old program's file is touched only once its process has ended: the system removes
      // the mark then.
      "deadline = DateAdd(\"s\", " + std::to_string(p.wait_seconds) + ", Now)",
      "Do While fso.FileExists(mark) And Now < deadline",
      "  WScript.Sleep 200",
      "Loop",
      // Renames only: on one volume they need no room and cannot leave half a file.
      "swapped = False",
      "On Error Resume Next",
      "If fso.FileExists(backup) Then fso.DeleteFile backup, True",
      "Err.Clear",
      "fso.MoveFile target, backup",
      "If Err.Number = 0 Then",
      "  fso.MoveFile fresh, target",
      "  If Err.Number = 0 Then",
      "    swapped = True",
      "  Else",
      "    Err.Clear",
      "    fso.MoveFile backup, target",
      "  End If",
      "End If",
      "On Error GoTo 0",
      "If swapped Then",
      "  MsgBox \"Ver " + p.new_version + " に更新しました。\", vbInformation, " + kTitle,
      "Else",
      "  MsgBox \"最新版に置き換えられませんでした。\" + Chr(13) + Chr(10) + "
      "\"これまでのバージョン（Ver " +
          p.old_version + "）をそのまま使います。\", vbExclamation, " + kSadTitle,
      "End If",
      "wsh.Run \"\"\"\" + target + \"\"\"\"",
  };
  std::string text;
  // Every line, the last one included, ends with CR LF.
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}
