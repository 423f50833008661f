// kvorcfg devices: the HID interfaces with the controller's ids, and which is the controller.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Sending.h"
#include "settings/Codepage.h"

namespace kvor::cli {
namespace {

int Devices(const ParsedArgs& a, const Environment&) {
  if (!a.operands.empty()) Usage("devices не принимает аргументов (см. kvorcfg devices --help)");
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  const std::vector<std::string> controllers = Controllers(hid);
  for (const std::string& path : hid.devicePaths) {
    const std::string& name = hid.deviceNames[path];
    // The one that a send would use: the first named exactly like the controller.
    const bool controller = !controllers.empty() && path == controllers.front();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    Print(std::string(controller ? "* " : "  ") + path + "  " +
          Quote(Cp1251ToUtf8(std::span(bytes, name.size()))) + "\n");
  }
  if (controllers.empty()) Fail(LinkErrorShortText(WhyNoController(hid)));
  return kExitOk;
}

std::string Summary() {
  return "перечисляет HID-устройства контроллера";
}

std::string Help(std::string_view) {
  return "kvorcfg devices\n"
         "\n"
         "Перечисляет HID-интерфейсы с идентификаторами контроллера (" +
         std::string(kDeviceFilter) +
         ") и их имена\n"
         "(изготовитель и изделие). Звёздочкой отмечен контроллер: первый интерфейс с именем\n" +
         Quote(kDeviceIdentification) +
         ", тот, которому ушла бы отправка. Код 1, если контроллера нет\n"
         "(причина — в сообщении):\n" +
         LinkReasons("  ");
}

}  // namespace

extern const Command kDevices{
    .name = "devices",
    .usage = "",
    .summary = Summary,
    .options = {},  // none
    .help = Help,
    .run = Devices,
};

}  // namespace kvor::cli
