// Program start: the application object, the main window, the message loop.
#include <windows.h>
#include <commctrl.h>

#include <exception>

#include "app/application_win.h"
#include "app/main_form_win.h"
#include "base/win/com_ptr_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  // COM once for the whole program, on its one user-interface thread (the shortcuts' shell
  // links need it; a component that initialises it again only counts up).
  ComApartment com;

  TApplication application(instance);
  application.SetTitle("ZarnikProject");
  try {
    TZRKMainForm ZRKMainForm(application);
    ZRKMainForm.Create();
    ZRKMainForm.Show(show_command);
    ZRKMainForm.StartUp();
    application.PreTranslateMessage = [&](MSG& msg) {
      return ZRKMainForm.PreTranslateMessage(msg);
    };
    return application.Run();
  } catch (const std::exception& error) {
    application.HandleException(error);
    return 1;
  }
}
