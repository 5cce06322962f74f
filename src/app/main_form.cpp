/*
 * Registers the main window's class, creates the window and routes its messages to the owning
 * object. Create passes `this` as the creation parameter. WindowProc stores it in the window's
 * user data on WM_NCCREATE and hands each later message to HandleMessage, reporting any exception
 * through the application and returning 0. WM_DESTROY ends the message loop, and WM_NCDESTROY
 * unlinks the object from the window.
 */
#include "app/main_form.h"

#include <stdexcept>

TZRKMainForm::TZRKMainForm(TApplication& application) : application_(application) {}

TZRKMainForm::~TZRKMainForm() {
  // After WM_NCDESTROY handle_ is null, so a window already closed by the user is not destroyed a
  // second time.
  if (handle_) DestroyWindow(handle_);
}

void TZRKMainForm::Create() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &TZRKMainForm::WindowProc;
  wc.hInstance = application_.Instance();
  wc.hIcon = LoadIconA(application_.Instance(), "MAINICON");
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  wc.hIconSm = wc.hIcon;
  if (!RegisterClassExA(&wc)) throw std::runtime_error("RegisterClassEx failed");

  handle_ = CreateWindowExA(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight, nullptr,
                            nullptr, application_.Instance(), this);
  if (!handle_) throw std::runtime_error("CreateWindowEx failed");
  application_.SetMainWindow(handle_);
}

void TZRKMainForm::Show(int show_command) { ShowWindow(handle_, show_command); }

LRESULT CALLBACK TZRKMainForm::WindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
  auto* form = reinterpret_cast<TZRKMainForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    form = static_cast<TZRKMainForm*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    // Set here because WM_CREATE, and with it FormCreate, arrives inside CreateWindowExA before
    // that call returns a handle.
    form->handle_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  // Messages the system sends before WM_NCCREATE find no form yet and get default handling.
  if (!form) return DefWindowProcA(hwnd, message, wparam, lparam);
  // No exception may cross back into the system's dispatcher.
  try {
    return form->HandleMessage(message, wparam, lparam);
  } catch (const std::exception& error) {
    form->application_.HandleException(error);
    return 0;
  }
}

LRESULT TZRKMainForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: FormCreate(); return 0;
    case WM_DESTROY: FormDestroy(); return 0;
    case WM_NCDESTROY:
      // From here on, messages for this window find no form and go straight to DefWindowProcA.
      SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
      handle_ = nullptr;
      break;
  }
  return DefWindowProcA(handle_, message, wparam, lparam);
}

void TZRKMainForm::FormCreate() {
  SetWindowTextA(handle_, kCaption);
  application_.SetTitle(kCaption);
}

void TZRKMainForm::FormDestroy() { PostQuitMessage(0); }
