// kvorcfg diff: the fields in which two files differ, in the window's units.
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/SettingsText.h"
#include "cli/Window.h"
#include "ui/FormState.h"

namespace kvor::cli {
namespace {

using C = Control;

int Diff(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 2) Usage("diff: нужны два файла (см. kvorcfg diff --help)");
  const ControllerSettings first = ReadSettingsFile(a.operands[0], env, a);
  const ControllerSettings second = ReadSettingsFile(a.operands[1], env, a);
  const bool secrets = a.Has("--secrets");
  const std::vector<RecordField> differing = DifferingFields(first, second);
  if (a.Has("--as-set")) {
    TextRequest request;
    request.secrets = secrets;
    request.about = "что делает из первого файла второй";
    PrintSettingsText(WriteSettingsText(first, second, request, env));
    return differing.empty() ? kExitOk : kExitFailed;
  }
  FormState form(env.decimalSeparator);
  for (const RecordField& f : differing) {
    const FieldBinding& b = BindingOfField(f.group, f.record, *f.field);
    std::string line = FieldPath(f.group, f.record, f.field->tag) + " " + Quote(FieldLabel(b, true)) + ": ";
    if (IsSecret(b) && !secrets) {
      line += "differs";
    } else {
      // Each value in the units in which the window shows it for its own file.
      line += ShownValue(form, b, f.record, first) + " -> ";
      line += ShownValue(form, b, f.record, second);
    }
    Print(line + "\n");
  }
  return differing.empty() ? kExitOk : kExitFailed;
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
         "ПУТЬ — группа, номер серии, выхода или входа и тег: FST.fstk, OT3.oper, DO1.dotn,\n"
         "PSA.pshi. Значения — в единицах окна, каждое для своего файла (уставка и\n"
         "чувствительность ПИД — по источнику своего файла), с разделителем " +
         Guillemets(separator) +
         ".\n"
         "Код выхода 0, если различий нет, и 1, если они есть.\n"
         "\n"
         "  --as-set     вывести различия строками TAG=TEXT, как kvorcfg export: это строки,\n"
         "               которые kvorcfg set --from превращает A в B (с предупреждением на\n"
         "               stderr о значении, которое так не перенести)\n"
         "  --secrets    показывать различающиеся пароли (mqpw, mqpm); без него строка пароля\n"
         "               кончается словом differs (с --as-set: комментарий вместо строки), а\n"
         "               сами пароли не выводятся\n"
         "  --any-file   открывать и файлы, в которых не найден ни один раздел конфигурации\n";
}

constexpr OptionSpec kOptions[] = {{"--as-set", nullptr, false}, {"--secrets", nullptr, false}, kAnyFileOption};

}  // namespace

extern const Command kDiff{
    .name = "diff",
    .usage = "A.kcfg B.kcfg [--as-set] [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Diff,
};

}  // namespace kvor::cli
