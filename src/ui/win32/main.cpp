// The configurator's window program on Windows.
#include "ui/win32/Kvor_config.h"

#include <filesystem>
#include <string>

#include "link/Sender_to_kvor.h"
#include "settings/Def_global.h"
#include "platform/SystemLibrary.h"

namespace {

// The file on the command line (as Explorer passes it), read as CommandLineToArgvW reads it;
// empty when there is none. Shell32 is loaded only when there is something to read.
std::wstring FileOfCommandLine(const wchar_t* rest) {
  while (rest != nullptr && (*rest == L' ' || *rest == L'\t')) ++rest;
  if (rest == nullptr || *rest == L'\0') return {};
  const auto split =
      kvor::RequireSystemFunction<decltype(&CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
  int argc = 0;
  LPWSTR* argv = split(GetCommandLineW(), &argc);
  if (argv == nullptr) return {};
  const std::wstring file = argc >= 2 ? argv[1] : L"";
  LocalFree(argv);
  return file;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int show) {
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
  try {
    kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.QuitWhenClosed();
    form.Show(show);
    // A file on the command line (as Explorer passes it) opens as "Открыть" opens it.
    const std::wstring file = FileOfCommandLine(arguments);
    if (!file.empty()) form.OpenFromOutside(std::filesystem::path(file));
    kvor::RunMessageLoop(form);
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}
