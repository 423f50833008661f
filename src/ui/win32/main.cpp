// The configurator's window program on Windows.
#include "ui/win32/Kvor_config.h"

#include <filesystem>
#include <string>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "settings/Def_global.h"
#include "platform/Codepage.h"
#include "platform/SystemLibrary.h"

namespace {

// The files on the command line (as Explorer passes them), read as CommandLineToArgvW reads
// them; none when there are none. Shell32 is loaded only when there is something to read.
std::vector<std::filesystem::path> FilesOfCommandLine(const wchar_t* rest) {
  while (rest != nullptr && (*rest == L' ' || *rest == L'\t')) ++rest;
  if (rest == nullptr || *rest == L'\0') return {};
  const auto split =
      kvor::RequireSystemFunction<decltype(&CommandLineToArgvW)>(L"shell32.dll", "CommandLineToArgvW");
  int argc = 0;
  LPWSTR* argv = split(GetCommandLineW(), &argc);
  if (argv == nullptr) return {};
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    if (*argv[i] != L'\0') files.emplace_back(argv[i]);
  }
  LocalFree(argv);
  return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int show) {
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
  try {
    const std::vector<std::string> warnings = kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.QuitWhenClosed();
    form.Show(show);
    if (!warnings.empty()) {
      // What was wrong with the start-values file: the window starts all the same.
      std::string text;
      for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
      MessageBoxW(form.Handle(), kvor::Utf8ToWide(text).c_str(), kvor::Utf8ToWide(form.Caption()).c_str(),
                  MB_OK | MB_ICONWARNING);
    }
    // A file on the command line (as Explorer passes it) opens as "Открыть" opens it; of
    // several, the first.
    const std::vector<std::filesystem::path> files = FilesOfCommandLine(arguments);
    if (!files.empty()) form.OpenFromOutside(files);
    kvor::RunMessageLoop(form);
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}
