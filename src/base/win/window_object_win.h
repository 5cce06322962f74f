// The object behind a window of ours: one window procedure for every window class whose
// windows each stand for one C++ object.
//
// The object comes with the creation parameters (CreateWindowEx's last argument), is kept in
// the window's user data (GWLP_USERDATA) from WM_NCCREATE on and forgotten after
// WM_NCDESTROY. Messages that come before WM_NCCREATE, after WM_NCDESTROY or after
// DetachWindowObject go to DefWindowProcA. No exception crosses back into the system's
// dispatcher: the class's own failure hook handles it, else the thread's message loop
// reports it.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <type_traits>

#include "base/error.h"
#include "base/win/message_loop_win.h"

// The object kept with `window`, or nullptr.
template <typename Object>
Object* AttachedWindowObject(HWND window) {
  return reinterpret_cast<Object*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Forgets the window's object: later messages (those of its destruction too) go to
// DefWindowProcA. For an owner that goes away before its window.
inline void DetachWindowObject(HWND window) { SetWindowLongPtrA(window, GWLP_USERDATA, 0); }

namespace window_object_detail {

// Called inside the handler of an exception that escaped a window's message.
template <typename Object, auto Failed>
void ReportFailure(Object* object) noexcept {
  try {
    if constexpr (!std::is_same_v<decltype(Failed), std::nullptr_t>) {
      try {
        std::invoke(Failed, object);  // rethrows to look at the exception
        return;
      } catch (...) {
        // The hook itself failed: the loop reports what escaped the message.
      }
    }
    throw;
  } catch (const std::exception& error) {
    TMessageLoop::ReportExceptionOnThisThread(error);
  } catch (...) {
    TMessageLoop::ReportExceptionOnThisThread(
        QuorvelError("Unknown exception in a window procedure"));
  }
}

template <typename Object, auto Handle, auto Failed>
LRESULT Dispatch(Object* object, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  try {
    result = std::invoke(Handle, object, window, message, wparam, lparam);
  } catch (...) {
    ReportFailure<Object, Failed>(object);
  }
  return result;
}

}  // namespace window_object_detail

// The window procedure of a class whose windows are made with `this` as the creation
// parameter. `Handle` (a member function or a function taking Object*) gets every message from
// WM_NCCREATE to WM_NCDESTROY, both included, as (window, message, wparam, lparam) and
// returns the result. `Failed` (optional, same kinds) is called inside the handler of an
// exception that escaped `Handle`, can rethrow it to look at it, and the message's result is
// then 0; without it, or when it throws, TMessageLoop::ReportExceptionOnThisThread reports
// the exception.
template <typename Object, auto Handle, auto Failed = nullptr>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Object* object = AttachedWindowObject<Object>(window);
  if (!object) return DefWindowProcA(window, message, wparam, lparam);
  const LRESULT result = window_object_detail::Dispatch<Object, Handle, Failed>(
      object, window, message, wparam, lparam);
  if (message == WM_NCDESTROY) DetachWindowObject(window);
  return result;
}

// The same for a control whose creator knows only its class name (a dialog's child): the
// window makes its own Object (default-constructed) on WM_NCCREATE and deletes it after
// WM_NCDESTROY.
template <typename Object, auto Handle, auto Failed = nullptr>
LRESULT CALLBACK SelfOwnedObjectWindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    Object* made = nullptr;
    try {
      made = new Object;
    } catch (const std::exception& error) {
      TMessageLoop::ReportExceptionOnThisThread(error);
      return FALSE;  // the window is not made
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
  }
  Object* object = AttachedWindowObject<Object>(window);
  if (!object) return DefWindowProcA(window, message, wparam, lparam);
  const LRESULT result = window_object_detail::Dispatch<Object, Handle, Failed>(
      object, window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    DetachWindowObject(window);
    delete object;
  }
  return result;
}
