// kvorcfg send: the settings of a file sent to the controller, as the window sends them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Sending.h"
#include "link/Sender_to_kvor.h"
#include "record/SendRecord.h"
#include "cli/Window.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/SendWords.h"

namespace kvor::cli {
namespace {

using C = Control;

// The order matters: the file is opened and every tab taken before a device is searched for, so a
// refused value reaches no controller. The send is then recorded, and only after that is its
// outcome reported.
int Send(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("send: нужен один FILE (см. kvorcfg send --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
  // Puts the form in the state in which a user would press the button. The request below is built
  // from the arguments and not read back from these controls, so both must follow the same
  // options.
  form.SetChecked(tab ? C::RadioButton2 : C::RadioButton1, true);
  // A negative number is no page to show, so the form stays where it is; the request still carries
  // the number.
  if (tab && *tab >= 0) form.SetActivePage(*tab);
  form.SetChecked(C::CheckBox1, a.Has("--voltmeter"));

  // Button5Click: every tab taken, then the send.
  TakeEveryTab(form);
  // The tab given, also one that the window has not (it sends nothing and looks for nothing).
  const SendRequest asked{tab ? SendMode::OneTab : SendMode::AllGroups, tab.value_or(0),
                          a.Has("--voltmeter")};
  SendResult result;
  // Filled in beforehand for a request that makes no packets: the block below is then skipped, no
  // device is searched for, and WordSendResult still learns what was asked.
  result.asked = asked;
  if (PacketCount(asked) != 0) {
    HIDLibrary<DataUSB_t>& hid = HidAccess();
    const DeviceSearch search = hid.Search();
    // The choice is made from the same search that the send uses, so a number given to --device
    // means one list throughout. ChooseDevice runs before SendSettings is entered, so a refusal
    // there sends nothing.
    result = SendSettings(hid, asked, Settings, search, ChooseDevice(search, a.Value("--device")));
  }
  // What the controller now holds, for the record; a record that can't be written fails nothing.
  if (result.DeliveredCount() > 0) {
    // Comes before the test of words.delivered, because Fail ends the command. A send that
    // delivered 40 reports of 42 has changed the controller and is recorded, although the command
    // then fails.
    const RecordWritten recorded = WriteSendEntry(EntryOfResult(result, Settings, "kvorcfg " KVOR_VERSION));
    if (!recorded.written) Write(Stream::Err, "kvorcfg: предупреждение: " + LowerFirst(NotRecordedText(recorded.error)) + "\n");
  }
  const SendWords words = WordSendResult(result);
  if (!words.delivered) {
    std::string message = "отправка не удалась: " + LowerFirst(words.headline);
    // The headline continues the line of the error, hence its small first letter; the details
    // follow on lines of their own.
    for (const std::string& d : words.details) message += "\n" + d;
    Fail(message);
  }
  // A request that made no reports has delivered nothing worth announcing, so it ends without
  // output.
  if (!result.reports.empty()) Print(words.Text() + "\n");
  return kExitOk;
}

std::string Summary() {
  return "отправляет настройки файла в контроллер, как кнопка " + ButtonText(C::Button5);
}

// The waiting time is shown in seconds by whole division by 1000, so a timeout of 1500 would read
// as 1. It appears twice and is taken from the constant both times.
std::string Help(std::string_view) {
  return "Отправляет настройки FILE в контроллер, как кнопка " +
         ButtonText(C::Button5) +
         " после открытия файла:\n"
         "сначала проверяются все вкладки (значение, которое окно отвергло бы, даёт код 2 и\n"
         "ничего не отправляется), затем контроллер ищется один раз, и все отчёты уходят ему и\n"
         "только ему; каждый ждёт ответа не дольше " + std::to_string(kReportTimeout.count() / 1000) +
         " с. Код 0, если доставлены все отчёты (выводится, что\n"
         "отправлено и какому контроллеру). Если подключено несколько контроллеров, без --device\n"
         "ничего не отправляется: код 2 и список (как у devices). Иначе код 1: сколько отчётов из\n"
         "скольких доставлено, какие вкладки не доставлены и почему:\n" +
         LinkReasons("  ") +
         "Контроллер, отключённый во время отправки, не получает ничего после этого, и другое\n"
         "устройство, занявшее его путь, тоже. Пока отчёт без ответа не вернулся, следующие не\n"
         "посылаются (тоже «" + std::string(LinkErrorShortText(LinkError::NoAnswer)) + "»): отправка зависшему контроллеру\n"
         "кончается через " + std::to_string(kReportTimeout.count() / 1000) + " с.\n"
         "\n"
         "  --device N    контроллеру с номером N в списке kvorcfg devices\n"
         "  --device ПУТЬ контроллеру с этим путём (как его пишет kvorcfg devices)\n"
         "  --tab K       только пакеты вкладки K (0–8, как у packets)\n"
         "  --voltmeter   с множителем и смещением вольтметра (флажок " +
         ButtonText(C::CheckBox1) +
         ")\n"
         "  --any-file    открыть и файл, в котором не найден ни один раздел конфигурации\n"
         "\n"
         "Отправка, доставившая хотя бы один отчёт, записывается на этом компьютере (см. kvorcfg\n"
         "history). Если записать её не удалось, отправка от этого не меняется (и код тоже), а\n"
         "предупреждение говорит, почему она не записана.\n";
}

// The value of --device may be a number or a path; Send passes it to ChooseDevice untouched, and
// nothing when the option is missing.
constexpr OptionSpec kOptions[] = {
    {"--device", nullptr, true},
    {"--tab", nullptr, true},
    {"--voltmeter", nullptr, false},
    kAnyFileOption,
};

}  // namespace

extern const Command kSend{
    .name = "send",
    .usage = "FILE.kcfg [--device N|ПУТЬ] [--tab K] [--voltmeter]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Send,
};

}  // namespace kvor::cli
