// kvorcfg export: the settings of a file as lines that kvorcfg set --from reads back.
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/SettingsText.h"
#include "cli/Window.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// --tab K, a tab of the window (0..8); nothing without --tab.
std::optional<int> TabOption(const ParsedArgs& a) {
  const std::optional<std::string> k = a.Value("--tab");
  if (!k) return std::nullopt;
  const std::optional<long long> v = ParseWhole(*k);
  // The range is tested on the long long, before the cast to int: a number such as 4294967297 is
  // refused here, where a cast done first could turn it into tab 1. An empty result of ParseWhole
  // is caught first, so *v is read only when it exists.
  if (!v || *v < 0 || *v >= kPageCount) {
    Usage("--tab: нужен номер вкладки от 0 до " + std::to_string(kPageCount - 1) + ", а не " + Quote(*k));
  }
  return static_cast<int>(*v);
}

// The arguments are checked before the file is read, so a bad --tab is reported even when FILE
// can't be opened. The request then carries three things to WriteSettingsText: which fields,
// whether passwords go out, and a description of the choice.
int Export(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("export: нужен один FILE (см. kvorcfg export --help)");
  const std::optional<int> tab = TabOption(a);
  const ControllerSettings file = ReadSettingsFile(a.operands[0], env, a);
  TextRequest request;
  request.all = a.Has("--all");
  request.secrets = a.Has("--secrets");
  // With --tab the description names the tab, also when --all is given; request.all still holds
  // what the command line said.
  if (tab) {
    request.tab = *tab;
    // PageControl gets a number that TabOption has already held to the window's tabs. For --tab 7
    // the description is "все поля вкладки 7 " followed by the tab's caption in guillemets.
    request.about = "все поля вкладки " + std::to_string(*tab) + " " + Guillemets(Tidy(LayoutOf(PageControl(*tab)).text));
  } else {
    request.about = request.all ? "все поля" : "поля, которые отличаются от значений по умолчанию (kvorcfg defaults)";
  }
  // StartSettings gives the defaults that the file is compared with, and the file's own settings
  // come second. The defaults depend on env, so without --all one file can give different lines on
  // two computers, as the help says of Wi-Fi and MQTT.
  PrintSettingsText(WriteSettingsText(StartSettings(env), file, request, env));
  return kExitOk;
}

std::string Summary() {
  return "выводит настройки файла строками TAG=TEXT для set --from";
}

std::string Help(std::string_view) {
  return "Открывает FILE, как кнопка " +
         ButtonText(C::Button3) +
         ", и выводит его настройки строками TAG=TEXT — теми же, что\n"
         "принимает kvorcfg set, — по вкладкам окна и в его порядке, под строкой-комментарием\n"
         "с названием вкладки. kvorcfg set ... --from читает такой текст обратно: set на файле\n"
         "kvorcfg defaults с текстом export --all --secrets даёт тот же файл байт в байт. Так\n"
         "настройки хранят в git рядом с заметками, посылают по почте и переносят вкладку\n"
         "с одного файла на другой.\n"
         "\n"
         "Без --all выводятся только поля, которые отличаются от значений по умолчанию (как\n"
         "их записывает kvorcfg defaults, с начальными значениями Wi-Fi и MQTT этого\n"
         "компьютера); у файла со значениями по умолчанию нет ни одной строки TAG=TEXT.\n"
         "Тег пишется с приставкой, где она нужна set: OT3.oper, DO2.dotn, PSA.pshi. Числа —\n"
         "всегда с разделителем «.», при любых региональных настройках; первая строка\n"
         "называет версию программы и разделитель. Списки и флажки — значением, которое\n"
         "хранит поле, поля ввода — текстом, который показывает окно. Пароли (mqpw, mqpm)\n"
         "не выводятся без --secrets: вместо строки стоит комментарий.\n"
         "\n"
         "Текст проверяется: если set --from на значениях по умолчанию не вернул бы какое-то\n"
         "значение файла (значение, которого нет в списке окна, или то, что окно при вводе\n"
         "изменило бы), об этом говорит предупреждение на stderr, со строкой и полем.\n"
         "\n"
         "  --all        все поля, а не только отличные от значений по умолчанию\n"
         "  --tab K      все поля одной вкладки K (0–8), например, чтобы перенести её в\n"
         "               другой файл:\n" +
         TabList("                 ") +
         "  --secrets    выводить и пароли (mqpw, mqpm)\n"
         "  --any-file   открыть и файл, в котором не найден ни один раздел конфигурации\n"
         "\n"
         "Пример: вкладка ПИД из файла другого куба\n"
         "  kvorcfg export other.kcfg --tab 7 | kvorcfg set mine.kcfg -o mine.kcfg --from -\n";
}

// Of these options --tab alone is declared with a value, which TabOption reads through Value;
// --all and --secrets are flags, asked for with Has.
constexpr OptionSpec kOptions[] = {
    {"--all", nullptr, false},
    {"--tab", nullptr, true},
    {"--secrets", nullptr, false},
    kAnyFileOption,
};

}  // namespace

// The members are named, and C++ wants designated initializers in the order in which Command
// declares its members: a member added there must take the same place here.
extern const Command kExport{
    .name = "export",
    .usage = "FILE.kcfg [--all] [--tab K] [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Export,
};

}  // namespace kvor::cli
