/*
 * Serves a WM_DROPFILES drop's file count and paths through DragQueryFileA, and releases it with
 * DragFinish.
 */
#include "listing/shell_drop_win.h"

namespace {

constexpr UINT kPathBufferSize = 255;

}  // namespace

std::uint32_t ShellDropSource::Count() {
  // DragQueryFileA with index 0xFFFFFFFF returns the file count; a released drop counts zero.
  return drop_ ? DragQueryFileA(drop_, 0xFFFFFFFF, nullptr, 0) : 0;
}

std::string ShellDropSource::Path(std::uint32_t index) {
  char buffer[kPathBufferSize] = {};
  if (!drop_ || DragQueryFileA(drop_, index, buffer, kPathBufferSize) == 0) return {};
  return buffer;
}

void ShellDropSource::Finish() {
  if (drop_) DragFinish(drop_);
  // Clearing the handle makes a later Finish, such as the destructor's, do nothing.
  drop_ = nullptr;
}
