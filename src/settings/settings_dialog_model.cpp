/*
 * Maps settings dialog controls to fields of a ZProSetting by control name. It also holds the page
 * and placeholder tables that the dialog builds its list, tabs and context menu from. The tables
 * are fixed arrays handed out as spans; their order is the order shown on screen, and a
 * placeholder's index is also its menu id offset. The history update and path joining work only on
 * their arguments and need no window.
 */
#include "settings/settings_dialog_model.h"

#include <vector>

#include "base/cp932_text.h"

// Names are compared in order until one matches. Any other name, including the empty one that
// ControlName gives for an unknown id, gets nullptr, and the caller then leaves the record alone.
std::string* EditBoxField(ZProSetting& rec, std::string_view control_name) {
  if (control_name == "ZRKSDelFormat") return &rec.DelFormat;
  if (control_name == "ZRKSFormat") return &rec.Format;
  if (control_name == "ZRKSExHidemaruPath") return &rec.HidemaruPath;
  if (control_name == "ZRKSExEmeditorPath") return &rec.EmEditorPath;
  return nullptr;
}

bool* CheckBoxField(ZProSetting& rec, std::string_view control_name) {
  if (control_name == "ZRKSAutoClip") return &rec.AutoClip;
  if (control_name == "ZRKSAutoClear") return &rec.AutoClear;
  if (control_name == "ZRKSFolderSearch") return &rec.FolderSearch;
  if (control_name == "ZRKSWindowPositionFlg") return &rec.WindowPositionFlg;
  if (control_name == "ZRKSWindowSizeFlg") return &rec.WindowSizeFlg;
  if (control_name == "ZRKSAutoTasktray") return &rec.AutoTasktray;
  if (control_name == "ZRKSExitCheck") return &rec.ExitCheck;
  if (control_name == "ZRKSExHidemaru") return &rec.IsHidemaru;
  if (control_name == "ZRKSExEmeditor") return &rec.IsEmEditor;
  if (control_name == "ZRKSViewStop") return &rec.ViewStopFlg;
  if (control_name == "ZRKSStartMinimize") return &rec.StartMinimize;
  return nullptr;
}

namespace {

// Order matters here: index 2 is the page added only with ExPassword, and the list box index picks
// both the page and its hint.
constexpr SettingPage kPages[] = {
    {"ZRKSCustumSetting", "基本設定", "このプログラムの基本設定を行います"},
    {"ZRKSWindowSetting", "表示設定", "このプログラムの表示設定を行います"},
    {"ZRKSExSetting", "隠し機能設定", "禁断の隠し機能を設定します"},
};

using enum PlaceholderKind;
// An item's index in this array, separators included, is the offset of its menu id. Inserting an
// item therefore shifts the ids of every item after it.
constexpr PlaceholderItem kPlaceholderItems[] = {
    {"ZRKSPFileFullPath", kInsert, "ファイルフルパス", "$FileFullPath"},
    {"ZRKSPFileName", kInsert, "ファイル名", "$FileName"},
    {"ZRKSPFilePath", kInsert, "ファイルパス", "$FilePath"},
    {"ZRKSPFileExt", kInsert, "ファイル拡張子", "$FileExt"},
    {"ZRKSPFileTime", kInsert, "ファイルタイムスタンプ", "$FileTime"},
    {"ZRKSPExFullPath", kInsert, "ファイル除外文字抜きフルパス", "$FileExFullPath"},
    {"ZRKSPExPath", kInsert, "ファイル除外文字抜きパス", "$FileExPath"},
    {"N1", kSeparator, nullptr, nullptr},
    {"ZRKSPFileVer", kInsert, "ファイルバージョン", "$FileVer"},
    {"ZRKSPBrunch", kInsert, "ファイルブランチ・タグ", "$FileBrunch"},
    {"N2", kSeparator, nullptr, nullptr},
    {"ZRKSPSlashFullPath", kInsert, "ファイルフルパス(/編集あり)", "$SlashFileFullPath"},
    {"ZRKSPSlashFilePath", kInsert, "ファイルパス(/編集あり)", "$SlashFilePath"},
    {"ZRKSPSlashExFullPath", kInsert, "ファイル除外文字抜きフルパス(/編集あり)",
     "$SlashFileExFullPath"},
    {"ZRKSPSlashExPath", kInsert, "ファイル除外文字抜きパス(/編集あり)", "$SlashFileExPath"},
    {"N3", kSeparator, nullptr, nullptr},
    // The template's own escape for a TAB, expanded when a line is made.
    {"ZRKSPTab", kInsert, "タブ文字", "\\t"},
    {"ZRKSPClear", kClear, "クリア", nullptr},
};

}  // namespace

std::span<const SettingPage> SettingPages() { return kPages; }

std::span<const PlaceholderItem> PlaceholderMenuItems() { return kPlaceholderItems; }

const PlaceholderItem* FindPlaceholderItem(std::string_view name) {
  for (const PlaceholderItem& item : kPlaceholderItems) {
    if (name == item.name) return &item;
  }
  return nullptr;
}

bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && cp932::AsciiUpper(a) == cp932::AsciiUpper(b);
}

// For example, take history [B, a, c, ...] and format "b" with a case-blind same_text. B is erased
// and "b" goes in front as typed, giving [b, a, c, ...], still ten long. With no match the list
// grows to eleven, and the old tenth entry is not copied back.
void UpdateFormatHistory(std::array<std::string, 10>& history, const std::string& format,
                         const SameTextFunction& same_text) {
  std::vector<std::string> list(history.begin(), history.end());
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (same_text(*it, format)) {
      // Only the first match is removed. Erasing invalidates the iterator, so the loop must break
      // at once.
      list.erase(it);
      break;
    }
  }
  list.insert(list.begin(), format);
  // Ten entries always remain: an eleventh, if any, is dropped.
  for (std::size_t i = 0; i < history.size(); ++i) history[i] = std::move(list[i]);
}

namespace {

// Whether the last character of `text` is a backslash (a trail byte 0x5C is not one).
bool EndsWithSeparator(std::string_view text) {
  std::size_t last = std::string_view::npos;
  // Steps from the start of one character to the start of the next, so last ends at the start of
  // the final character. An empty text leaves last at npos, and the function returns false.
  for (std::size_t pos = 0; pos < text.size(); pos += cp932::CharLength(text, pos)) last = pos;
  // The final character counts only if it is one byte long. For "C:\dir\" last is 6 and the size
  // is 7, so the result is true.
  return last != std::string_view::npos && text.size() - last == 1 && text[last] == '\\';
}

}  // namespace

std::string ResolveTypedDirectory(std::string_view base, std::string_view typed) {
  const bool has_drive =
      typed.size() >= 2 && typed[1] == ':' &&
      ((typed[0] >= 'A' && typed[0] <= 'Z') || (typed[0] >= 'a' && typed[0] <= 'z'));
  // When there is no base to resolve against, typed also comes back unchanged.
  if (has_drive || typed.starts_with("\\\\") || base.empty()) return std::string(typed);
  if (typed.starts_with("\\")) {
    // Only the colon at index 1 is checked for base's drive. Base "D:\work" and typed "\tmp" give
    // "D:\tmp", while a UNC base leaves typed as it is.
    const bool base_has_drive = base.size() >= 2 && base[1] == ':';
    return base_has_drive ? std::string(base.substr(0, 2)) + std::string(typed)
                          : std::string(typed);
  }
  std::string joined(base);
  // Base "D:\work" and "sub" give "D:\work\sub". Base "D:\" already ends in a separator, so it
  // gives "D:\sub".
  if (!EndsWithSeparator(joined)) joined.push_back('\\');
  return joined.append(typed);
}
