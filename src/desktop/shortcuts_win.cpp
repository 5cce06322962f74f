/*
 * Writes shortcuts through the shell's IShellLinkA object, saved by its IPersistFile side, and
 * deletes them with DeleteFileA. The per-folder functions resolve a CSIDL folder to a path, build
 * the .lnk path with ShortcutFilePath and pass it on; a folder without a file-system path gives
 * false. Only the creation of the COM objects throws, as QuorvelError carrying the system's
 * message and the HRESULT.
 */
#include "desktop/shortcuts_win.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include "base/win/com_ptr_win.h"
#include "base/error.h"
#include "desktop/shortcut_paths.h"

namespace {

// Converts through the ANSI code page: the first call measures the wide length, and the second
// fills the string.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Returns the system's text for the code without its trailing line breaks. When the system has
// none, it returns the code itself as "0x" and eight upper-case hex digits, which fits the 16-byte
// buffer with its null.
std::string SystemMessage(HRESULT result) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length ? std::string(buffer, length) : std::string();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) {
    char code[16];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(result));
    text = code;
  }
  return text;
}

// The file-system path of one of the shell's special folders, or "" when it has none.
std::string SpecialFolderPath(int folder) {
  LPITEMIDLIST items = nullptr;
  // A folder that exists only in the shell's namespace has no file-system path and gives an empty
  // string; the item list is freed after the path has been read.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items)) || !items) return "";
  char path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListA(items, path);
  CoTaskMemFree(items);
  return found ? std::string(path) : std::string();
}

bool CreateShortcutIn(int folder, const std::string& target, const std::string& name) {
  const std::string path = SpecialFolderPath(folder);
  if (path.empty()) return false;
  // The path is widened because the save takes a wide file name.
  return CreateShellLink(target, Wide(ShortcutFilePath(path, name)));
}

bool DeleteShortcutIn(int folder, const std::string& name) {
  const std::string path = SpecialFolderPath(folder);
  if (path.empty()) return false;
  return DeleteFileA(ShortcutFilePath(path, name).c_str()) != FALSE;
}

}  // namespace

bool CreateShellLink(const std::string& target, const std::wstring& link_file) {
  ComPtr<IShellLinkA> link;
  const HRESULT created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkA, link.put_void());
  if (FAILED(created)) throw QuorvelError(SystemMessage(created), static_cast<int>(created));
  ComPtr<IPersistFile> file;
  const HRESULT queried = link->QueryInterface(IID_IPersistFile, file.put_void());
  if (FAILED(queried)) throw QuorvelError(SystemMessage(queried), static_cast<int>(queried));

  // Whether these two took is not checked: the save says whether there is a shortcut.
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(ShortcutWorkingDirectory(target).c_str());
  // With FALSE, link_file is written without becoming the link object's current file.
  return SUCCEEDED(file->Save(link_file.c_str(), FALSE));
}

bool CreateStartupShortcut(const std::string& target, const std::string& name) {
  return CreateShortcutIn(CSIDL_STARTUP, target, name);
}
bool CreateProgramsShortcut(const std::string& target, const std::string& name) {
  return CreateShortcutIn(CSIDL_PROGRAMS, target, name);
}
bool CreateDesktopShortcut(const std::string& target, const std::string& name) {
  return CreateShortcutIn(CSIDL_DESKTOPDIRECTORY, target, name);
}

bool DeleteStartupShortcut(const std::string& name) {
  return DeleteShortcutIn(CSIDL_STARTUP, name);
}
bool DeleteProgramsShortcut(const std::string& name) {
  return DeleteShortcutIn(CSIDL_PROGRAMS, name);
}
bool DeleteDesktopShortcut(const std::string& name) {
  return DeleteShortcutIn(CSIDL_DESKTOPDIRECTORY, name);
}
