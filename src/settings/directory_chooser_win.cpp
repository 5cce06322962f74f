#include "settings/directory_chooser_win.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windows.h>

#include "base/win/com_ptr_win.h"
#include "base/win/window_text_win.h"
#include "settings/settings_dialog_model.h"

namespace {

struct ChooserState {
  std::string start;
  std::string selected;       // the folder marked in the tree
  std::string selected_name;  // its name as the chooser writes it into its edit box
  std::string chosen;         // a typed folder, made or found
};

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
  return (length > 0 && length < sizeof(full)) ? std::string(full, length) : path;
}

std::string PathOf(LPCITEMIDLIST item) {
  char path[MAX_PATH] = {};
  return (item && SHGetPathFromIDListA(item, path)) ? std::string(path) : std::string();
}

std::string DisplayNameOf(LPCITEMIDLIST item) {
  SHFILEINFOA info{};
  if (!item || !SHGetFileInfoA(reinterpret_cast<LPCSTR>(item), 0, &info, sizeof(info),
                               SHGFI_PIDL | SHGFI_DISPLAYNAME)) {
    return std::string();
  }
  return info.szDisplayName;
}

// What the user typed into the chooser's edit box, when it is more than the marked folder's
// own name: the folder is found or, once the user agrees, made. Returns false to keep the
// chooser open.
bool AcceptTypedDirectory(HWND chooser, ChooserState& state) {
  HWND edit = FindWindowExA(chooser, nullptr, "Edit", nullptr);
  const std::string typed = edit ? WindowTextOf(edit) : std::string();
  if (typed.empty() || typed == state.selected_name) return true;
  const std::string path = FullPath(ResolveTypedDirectory(state.selected, typed));
  if (!IsDirectory(path)) {
    const std::string question = "「" + path + "」は存在しません。\r\n作成しますか？";
    if (MessageBoxA(chooser, question.c_str(), "確認", MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return false;
    }
    if (SHCreateDirectoryExA(chooser, path.c_str(), nullptr) != ERROR_SUCCESS &&
        !IsDirectory(path)) {
      const std::string error = "「" + path + "」を作成できませんでした。";
      MessageBoxA(chooser, error.c_str(), "エラー", MB_OK | MB_ICONERROR);
      return false;
    }
  }
  state.chosen = path;
  return true;
}

// Not every chooser of the platform acts on a typed name (Wine's returns the marked folder),
// so its OK button is looked at before the chooser sees it.
LRESULT CALLBACK ChooserProc(HWND chooser, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                             DWORD_PTR data) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK &&
      !AcceptTypedDirectory(chooser, *reinterpret_cast<ChooserState*>(data))) {
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(chooser, &ChooserProc, id);
  return DefSubclassProc(chooser, message, wparam, lparam);
}

int CALLBACK ChooserCallback(HWND chooser, UINT message, LPARAM lparam, LPARAM data) {
  auto& state = *reinterpret_cast<ChooserState*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      SetWindowSubclass(chooser, &ChooserProc, 1, static_cast<DWORD_PTR>(data));
      SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE,
                   reinterpret_cast<LPARAM>(state.start.c_str()));
      return 0;
    case BFFM_SELCHANGED: {
      const auto item = reinterpret_cast<LPCITEMIDLIST>(lparam);
      state.selected = PathOf(item);
      state.selected_name = DisplayNameOf(item);
      return 0;
    }
  }
  return 0;
}

}  // namespace

bool SelectDirectory(HWND owner, std::string& directory) {
  ComApartment com;  // the chooser's new-style window needs COM for this call
  ChooserState state;
  state.start = directory.empty() ? FullPath(".") : directory;
  state.selected = state.start;

  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = &ChooserCallback;
  info.lParam = reinterpret_cast<LPARAM>(&state);
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  const std::string picked = PathOf(item);
  if (item) CoTaskMemFree(item);
  if (!state.chosen.empty()) {
    directory = state.chosen;
    return true;
  }
  if (picked.empty()) return false;
  directory = picked;
  return true;
}
