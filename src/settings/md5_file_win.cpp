#include <windows.h>

#include "base/win/scoped_handle_win.h"
#include "settings/md5.h"

TMd5Digest Md5OfFile(const std::string& path) {
  Md5Context context;
  // Declared in this order, the owners close view, mapping and file in reverse order of
  // opening on every way out.
  ScopedFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return context.Finish();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return context.Finish();
  // The mapping is made exactly as large as the size we read: if the file shrank meanwhile it
  // fails instead of handing us a view shorter than the bytes we are about to read.
  ScopedKernelObject mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY,
                                                static_cast<DWORD>(size.QuadPart >> 32),
                                                static_cast<DWORD>(size.QuadPart), nullptr));
  if (!mapping) return context.Finish();
  ScopedMappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return context.Finish();
  // The whole 64-bit size: files of 4 GB and more are hashed completely, not cut short.
  context.Update(view.get(), static_cast<std::size_t>(size.QuadPart));
  return context.Finish();
}
