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
#include "cli/Window.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"

namespace kvor::cli {
namespace {

using C = Control;

int Send(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("send: нужен один FILE (см. kvorcfg send --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
  form.SetChecked(tab ? C::RadioButton2 : C::RadioButton1, true);
  if (tab && *tab >= 0) form.SetActivePage(*tab);
  form.SetChecked(C::CheckBox1, a.Has("--voltmeter"));

  // Button5Click: every tab taken, then the send.
  TakeEveryTab(form);
  bool delivered = false;
  LinkError reason = LinkError::None;
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  SendTakenSettings(form, [&](SendMode mode, int, bool voltmeter) {
    // Two controllers of the same kind look alike: the first gets everything, and the user
    // should know which one that is.
    hid.Enumerate();
    const std::vector<std::string> controllers = hid.ControllerPaths();
    if (controllers.size() > 1) {
      std::string all;
      for (const std::string& path : controllers) all += (all.empty() ? "" : ", ") + path;
      Write(Stream::Err, "kvorcfg: предупреждение: подключено контроллеров: " +
                             std::to_string(controllers.size()) + " (" + all +
                             "); отправка идёт первому, " + controllers.front() + "\n");
    }
    // The tab given, also one that the window has not (it sends nothing).
    delivered = SendSettings(mode, tab.value_or(0), voltmeter);
    reason = LastLinkError();
    return SendReport{delivered, LinkErrorText(reason)};
  });
  // The device that the send went to, or that was busy; not one that was only looked at and
  // found to be no controller.
  const bool named = !hid.selectedPath.empty() && (delivered || reason != LinkError::NoDevice);
  const std::string device = named ? " (" + hid.selectedPath + ")" : std::string();
  if (!delivered) {
    const std::string why = LinkErrorShortText(reason);
    Fail("отправка не удалась" + device + ": " + (why.empty() ? std::string("не доставлено") : why));
  }
  if (!hid.selectedPath.empty()) Print("отправлено в " + hid.selectedPath + "\n");
  return kExitOk;
}

std::string Summary() {
  return "отправляет настройки файла в контроллер, как кнопка " + ButtonText(C::Button5);
}

std::string Help(std::string_view) {
  return "Отправляет настройки FILE в контроллер, как кнопка " +
         ButtonText(C::Button5) +
         " после открытия файла:\n"
         "сначала проверяются все вкладки (значение, которое окно отвергло бы, даёт код 2 и\n"
         "ничего не отправляется), затем каждый пакет ищет контроллер заново и уходит одним\n"
         "отчётом. Код 0, если доставлены все отчёты (тогда выводится путь устройства, которому\n"
         "они ушли). Если подключено несколько контроллеров, всё уходит первому, и об этом\n"
         "выводится предупреждение. Иначе код 1 и причина:\n" +
         LinkReasons("  ") +
         "\n"
         "  --tab K       только пакеты вкладки K (0–8, как у packets)\n"
         "  --voltmeter   с множителем и смещением вольтметра (флажок " +
         ButtonText(C::CheckBox1) +
         ")\n"
         "  --any-file    открыть и файл, в котором не найден ни один раздел конфигурации\n";
}

constexpr OptionSpec kOptions[] = {
    {"--tab", nullptr, true},
    {"--voltmeter", nullptr, false},
    kAnyFileOption,
};

}  // namespace

extern const Command kSend{
    .name = "send",
    .usage = "FILE.kcfg [--tab K] [--voltmeter]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Send,
};

}  // namespace kvor::cli
