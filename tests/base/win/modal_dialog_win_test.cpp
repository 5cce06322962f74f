// The empty modal frame, the routing of its messages to the object behind it, and a failure
// inside a handler: it must end the dialog and come out to the caller, not vanish in the
// system's dispatcher.
#include "base/win/modal_dialog_win.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/win/window_text_win.h"

namespace {

constexpr UINT kEnd = WM_APP + 1;   // ends the dialog with wparam
constexpr UINT kFail = WM_APP + 2;  // throws from a message after WM_INITDIALOG

struct Probe {
  enum class Fail { kNever, kOnInit, kLater };
  Fail fail = Fail::kNever;
  INT_PTR result_on_failure = IDCANCEL;
  WPARAM end_with = 0;

  HWND handle = nullptr;
  LONG_PTR style = 0;
  bool had_children = true;
  std::string caption = "<unread>";
  int later_messages = 0;
  DialogFailure failure;

  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* probe = DialogObject<Probe>(dialog, message, lparam);
    if (!probe) return FALSE;
    if (message == WM_INITDIALOG) probe->handle = dialog;
    return probe->failure.Guard(dialog, probe->result_on_failure,
                                [&] { return probe->Handle(message, wparam); });
  }

  INT_PTR Handle(UINT message, WPARAM wparam) {
    switch (message) {
      case WM_INITDIALOG:
        style = GetWindowLongPtrA(handle, GWL_STYLE);
        had_children = GetWindow(handle, GW_CHILD) != nullptr;
        caption = WindowTextOf(handle);
        if (fail == Fail::kOnInit) throw std::runtime_error("init failed");
        // Posted, so it comes through the dialog's own loop and DWLP_USER.
        PostMessageA(handle, fail == Fail::kLater ? kFail : kEnd, end_with, 0);
        return TRUE;
      case kEnd:
        ++later_messages;
        EndDialog(handle, static_cast<INT_PTR>(wparam));
        return TRUE;
      case kFail:
        ++later_messages;
        throw std::runtime_error("later failed");
    }
    return FALSE;
  }
};

std::string ThrownText(DialogFailure& failure) {
  try {
    failure.RethrowIfAny();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "<nothing>";
}

TEST(ModalDialog, AFrameWithNothingInItEndsWithWhatTheHandlerGave) {
  Probe probe;
  probe.end_with = 42;
  const INT_PTR result =
      RunEmptyDialog(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU, &Probe::Procedure, &probe);
  EXPECT_EQ(result, 42);
  ASSERT_NE(probe.handle, nullptr);
  EXPECT_EQ(probe.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(probe.had_children);
  EXPECT_EQ(probe.caption, "");
  EXPECT_EQ(probe.later_messages, 1);  // the posted message found the object
  EXPECT_EQ(ThrownText(probe.failure), "<nothing>");
}

TEST(ModalDialog, AFailureEndsTheDialogWithTheGivenResultAndIsThrownOnce) {
  struct Case {
    Probe::Fail fail;
    INT_PTR result_on_failure;
    const char* what;
    int later_messages;
  };
  const Case cases[] = {
      {Probe::Fail::kOnInit, IDCANCEL, "init failed", 0},
      {Probe::Fail::kOnInit, IDOK, "init failed", 0},
      {Probe::Fail::kLater, IDCANCEL, "later failed", 1},
      {Probe::Fail::kLater, IDOK, "later failed", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + std::string(" / ") + std::to_string(c.result_on_failure));
    Probe probe;
    probe.fail = c.fail;
    probe.result_on_failure = c.result_on_failure;
    probe.end_with = 42;  // would be the result had the failure not ended the dialog
    const INT_PTR result =
        RunEmptyDialog(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU, &Probe::Procedure, &probe);
    EXPECT_EQ(result, c.result_on_failure);
    EXPECT_EQ(probe.later_messages, c.later_messages);
    EXPECT_EQ(ThrownText(probe.failure), c.what);
    EXPECT_EQ(ThrownText(probe.failure), "<nothing>");  // kept for one throw only
  }
}

TEST(WindowText, ReadsTextsOfAnyLengthWhole) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  const std::string texts[] = {"", "a", std::string(5000, 'x') + "end",
                               "設定の保存先：" + std::string(300, 'y')};
  for (const std::string& text : texts) {
    ASSERT_TRUE(SetWindowTextA(window, text.c_str()));
    EXPECT_EQ(WindowTextOf(window), text) << text.size() << " bytes";
  }
  DestroyWindow(window);
}

}  // namespace
