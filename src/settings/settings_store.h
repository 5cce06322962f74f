// The INI store of ZProSetting: loaded once at start, saved once at exit.
//
// Start and exit belong together. The main window keeps what LoadProSetting returned:
//   kLoaded / kNoFile -> at exit call SaveProSetting; anything but kSaved means the settings
//                        were not saved and the user is told
//                        ("設定ファイルの保存に失敗しました。").
//   kUnreadable       -> the record holds defaults, not the user's settings: do NOT call
//                        SaveProSetting at exit, or a file that was merely locked or denied at
//                        start would be replaced by defaults.
// SaveProSetting also refuses on its own to overwrite a file it cannot read at exit, since the
// keys it does not write (EX_PASSWORD, unknown keys, comments) would be lost.
#pragma once

#include "settings/ini_text.h"
#include "settings/settings_record.h"

enum class IniLoadResult {
  kLoaded,      // the file was read; fields present in it were taken over
  kNoFile,      // no file: every field keeps its value
  kUnreadable,  // the file exists but could not be read: every field keeps its value
};

enum class IniSaveResult {
  kSaved,        // the whole file was replaced with the new text
  kUnreadable,   // the existing file could not be read; nothing was written
  kWriteFailed,  // the new text could not be written; the old file is untouched
};

// Reads rec.IniFileName and overwrites each field found in it, the field's current value
// being the default (see ReadProSettingFromIni).
IniLoadResult LoadProSetting(ZProSetting& rec);

// Reads the existing rec.IniFileName (keeping its other keys, comments and order), writes the
// record into it and replaces the file through a temporary file beside it, so the file on
// disk is either the old one or the complete new one.
IniSaveResult SaveProSetting(const ZProSetting& rec);

// The store's rules over an INI text, without the file:
// - booleans: an integer other than 0 is true, 0 is false, anything else keeps the field;
// - the window integers: decimal integers within 32 bits, anything else keeps the field;
// - the line template, its history and the exclusion text are protected values: decoded only
//   when their checksum matches, else they keep the field's value; the checksum fields take
//   the checksum text as read.
// EX_SETTING is read whatever ExPassword says.
void ReadProSettingFromIni(const IniText& ini, ZProSetting& rec);

// Writes the record in the store's order (BASIC, WINDOW, CSUTUM, then EX_SETTING), with
// these exceptions: EX_PASSWORD is never written; an empty history entry leaves its keys as
// they are; EX_SETTING is written only when ExPassword is set.
void WriteProSettingToIni(const ZProSetting& rec, IniText& ini);
