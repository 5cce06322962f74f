// TZRKSettingForm: the modal dialog in which the user edits every option. It owns the copy
// under edit; the caller fills ProSetting before ShowModal and takes it back only after OK.
//
//   TZRKSettingForm form(owner);
//   form.ProSetting = settings;
//   if (form.ShowModal() == IDOK) settings = form.ProSetting;
//
// Every control writes its value into ProSetting as soon as it changes, so the record always
// matches the controls; OK adds the template to the history. Cancel, Esc and the close box
// end with IDCANCEL, and the caller discards the copy, history included.
#pragma once

#include <windows.h>

#include <string>

#include "base/win/modal_dialog_win.h"
#include "base/win/scoped_handle_win.h"
#include "settings/settings_record.h"

// Control ids, so a test can find the controls (the buttons are IDOK and IDCANCEL).
enum SettingControlId : int {
  kZRKSListBox = 1001,
  kZRKSPageControl,
  kZRKSStaticText,
  // first page
  kZRKSAutoClip = 1101,
  kZRKSAutoClear,
  kZRKSFolderSearch,
  kZRKSDelFormatLabel,
  kZRKSDelFormat,
  kZRKSDelFormatButton,
  kZRKSFormatLabel,
  kZRKSFormat,
  kZRKSFormatNote,
  // second page
  kZRKSWindowPositionFlg = 1201,
  kZRKSWindowSizeFlg,
  kZRKSAutoTasktray,
  kZRKSExitCheck,
  kZRKSViewStop,
  kZRKSStartMinimize,
  // third page
  kZRKSExHidemaruGroup = 1301,
  kZRKSExHidemaru,
  kZRKSExHidemaruPathLabel,
  kZRKSExHidemaruPath,
  kZRKSExHidemaruPathButton,
  kZRKSExEmeditorGroup,
  kZRKSExEmeditor,
  kZRKSExEmeditorPathLabel,
  kZRKSExEmeditorPath,
  kZRKSExEmeditorPathButton,
  // items of the placeholder menu: this plus the item's place in the menu
  kZRKSPopupFirstItem = 2000,
};

class TZRKSettingForm {
 public:
  // At 96 DPI; the dialog scales them to the density of its screen.
  static constexpr int kClientWidth = 443, kClientHeight = 280;

  explicit TZRKSettingForm(HWND owner) : owner_(owner) {}
  TZRKSettingForm(const TZRKSettingForm&) = delete;
  TZRKSettingForm& operator=(const TZRKSettingForm&) = delete;

  // Builds the dialog, runs it modally over the owner (disabled meanwhile) and returns IDOK
  // or IDCANCEL. An exception inside the dialog closes it and is thrown from here.
  int ShowModal();

  ZProSetting ProSetting;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK TemplateEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT_PTR id, DWORD_PTR form);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void HandleCommand(int id, int code, HWND sender);
  void TemplateEntryPicked(HWND box);
  INT_PTR HeadingColors(HDC dc, HWND control);

  // Building the window (setting_form_layout.cpp)
  void CreateControls();
  // Fonts, places and sizes of the controls from their design values at this density.
  void LayoutControls(int dots_per_inch);
  void DpiChanged(int dots_per_inch, const RECT& suggested);
  void PlaceOverOwner();
  HWND Control(int id) const { return GetDlgItem(handle_, id); }
  std::string ControlName(HWND control) const;
  void ShowPage(int index);

  // Handlers
  void FormCreate();
  void FormShow();
  void ZRKSListBoxClick();
  void ZRKSEditBoxChange(HWND sender);
  void ZRKSCheckBoxChange(HWND sender);
  void ZRKSDelFormatButtonClick();
  void ZRKSExHidemaruPathButtonClick();
  void ZRKSExEmeditorPathButtonClick();
  void PopupClick(const std::string& item_name);
  void ZRKSOkButtonClick();
  void ShowPopupMenu(LPARAM screen_point);

  HWND owner_;
  HWND handle_ = nullptr;
  HWND template_edit_ = nullptr;  // the edit part of the template box
  ScopedGdiObject ui_font_;
  ScopedGdiObject heading_font_;
  ScopedGdiObject heading_brush_;
  ScopedMenu ZRKSPopupMenu;
  DialogFailure failure_;
};

// Same text for the template history: letter case ignored by the user's locale (so the
// full-width letters too), through CompareStringA.
bool SameTextByLocale(std::string_view a, std::string_view b);
