// kvorcfg devices: the HID interfaces with the controller's ids, and which is the controller.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "link/KnownControllers.h"
#include "link/Sender_to_kvor.h"
#include "platform/Codepage.h"

namespace kvor::cli {
namespace {

int Devices(const ParsedArgs& a, const Environment&) {
  if (!a.operands.empty()) Usage("devices не принимает аргументов (см. kvorcfg devices --help)");
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  hid.Enumerate();
  const std::vector<std::string> controllers = hid.ControllerPaths();
  for (const std::string& path : hid.devicePaths) {
    const std::string& name = hid.deviceNames[path];
    // The one that a send would use: the first named exactly as its model is.
    const bool controller = !controllers.empty() && path == controllers.front();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    Print(std::string(controller ? "* " : "  ") + path + "  " +
          Quote(Cp1251ToUtf8(std::span(bytes, name.size()))) + "\n");
  }
  if (controllers.empty()) Fail(LinkErrorShortText(hid.NoControllerReason()));
  return kExitOk;
}

std::string Summary() {
  return "перечисляет HID-устройства контроллера";
}

// The ids of the known controllers as interface paths on Windows write them
// ("vid_0912&pid_a077"), and their names in quotes.
std::string ModelIds() {
  std::string out;
  for (const ControllerModel& m : kControllerModels) {
    char text[24];
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", unsigned{m.ids.vendor}, unsigned{m.ids.product});
    out += (out.empty() ? "" : ", ") + std::string(text);
  }
  return out;
}

std::string ModelNames() {
  std::string out;
  for (const ControllerModel& m : kControllerModels) {
    out += (out.empty() ? "" : " или ") + Quote(m.name);
  }
  return out;
}

std::string Help(std::string_view) {
  return "Перечисляет HID-интерфейсы с идентификаторами контроллера (" +
         ModelIds() +
         ") и их имена\n"
         "(изготовитель и изделие). Звёздочкой отмечен контроллер: первый интерфейс с именем\n" +
         ModelNames() +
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
