// Program start: the application object, the main window, the message loop.
#include <windows.h>
#include <commctrl.h>

#include <exception>

#include "app/application.h"
#include "app/main_form.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  // Registers the common control classes, the status bar among them, before any window is made.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  TApplication application(instance);
  application.SetTitle("ZarnikProject");
  try {
    // The form lives inside the try, so on an exception it and its window are destroyed before the
    // error is reported and 1 returned.
    TZRKMainForm main_form(application);
    main_form.Create();
    main_form.Show(show_command);
    return application.Run();
  } catch (const std::exception& error) {
    application.HandleException(error);
    return 1;
  }
}
