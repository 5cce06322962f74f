#include "app/clipboard_win.h"

#include <cstring>

#include "app/main_form_win.h"
#include "base/win/scoped_handle_win.h"

bool SetClipboardText(HWND owner, const std::string& text) {
  // The text is ready before the clipboard is opened and emptied, so a lack of memory leaves
  // the old contents in place.
  ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
  if (!memory) return false;
  {
    GlobalLockGuard lock(memory.get());
    if (!lock.data()) return false;
    std::memcpy(lock.data(), text.c_str(), text.size() + 1);
  }
  ClipboardGuard clipboard(owner);
  if (!clipboard.open()) return false;
  if (!EmptyClipboard()) return false;
  if (!SetClipboardData(CF_TEXT, memory.get())) return false;
  memory.release();  // the clipboard owns it now
  return true;
}

bool GetClipboardText(HWND owner, std::string& text) {
  ClipboardGuard clipboard(owner);
  if (!clipboard.open()) return false;
  HANDLE data = GetClipboardData(CF_TEXT);
  if (!data) return false;
  GlobalLockGuard lock(data);
  if (!lock.data()) return false;
  // The block may be larger than the text; the text ends at its first zero byte.
  const char* chars = static_cast<const char*>(lock.data());
  text.assign(chars, strnlen(chars, GlobalSize(data)));
  return true;
}

bool TZRKMainForm::PutOnClipboard(const std::string& text) {
  if (SetClipboardText(handle_, text)) return true;
  ReportClipboardFailure();
  return false;
}

void TZRKMainForm::ReportClipboardFailure() {
  application_.ShowMessageBox("クリップボードに書き込めませんでした。", MB_OK | MB_ICONWARNING);
}
