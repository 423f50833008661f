// kvorcfg: the configurator's command-line companion. It opens, shows, compares, changes and
// sends configuration files through the same code as the window.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Tool.h"
#include "cli/Console.h"
#include "platform/CoreDumps.h"
#include "settings/Def_global.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/Codepage.h"
#endif

namespace {

// The arguments as UTF-8, as every file name and text of the program is.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  // The ANSI argv can't hold Cyrillic texts on every system; the wide command line can.
  (void)argc;
  (void)argv;
  int n = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) args.push_back(kvor::WideToUtf8(wide[i]));
    LocalFree(wide);
  }
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

// The decimal separator of the user's regional settings, as the window shows and reads numbers.
std::string DecimalSeparator() {
#ifdef _WIN32
  wchar_t buffer[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1) {
    return kvor::WideToUtf8(buffer);
  }
#endif
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && *point != '\0' ? point : ".";
}

// "kvorcfg: <message>" on stderr, after whatever stdout still holds.
void Complain(std::string_view message) {
  std::fflush(stdout);
  kvor::cli::Write(kvor::cli::Stream::Err, "kvorcfg: " + std::string(message) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The settings hold passwords: no core dump may keep a copy of them.
  kvor::SwitchCoreDumpsOff();
  std::setlocale(LC_ALL, "");
  kvor::cli::Environment env;
  env.decimalSeparator = DecimalSeparator();

  int code = kvor::cli::kExitOk;
  try {
    // The values the window starts with: the user's start-values file or the built-in ones.
    for (const std::string& warning : kvor::InitMqtStartValues()) {
      Complain("предупреждение: " + warning);
    }
    env.startMqt = kvor::Settings.MQT;
    code = kvor::cli::Run(Arguments(argc, argv), env);
  } catch (const kvor::cli::CliError& e) {
    Complain(e.message);
    code = e.code;
  } catch (const std::exception& e) {
    Complain(e.what());
    code = kvor::cli::kExitFailed;
  }
  // Output that didn't reach its file (a full disk, a closed pipe) is a failure too.
  if (!kvor::cli::FinishOutput()) {
    Complain("не удалось вывести результат");
    if (code == kvor::cli::kExitOk) code = kvor::cli::kExitFailed;
  }
  return code;
}
