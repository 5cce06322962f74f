// TZRKMainForm: the program's one main window. It owns the settings record, the text pane
// that receives the listing, the menus and commands, and the find dialog.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <memory>
#include <string>

#include "app/actions_win.h"
#include "app/application_win.h"
#include "app/find_dialog_win.h"
#include "app/pane/text_pane_win.h"
#include "base/win/scoped_handle_win.h"
#include "desktop/tray_icon_win.h"
#include "listing/listing_platform_win.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "update/update_agent.h"

class TZRKMainForm {
 public:
  static constexpr const char* kClassName = "TZRKMainForm";
  static constexpr const char* kCaption = "Quorvel";
  // Design bounds of the window, in pixels at 96 DPI (scaled to the screen's density).
  static constexpr int kDesignLeft = 192, kDesignTop = 107;
  static constexpr int kDesignWidth = 359, kDesignHeight = 349;
  // Child control ids, so a test can find them.
  static constexpr int kPaneId = 1, kStatusBarId = 2;
  // The first-start balloon's timer.
  static constexpr UINT_PTR kTipTimerId = 1;
  static constexpr UINT kTipTimerInterval = 3000;
  // Answered with 1 while a listing run goes on, 0 otherwise: a drop handed over from
  // outside has been handled once the window answers 0.
  static constexpr UINT kListingRunStateMessage = WM_APP + 0x51;

  explicit TZRKMainForm(TApplication& application);
  ~TZRKMainForm();
  TZRKMainForm(const TZRKMainForm&) = delete;
  TZRKMainForm& operator=(const TZRKMainForm&) = delete;

  // Registers the class and creates the window; FormCreate runs inside.
  void Create();
  void Show(int show_command);
  // After creation: minimise when StartMinimize is set, then StartTipTimer.
  void StartUp();
  HWND Handle() const { return handle_; }
  // Accelerators and the modeless find dialog, for the application's message loop.
  bool PreTranslateMessage(MSG& msg);

  ZProSetting ProSetting;

 private:
  LRESULT WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void WindowMessageFailed();
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // Life cycle (main_form.cpp)
  void FormCreate();
  bool FormClose();
  void FormDestroy();
  void SaveWindowSettings();
  void LayoutChildren();
  void WMDpiChanged(int dots_per_inch, const RECT& suggested);

  // Settings applied to the window (main_form.cpp)
  void ApplySettings();
  void ApplyEditMode();
  void ApplyStatusBar();
  void ApplyMostTop();

  // Commands (main_form_commands.cpp)
  void ExecuteCommand(UINT id);
  void BuildMenus();
  void BuildAccelerators();
  void UpdateMenuItems(HMENU menu);
  void ShowMenuHint(UINT item, UINT flags);
  void ShowPaneMenu(LPARAM lparam);
  void FileSaveActionExecute();
  void FileExitExecute();
  void EditAllSelectExecute();
  void EditCopyExecute();
  void EditPasteExecute();
  void EditClearExecute();
  void EditFindExecute();
  void EditEditModeExecute();
  void ViewStatusBarExecute();
  void ViewMostTopExecute();
  void ViewRestoreExecute();
  void ToolOptionExecute();
  void ZRKFindDialogFind(TFindDialog& dialog);

  // The tray icon (main_form_tray.cpp)
  void CreateTrayIcon();
  void BuildTrayMenu();
  void StartTipTimer();
  void ZRKMainTipTimerTimer();

  // The listing run (main_form.cpp)
  void WMDropFiles(HDROP drop);
  // While a run goes on: true when `message` was taken care of (held for afterwards, or a
  // close that stops the run).
  bool DuringListingRun(UINT message, WPARAM wparam, LPARAM lparam);
  void ShowStatusText(const std::string& text);

  // Shortcuts and the version dialog (desktop_commands.cpp)
  void ToolMakeStartUpExecute();
  void ToolDelStartUpExecute();
  void ToolMakeStartMenuExecute();
  void ToolDelStartMenuExecute();
  void ToolMakeDesktopExecute();
  void ToolDelDesktopExecute();
  void ReportShortcutResult(const char* operation, bool succeeded);
  void HelpVersionExecute();
  void MenuHelpVerUpClick();

  // Puts `text` on the clipboard; when it cannot, says so and returns false (clipboard.cpp).
  bool PutOnClipboard(const std::string& text);
  void ReportClipboardFailure();

  // Editor transfer (editor_transfer.cpp)
  void EditExHidemaruExecute();
  void EditExEmEditorExecute();
  void TransferToEditor(const std::string& editor_path, const char* window_class,
                        const char* not_found_text);
  void RunEditor(const std::string& folder, const std::string& name);
  static void ActivateWindow(HWND window);

  struct ActionState {
    bool enabled = true;
    bool visible = true;
    bool checked = false;
  };
  ActionState& State(CommandId id);
  void SetActionState(CommandId id, bool enabled, bool visible);
  void SetChecked(CommandId id, bool checked);

  TApplication& application_;
  HWND handle_ = nullptr;
  HWND status_bar_ = nullptr;
  TTextPane ZRKRitchEdit;
  TFindDialog ZRKFindDialog;
  ScopedMenu pane_menu_;
  TPopupMenu ZRKTrayPopupMenu;
  std::unique_ptr<TTrayIcon> ZRKTrayIcon;
  HACCEL accelerators_ = nullptr;
  bool status_bar_auto_hint_ = true;
  std::array<ActionState, 32> action_states_{};
  WinListingPlatform listing_platform_;
  class TListingRunWatch* run_watch_ = nullptr;  // while a drop is being listed
  // Never called: making it removes what an earlier update left beside the executable.
  std::unique_ptr<ZUpdate> ZUpdate1Dummy;
  IniLoadResult settings_load_result_ = IniLoadResult::kNoFile;
};
