// TZRKVersionDialog: the small modal information box of the program: its icon, name and
// version, the maker's line (a link to the maker's page), the machine's memory figures and
// the name of the running Windows. It shows a snapshot taken when it opens.
//
//   TZRKVersionDialog dialog(owner);
//   dialog.ShowModal();
#pragma once

#include <windows.h>

#include <string>

#include "base/win/modal_dialog_win.h"
#include "base/win/scoped_handle_win.h"

// Control ids, so a test can find the controls (the button is IDOK).
enum VersionControlId : int {
  kVersionBevel = 1001,
  kVersionIconImage,
  kVersionProgramNameLabel,
  kVersionVerLabel,
  kVersionBuildNoLabel,
  kVersionCopyrightLabel,
  kVersionPhysicalMemoryAreaLabel,
  kVersionPhysicalMemoryAreaSizeLabel,
  kVersionPhysicalMemoryLoadLabel,
  kVersionPhysicalMemoryLoadSizeLabel,
  kVersionExcuteOsLabel,
  kVersionExcuteOsNameLabel,
};

class TZRKVersionDialog {
 public:
  static constexpr int kClientWidth = 243, kClientHeight = 183;  // at 96 DPI
  static constexpr const char* kCaption = "バージョン情報";
  static constexpr const char* kProgramName = "Quorvel";
  static constexpr const char* kMakerLine = "(C) ZarnikWorkshop";
  static constexpr const char* kMakerPage = "https://zarnik.example/quorvel/";

  explicit TZRKVersionDialog(HWND owner) : owner_(owner) {}
  TZRKVersionDialog(const TZRKVersionDialog&) = delete;
  TZRKVersionDialog& operator=(const TZRKVersionDialog&) = delete;

  // Builds the dialog, runs it modally over the owner (disabled meanwhile) and returns IDOK,
  // however it was closed. An exception inside the dialog closes it and is thrown from here.
  int ShowModal();

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  // Fonts, places and sizes from the design values (at 96 DPI) at this density.
  void LayoutControls(int dots_per_inch);
  // Widens the frame and the dialog for a label longer than the design's room.
  void FitToLabels(int dots_per_inch);
  void CenterOnDesktop();
  void SetLabel(int id, const std::string& text);
  HWND Control(int id) const { return GetDlgItem(handle_, id); }

  void FormCreate();
  void VersionCopyrightLabelClick();
  INT_PTR LinkColors(HDC dc, HWND control);
  bool SetLinkCursor(HWND over);

  HWND owner_;
  HWND handle_ = nullptr;
  ScopedGdiObject ui_font_;
  ScopedGdiObject link_font_;
  int extra_width_ = 0;  // beyond the design width, for the widest label
  DialogFailure failure_;
};
