#include "app/main_form_win.h"

#include <windows.h>
#include <commctrl.h>

#include <stdexcept>

#include "app/listing_run_watch_win.h"
#include "app/window_bounds_win.h"
#include "base/win/dpi_win.h"
#include "base/win/module_path_win.h"
#include "base/win/window_object_win.h"
#include "listing/shell_drop_win.h"
#include "update/update_agent_win.h"

TZRKMainForm::TZRKMainForm(TApplication& application) : application_(application) {}

TZRKMainForm::~TZRKMainForm() {
  if (handle_) DestroyWindow(handle_);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

void TZRKMainForm::Create() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ObjectWindowProc<TZRKMainForm, &TZRKMainForm::WindowMessage,
                                      &TZRKMainForm::WindowMessageFailed>;
  wc.hInstance = application_.Instance();
  wc.hIcon = LoadIconA(application_.Instance(), "MAINICON");
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  wc.hIconSm = wc.hIcon;
  if (!RegisterClassExA(&wc)) throw std::runtime_error("RegisterClassEx failed");

  // WS_EX_COMPOSITED: the window and its children draw double-buffered.
  handle_ = CreateWindowExA(WS_EX_COMPOSITED, kClassName, kCaption,
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, kDesignLeft, kDesignTop,
                            kDesignWidth, kDesignHeight, nullptr, nullptr,
                            application_.Instance(), this);
  if (!handle_) throw std::runtime_error("CreateWindowEx failed");
  application_.SetMainWindow(handle_);
}

void TZRKMainForm::Show(int show_command) { ShowWindow(handle_, show_command); }

void TZRKMainForm::StartUp() {
  if (ProSetting.StartMinimize) application_.Minimize();
  StartTipTimer();
}

LRESULT TZRKMainForm::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) handle_ = hwnd;
  return HandleMessage(message, wparam, lparam);
}

// No exception may cross back into the system's dispatcher: the application reports it.
void TZRKMainForm::WindowMessageFailed() {
  try {
    throw;
  } catch (const std::exception& error) {
    application_.HandleException(error);
  }
}

LRESULT TZRKMainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kListingRunStateMessage) return run_watch_ ? 1 : 0;
  if (run_watch_ && DuringListingRun(message, wparam, lparam)) return 0;
  if (message == ZRKFindDialog.Message()) {
    ZRKFindDialog.HandleMessage(lparam);
    return 0;
  }
  switch (message) {
    case WM_CREATE: FormCreate(); return 0;
    case WM_CLOSE: if (FormClose()) DestroyWindow(handle_); return 0;
    case WM_DESTROY: FormDestroy(); return 0;
    case WM_NCDESTROY: handle_ = nullptr; return 0;
    case WM_SIZE: LayoutChildren(); application_.MainWindowSized(wparam); return 0;
    case WM_TIMER: if (wparam == kTipTimerId) ZRKMainTipTimerTimer(); return 0;
    case WM_SETFOCUS: SetFocus(ZRKRitchEdit.Handle()); return 0;
    case WM_COMMAND: if (lparam == 0) ExecuteCommand(LOWORD(wparam)); return 0;
    case WM_INITMENUPOPUP: UpdateMenuItems(reinterpret_cast<HMENU>(wparam)); return 0;
    case WM_MENUSELECT: ShowMenuHint(LOWORD(wparam), HIWORD(wparam)); return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) != ZRKRitchEdit.Handle()) break;
      ShowPaneMenu(lparam);
      return 0;
    case WM_DROPFILES: WMDropFiles(reinterpret_cast<HDROP>(wparam)); return 0;
    case kWmDpiChanged: WMDpiChanged(HIWORD(wparam), *reinterpret_cast<RECT*>(lparam)); return 0;
  }
  return DefWindowProcA(handle_, message, wparam, lparam);
}

void TZRKMainForm::FormCreate() {
  ZUpdate1Dummy = CreateZUpdate();
  CreateTrayIcon();
  DragAcceptFiles(handle_, TRUE);

  ZRKRitchEdit.Create(handle_, kPaneId);
  status_bar_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                handle_, reinterpret_cast<HMENU>(kStatusBarId),
                                application_.Instance(), nullptr);
  SendMessageA(status_bar_, SB_SIMPLE, TRUE, 0);  // no panels: one line of hint text
  BuildAccelerators();
  ZRKFindDialog.OnFind = [this](TFindDialog& dialog) { ZRKFindDialogFind(dialog); };

  InitProSetting(ProSetting, ExecutableFilePath());
  settings_load_result_ = LoadProSetting(ProSetting);
  ApplySettings();

  SetWindowTextA(handle_, kCaption);
  application_.SetTitle(kCaption);
  ZRKTrayIcon->SetTipHelp(kCaption);
  // The design bounds at the screen's density; bounds the user left are pixels already.
  const int density = WindowDpi(handle_);
  int left = dpi::Scale(kDesignLeft, density), top = dpi::Scale(kDesignTop, density);
  int width = dpi::Scale(kDesignWidth, density), height = dpi::Scale(kDesignHeight, density);
  if (ProSetting.WindowPositionFlg) {
    top = ProSetting.WindowTop;
    left = ProSetting.WindowLeft;
  }
  if (ProSetting.WindowSizeFlg) {
    height = ProSetting.WindowHeight;
    width = ProSetting.WindowWidth;
  }
  SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TZRKMainForm::FormClose() {
  if (!ProSetting.ExitCheck) return true;
  return application_.ShowMessageBox("とじちゃうけどいいの（・ω・）？",
                                     MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void TZRKMainForm::FormDestroy() {
  // The message loop must end whatever saving does, or the process runs on without a window.
  // The error is shown before the quit is posted: a pending quit closes a message box at once.
  try {
    SaveWindowSettings();
  } catch (const std::exception& error) {
    application_.HandleException(error);
  }
  ZRKTrayIcon.reset();
  PostQuitMessage(0);
}

void TZRKMainForm::SaveWindowSettings() {
  // In the coordinates FormCreate puts them back in, minimised or not.
  const RECT bounds = RestoredBoundsOnScreen(handle_);
  ProSetting.WindowTop = bounds.top;
  ProSetting.WindowLeft = bounds.left;
  ProSetting.WindowWidth = bounds.right - bounds.left;
  ProSetting.WindowHeight = bounds.bottom - bounds.top;

  // Settings that could not be read at start are not the user's: writing them would replace
  // the user's file with defaults. The user still learns that this session's changes are lost.
  std::string failure = "設定ファイルの保存に失敗しました。";
  if (settings_load_result_ == IniLoadResult::kUnreadable) {
    failure += "\r\n起動時に設定ファイルを読み込めなかったため、今回の設定は保存されません。";
  } else {
    switch (SaveProSetting(ProSetting)) {
      case IniSaveResult::kSaved:
        return;
      case IniSaveResult::kUnreadable:
        failure += "\r\n設定ファイルを読み込めなかったため、上書きしませんでした。";
        break;
      case IniSaveResult::kWriteFailed:
        break;
    }
  }
  MessageBoxA(nullptr, failure.c_str(), application_.Title().c_str(), MB_OK | MB_ICONERROR);
}

void TZRKMainForm::WMDpiChanged(int dots_per_inch, const RECT& suggested) {
  ZRKRitchEdit.ApplyDpi(dots_per_inch);
  // The status bar takes its height from its font: a new font at the new density.
  SendMessageA(status_bar_, WM_SETFONT, 0, FALSE);
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutChildren();
}

void TZRKMainForm::LayoutChildren() {
  RECT client{};
  GetClientRect(handle_, &client);
  int status_height = 0;
  if (IsWindowVisible(status_bar_)) {
    SendMessageA(status_bar_, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(status_bar_, &status);
    status_height = status.bottom - status.top;
  }
  MoveWindow(ZRKRitchEdit.Handle(), 0, 0, client.right, client.bottom - status_height, TRUE);
}

void TZRKMainForm::ApplySettings() {
  SetActionState(kEditExHidemaru, false, false);
  SetActionState(kEditExEmEditor, false, false);
  ApplyEditMode();
  ApplyStatusBar();
  ApplyMostTop();
  ZRKTrayIcon->SetVisible(ProSetting.AutoTasktray);
  if (ProSetting.ExPassword) {
    SetActionState(kEditExHidemaru, ProSetting.IsHidemaru, ProSetting.IsHidemaru);
    SetActionState(kEditExEmEditor, ProSetting.IsEmEditor, ProSetting.IsEmEditor);
  }
  BuildMenus();
}

void TZRKMainForm::ApplyEditMode() {
  SetChecked(kEditEditMode, ProSetting.EditMode);
  State(kEditPaste).enabled = ProSetting.EditMode;
  ZRKRitchEdit.SetReadOnly(!ProSetting.EditMode);
}

void TZRKMainForm::ApplyStatusBar() {
  SetChecked(kViewStatusBar, ProSetting.StatusBar);
  ShowWindow(status_bar_, ProSetting.StatusBar ? SW_SHOW : SW_HIDE);
  LayoutChildren();
}

void TZRKMainForm::ApplyMostTop() {
  SetChecked(kViewMostTop, ProSetting.TopMost);
  SetWindowPos(handle_, ProSetting.TopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

// The pane as the listing sees it, noticing when the pane's copy (AutoClip) could not reach
// the clipboard: the clipboard is unchanged and another program holds it open. (A copy of an
// empty pane may leave the clipboard alone; that is no failure.)
class ClipboardCheckedSink : public ListingSink {
 public:
  ClipboardCheckedSink(ListingSink& pane, HWND owner) : pane_(pane), owner_(owner) {}
  void BeginUpdate() override { pane_.BeginUpdate(); }
  void EndUpdate() override { pane_.EndUpdate(); }
  void Clear() override { pane_.Clear(); }
  void AppendLine(std::string_view line) override { pane_.AppendLine(line); }
  void CopyAllToClipboard() override {
    const DWORD before = GetClipboardSequenceNumber();
    pane_.CopyAllToClipboard();
    if (GetClipboardSequenceNumber() != before) return;
    ClipboardGuard clipboard(owner_);
    copy_failed_ = !clipboard.open();
  }
  bool CopyFailed() const { return copy_failed_; }

 private:
  ListingSink& pane_;
  HWND owner_;
  bool copy_failed_ = false;
};

}  // namespace

void TZRKMainForm::WMDropFiles(HDROP drop) {
  ShellDropSource source(drop);
  ListingEngine engine(listing_platform_);
  ClipboardCheckedSink sink(ZRKRitchEdit, handle_);
  TListingRunWatch watch(TMessageLoop::Current(),
                         [this](const std::string& text) { ShowStatusText(text); });
  run_watch_ = &watch;
  ListingRunResult result;
  try {
    result = engine.WMDropFiles(source, sink, ProSetting, &watch);
  } catch (...) {
    run_watch_ = nullptr;
    ZRKRitchEdit.Flush();  // the lines made before the error stay in the pane
    throw;
  }
  run_watch_ = nullptr;
  ZRKRitchEdit.Flush();
  watch.Finish(result);
  if (sink.CopyFailed()) ReportClipboardFailure();
}

bool TZRKMainForm::DuringListingRun(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      run_watch_->RequestStop();
      return true;
    case WM_DROPFILES:
    case WM_COMMAND:
      // A second drop, or a command sent from outside, must not run inside this run.
      run_watch_->Hold(handle_, message, wparam, lparam);
      return true;
  }
  return false;
}

void TZRKMainForm::ShowStatusText(const std::string& text) {
  // Both parts, as for the menu hints: the bar's window text is what it shows.
  SendMessageA(status_bar_, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(status_bar_, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
