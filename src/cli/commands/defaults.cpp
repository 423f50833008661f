// kvorcfg defaults: the settings of a freshly started window, written to a file.
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Help.h"
#include "cli/Window.h"
#include "configfile/Sections.h"

namespace kvor::cli {
namespace {

using C = Control;

// An operand is refused rather than taken as the output name, so a file is written only where -o
// says.
int Defaults(const ParsedArgs& a, const Environment& env) {
  if (!a.operands.empty()) Usage("defaults не принимает файлов, только -o OUT (см. kvorcfg defaults --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("defaults: нужен -o OUT (см. kvorcfg defaults --help)");
  // The defaults go through the same read-back check as any save, because the Wi-Fi and MQTT start
  // values come from the environment. The same path gives the warning about a password file that
  // others may read.
  SaveImage(*out, StartSettings(env), env);
  return kExitOk;
}

std::string Summary() {
  return "записывает настройки, которые окно показывает при запуске";
}

std::string Help(std::string_view) {
  return "Записывает в OUT настройки, которые окно показывает при запуске: значения по\n"
         "умолчанию всех групп и начальные значения Wi-Fi и MQTT. Файл всегда длиной " +
         std::to_string(kFileBytes) +
         " байт.\n"
         "\n"
         "  -o, --output OUT   файл, который будет записан; существующий заменяется целиком\n"
         "\n"
         "Запись, как у кнопки " +
         ButtonText(C::Button4) +
         ": сначала временный файл в той же папке, затем он\n"
         "заменяет OUT; при любой ошибке прежний OUT остаётся как был.\n";
}

// The third value says that the option takes an argument. There is no --any-file here, since the
// command opens no configuration.
constexpr OptionSpec kOptions[] = {{"--output", "-o", true}};

}  // namespace

// A namespace-scope const has internal linkage in C++ by default; extern makes the object visible
// to other source files.
extern const Command kDefaults{
    .name = "defaults",
    .usage = "-o OUT.kcfg",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Defaults,
};

}  // namespace kvor::cli
