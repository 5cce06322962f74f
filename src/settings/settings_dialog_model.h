// What the settings dialog does to its copy of ZProSetting, apart from the window: which
// record field a control edits (looked up by the control's name), the pages with their hint
// texts, the placeholder menu, and the template history update on OK.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings_record.h"

// The field that the edit or template box called `control_name` writes, or nullptr for any
// other name. Names compare exactly, letter case included.
std::string* EditBoxField(ZProSetting& rec, std::string_view control_name);

// The same for the check boxes.
bool* CheckBoxField(ZProSetting& rec, std::string_view control_name);

struct SettingPage {
  const char* name;
  const char* list_text;  // the page selector's item
  const char* hint;       // shown in the heading band while the page is active
};
// The three pages in selector order; the third is offered only with ExPassword.
std::span<const SettingPage> SettingPages();

enum class PlaceholderKind {
  kSeparator,
  kInsert,  // replaces the selection, or goes in at the caret
  kClear,   // empties the template box and its drop-down list
};

struct PlaceholderItem {
  const char* name;
  PlaceholderKind kind;
  const char* caption;  // nullptr for a separator
  const char* text;     // inserted text of a kInsert item, else nullptr
};
// The template box's context menu, top to bottom.
std::span<const PlaceholderItem> PlaceholderMenuItems();
// The item called `name` (exactly), or nullptr.
const PlaceholderItem* FindPlaceholderItem(std::string_view name);

// Tells whether two templates are the same text for the history.
using SameTextFunction = std::function<bool(std::string_view, std::string_view)>;

// Letter case ignored for the single-byte letters a-z only; double-byte characters must be
// equal byte for byte (their trail bytes are not letters). The comparison used where the
// system's locale-aware one is not available.
bool SameTextIgnoringAsciiCase(std::string_view a, std::string_view b);

// Puts `format` (as typed) at the front of `history`. The first entry that is the same text
// by `same_text` is removed first, so the others close up behind it; without one, the last
// entry falls off. Empty texts are ordinary entries: an empty template is accepted too.
void UpdateFormatHistory(std::array<std::string, 10>& history, const std::string& format,
                         const SameTextFunction& same_text);

// The directory a user typed into the directory chooser: an absolute path ("C:\..." or
// "\\server\...") as it is, a path from the drive's root ("\...") on `base`'s drive, anything
// else below `base`. Backslashes are found character-wise, so a folder name ending in a
// double-byte character with a 0x5C trail byte ("表") gets its separator.
std::string ResolveTypedDirectory(std::string_view base, std::string_view typed);
