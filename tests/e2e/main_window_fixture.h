// A started Quorvel with settings of the test's choosing, and the means to look at its pane.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/actions_win.h"
#include "driver.h"
#include "settings/settings_record.h"

class MainWindowTest : public ::testing::Test {
 protected:
  ~MainWindowTest() override;

  // Writes the INI beside a fresh copy of Quorvel.exe (settings from `configure`; with
  // `unlock_hidden`, EX_PASSWORD=1 too, which the program never writes itself), starts it
  // and waits for its window.
  void Start(const std::function<void(ZProSetting&)>& configure = {}, bool unlock_hidden = false);
  // Starts the program already in the sandbox again (after a close), keeping its INI.
  void Restart();
  // Closes the window through WM_CLOSE and expects the process to end with code 0.
  void CloseAndWait();

  // The pane (control id 1).
  HWND Pane() const { return GetDlgItem(main_, 1); }
  void Command(CommandId id);
  std::string PaneText();
  std::vector<std::string> PaneLines();
  // Character positions of the pane's selection.
  std::pair<int, int> Selection();
  std::string IniText();
  // The value of KEY= in the INI text ("" when absent).
  std::string IniValue(const std::string& key);
  // A message box (or other dialog) of the program: waits for it and returns its texts.
  HWND WaitForMessageBox();
  bool MessageBoxHasText(HWND box, const std::string& text);
  std::string Sandbox(const std::string& name) const { return folder_ + "\\" + name; }
  void Screenshot(const std::string& name);

  std::string folder_;
  e2e::Process quorvel_;
  HWND main_ = nullptr;
  HWND status_bar_ = nullptr;
};

// Makes the folder and the files (relative paths, "\\" separated, ending in "\\" for an
// empty folder) with a little content each.
void MakeFiles(const std::string& root, const std::vector<std::string>& relative_paths);
