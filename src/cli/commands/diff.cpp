// kvorcfg diff: the fields in which two files differ, in the window's units.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Window.h"
#include "configfile/Loadfromfile.h"
#include "ui/FormState.h"

namespace kvor::cli {
namespace {

using C = Control;

bool SameBytes(const ControllerSettings& a, const ControllerSettings& b, Group g, int record,
               const FieldRef& f) {
  std::array<std::uint8_t, kServerTextBytes> x{}, y{};
  GetBytes(RecordOf(a, g, record), f, x.data(), x.size());
  GetBytes(RecordOf(b, g, record), f, y.data(), y.size());
  return x == y;
}

int Diff(const ParsedArgs& a, const Environment& env) {
  if (a.operands.empty() || a.operands.size() > 2) Usage("diff: нужны один или два файла (см. kvorcfg diff --help)");
  // One file: what it changes against the defaults.
  const ControllerSettings first =
      a.operands.size() == 1 ? StartSettings(env.startMqt) : ReadSettingsFile(a.operands[0], env, a);
  const ControllerSettings second = ReadSettingsFile(a.operands.back(), env, a);
  const bool secrets = a.Has("--secrets");
  FormState form(env.decimalSeparator);
  int differences = 0;
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const auto g = static_cast<Group>(gi);
    for (int r = 0; r < RecordCount(g); ++r) {
      for (const FieldRef& f : FieldsOf(g)) {
        if (SameBytes(first, second, g, r, f)) continue;
        ++differences;
        const FieldBinding& b = BindingOfField(g, r, f);
        std::string line = FieldPath(g, r, f.tag) + " " + Quote(FieldLabel(b, true)) + ": ";
        if (IsSecret(b) && !secrets) {
          line += "differs";
        } else {
          // Each value in the units in which the window shows it for its own file.
          line += ShownValue(form, b, r, first) + " -> ";
          line += ShownValue(form, b, r, second);
        }
        Print(line + "\n");
      }
    }
  }
  return differences == 0 ? kExitOk : kExitFailed;
}

std::string Summary() {
  return "выводит поля, которыми различаются два файла";
}

std::string Help(std::string_view separator) {
  return "Открывает оба файла, как кнопка " +
         ButtonText(C::Button3) +
         ", и выводит по строке на каждое поле,\n"
         "которым они различаются:\n"
         "  ПУТЬ \"ПОДПИСЬ\": ЗНАЧЕНИЕ_A -> ЗНАЧЕНИЕ_B\n"
         "С одним файлом B сравнивает с ним значения, которые окно показывает при запуске\n"
         "(как их записывает kvorcfg defaults): выводит, чем файл отличается от них.\n"
         "ПУТЬ — группа, номер серии, выхода или входа и тег: FST.fstk, OT3.oper, DO1.dotn,\n"
         "PSA.pshi. Значения — в единицах окна, каждое для своего файла (уставка и\n"
         "чувствительность ПИД — по источнику своего файла), с разделителем " +
         Guillemets(separator) +
         ".\n"
         "Код выхода 0, если различий нет, и 1, если они есть.\n"
         "\n"
         "  --secrets    показывать различающиеся пароли (mqpw, mqpm); без него строка пароля\n"
         "               кончается словом differs, а сами пароли не выводятся\n"
         "  --any-file   открывать и файлы, в которых не найден ни один раздел конфигурации\n";
}

constexpr OptionSpec kOptions[] = {{"--secrets", nullptr, false}, kAnyFileOption};

}  // namespace

extern const Command kDiff{
    .name = "diff",
    .usage = "[A.kcfg] B.kcfg [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Diff,
};

}  // namespace kvor::cli
