// TZRKMainForm: the program's one main window.
#pragma once

#include <windows.h>

#include "app/application.h"

class TZRKMainForm {
 public:
  static constexpr const char* kClassName = "TZRKMainForm";
  static constexpr const char* kCaption = "Quorvel";
  // Design bounds of the window, in pixels.
  static constexpr int kDesignLeft = 192, kDesignTop = 107;
  static constexpr int kDesignWidth = 359, kDesignHeight = 349;

  explicit TZRKMainForm(TApplication& application);
  ~TZRKMainForm();
  TZRKMainForm(const TZRKMainForm&) = delete;
  TZRKMainForm& operator=(const TZRKMainForm&) = delete;

  // Registers the class and creates the window (FormCreate runs inside).
  void Create();
  void Show(int show_command);
  HWND Handle() const { return handle_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void FormCreate();
  void FormDestroy();

  TApplication& application_;
  HWND handle_ = nullptr;
};
