// The end of the main window: the message loop is told to quit even when saving the settings
// throws. The throw is a real one: the first allocation after the test arms it fails, as it
// does when memory runs out.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "app/application_win.h"
#include "app/main_form_win.h"

namespace {

std::atomic<bool> fail_next_allocation{false};

}  // namespace

void* operator new(std::size_t size) {
  if (fail_next_allocation.exchange(false)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// A visible message box of this process. Allocates nothing: it runs while the failure is armed.
HWND FindOwnMessageBox() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char class_name[16] = {};
        GetClassNameA(window, class_name, sizeof class_name);
        if (process != GetCurrentProcessId() || std::strcmp(class_name, "#32770") != 0 ||
            !IsWindowVisible(window)) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string IniBesideThisProgram() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string ini = path;
  return ini.substr(0, ini.rfind('.')) + ".ini";
}

TEST(MainFormDestroy, TheLoopQuitsWhenSavingTheSettingsThrows) {
  const std::string ini = IniBesideThisProgram();
  DeleteFileA(ini.c_str());
  TApplication application(GetModuleHandleA(nullptr));
  TZRKMainForm form(application);
  form.Create();
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  // Answers the error box the failure brings, remembering its title.
  char box_title[64] = {};
  std::thread answer([&] {
    for (int tries = 0; tries < 500; ++tries) {
      if (HWND box = FindOwnMessageBox()) {
        GetWindowTextA(box, box_title, sizeof box_title);
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return;
      }
      Sleep(20);
    }
  });
  fail_next_allocation = true;
  DestroyWindow(form.Handle());
  const bool allocation_failed = !fail_next_allocation.exchange(false);
  answer.join();

  EXPECT_TRUE(allocation_failed);
  EXPECT_STREQ(box_title, "Quorvel") << "the error is reported";
  EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was saved";
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "the message loop would run on without a window";
  DeleteFileA(ini.c_str());
}

}  // namespace
