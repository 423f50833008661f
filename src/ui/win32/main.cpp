// The configurator's window program on Windows.
#include "ui/win32/Kvor_config.h"

#include <filesystem>
#include <string>

#include "link/Sender_to_kvor.h"
#include "settings/Def_global.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
  try {
    kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.QuitWhenClosed();
    form.Show(show);
    // A file on the command line (as Explorer passes it) opens as "Открыть" opens it.
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
      const std::wstring file = argc >= 2 ? argv[1] : L"";
      LocalFree(argv);
      if (!file.empty()) form.OpenFromOutside(std::filesystem::path(file));
    }
    kvor::RunMessageLoop(form);
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}
