#include "settings/directory_chooser_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "settings/setting_form_model.h"

namespace {

struct ChooserState {
  std::string start;
  std::string selected;  // the folder marked in the tree
  std::string chosen;    // a typed folder, made or found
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

// A name typed into the chooser that is no existing folder. Returns true to close the
// chooser with `state.chosen`, false to keep it open.
bool AcceptTypedDirectory(HWND chooser, ChooserState& state, const std::string& typed) {
  const std::string path = FullPath(ResolveTypedDirectory(state.selected, typed));
  if (IsDirectory(path)) {
    state.chosen = path;
    return true;
  }
  const std::string question = "「" + path + "」は存在しません。\r\n作成しますか？";
  if (MessageBoxA(chooser, question.c_str(), "確認", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return false;
  }
  const int made = SHCreateDirectoryExA(chooser, path.c_str(), nullptr);
  if (made != ERROR_SUCCESS && !IsDirectory(path)) {
    const std::string error = "「" + path + "」を作成できませんでした。";
    MessageBoxA(chooser, error.c_str(), "エラー", MB_OK | MB_ICONERROR);
    return false;
  }
  state.chosen = path;
  return true;
}

int CALLBACK ChooserCallback(HWND chooser, UINT message, LPARAM lparam, LPARAM data) {
  auto& state = *reinterpret_cast<ChooserState*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(state.start.c_str()));
      return 0;
    case BFFM_SELCHANGED:
      state.selected = PathOf(reinterpret_cast<LPCITEMIDLIST>(lparam));
      return 0;
    case BFFM_VALIDATEFAILEDA:
      return AcceptTypedDirectory(chooser, state, reinterpret_cast<const char*>(lparam)) ? 0 : 1;
  }
  return 0;
}

// COM for the chooser's new-style window, for this call only.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

}  // namespace

bool SelectDirectory(HWND owner, std::string& directory) {
  ComApartment com;
  ChooserState state;
  state.start = directory.empty() ? FullPath(".") : directory;
  state.selected = state.start;

  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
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
