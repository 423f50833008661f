// kvorcfg: the configurator's command-line companion. It opens, shows, compares, changes and
// sends configuration files through the same code as the window.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "settings/CoreDumps.h"
#include "settings/Def_global.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#ifdef _WIN32
std::string ToUtf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}
#endif

// The arguments as UTF-8, as every file name and text of the program is.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  // The ANSI argv can't hold Cyrillic texts on every system; the wide command line can.
  (void)argc;
  (void)argv;
  int n = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) args.push_back(ToUtf8(wide[i]));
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
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1) return ToUtf8(buffer);
#endif
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && *point != '\0' ? point : ".";
}

}  // namespace

int main(int argc, char** argv) {
  // The settings hold passwords: no core dump may keep a copy of them.
  kvor::SwitchCoreDumpsOff();
  std::setlocale(LC_ALL, "");
#ifdef _WIN32
  // Texts are UTF-8; the console gets its own code page back at the end.
  const UINT consoleCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
#endif
  kvor::cli::Environment env;
  env.decimalSeparator = DecimalSeparator();

  int code = kvor::cli::kExitOk;
  try {
    // The values the window starts with: the user's start-values file or the built-in ones.
    for (const std::string& warning : kvor::InitMqtStartValues()) {
      std::fprintf(stderr, "kvorcfg: предупреждение: %s\n", warning.c_str());
    }
    env.startMqt = kvor::Settings.MQT;
    code = kvor::cli::Run(Arguments(argc, argv), env);
  } catch (const kvor::cli::CliError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "kvorcfg: %s\n", e.message.c_str());
    code = e.code;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "kvorcfg: %s\n", e.what());
    code = kvor::cli::kExitFailed;
  }
  // Output that didn't reach its file (a full disk, a closed pipe) is a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kvorcfg: не удалось вывести результат\n");
    if (code == kvor::cli::kExitOk) code = kvor::cli::kExitFailed;
  }
#ifdef _WIN32
  if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
#endif
  return code;
}
