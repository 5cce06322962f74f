// The file half of the store. Plain C++ over the file layer; it is built into the Windows
// library in the product, and into the core natively where the file layer is the standard
// library's.
#include "settings/settings_store.h"

#include "settings/text_file.h"

IniLoadResult LoadProSetting(ZProSetting& rec) {
  std::string bytes;
  switch (ReadTextFile(rec.IniFileName, bytes)) {
    case FileReadStatus::kMissing:
      return IniLoadResult::kNoFile;
    case FileReadStatus::kUnreadable:
      return IniLoadResult::kUnreadable;
    case FileReadStatus::kRead:
      break;
  }
  ReadProSettingFromIni(IniText(bytes), rec);
  return IniLoadResult::kLoaded;
}

IniSaveResult SaveProSetting(const ZProSetting& rec) {
  std::string bytes;
  if (ReadTextFile(rec.IniFileName, bytes) == FileReadStatus::kUnreadable) {
    return IniSaveResult::kUnreadable;
  }
  IniText ini(bytes);
  WriteProSettingToIni(rec, ini);
  return ReplaceTextFile(rec.IniFileName, ini.Text()) ? IniSaveResult::kSaved
                                                      : IniSaveResult::kWriteFailed;
}
