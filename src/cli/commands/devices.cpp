// kvorcfg devices: the HID interfaces with a known controller's ids, numbered as --device of
// send takes them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Sending.h"
#include "link/KnownControllers.h"
#include "link/Sender_to_kvor.h"
#include "ui/SendWords.h"

namespace kvor::cli {
namespace {

// The list is printed before any outcome is judged, so the user sees the lines even when the
// command then fails. The exit code depends on the candidates alone, not on every interface found.
int Devices(const ParsedArgs& a, const Environment&) {
  if (!a.operands.empty()) Usage("devices не принимает аргументов (см. kvorcfg devices --help)");
  const DeviceSearch search = HidAccess().Search();
  Print(DeviceLines(search));
  if (search.error != LinkError::None) Fail(LinkErrorShortText(search.error));
  // One ready candidate settles success whatever the others report. The two strings keep the first
  // path of their kind, with empty meaning none seen yet.
  bool ready = false;
  std::string denied, busy;
  for (const std::size_t i : search.Candidates()) {
    const FoundDevice& d = search.found[i];
    ready = ready || d.state == LinkError::None;
    if (d.state == LinkError::AccessDenied && denied.empty()) denied = d.path;
    if (d.state == LinkError::DeviceBusy && busy.empty()) busy = d.path;
  }
  if (ready) return kExitOk;
  // Denied access is reported ahead of a busy device: with a busy candidate first and a denied one
  // second, the message names the second.
  if (!denied.empty()) Fail("нет прав доступа к " + denied + ". " + AccessRemedy(denied));
  if (!busy.empty()) Fail(busy + " занят другой программой");
  // Reached when there are no candidates, or when none is ready, denied or busy.
  Fail(LinkErrorShortText(LinkError::NoDevice));
}

std::string Summary() {
  return "перечисляет подключённые контроллеры";
}

// The ids of the known controllers (KnownControllers.h) as interface paths on Windows write
// them ("vid_vvvv&pid_pppp"), and their names in quotes.
std::string ModelIds() {
  std::string out;
  for (const ControllerModel& m : kControllerModels) {
    // With 16-bit ids the text takes 17 characters and a terminator, 18 bytes of the 24. %04x pads
    // with zeros, so an id of 0x1a becomes "001a".
    char text[24];
    std::snprintf(text, sizeof text, "vid_%04x&pid_%04x", unsigned{m.ids.vendor}, unsigned{m.ids.product});
    out += (out.empty() ? "" : ", ") + std::string(text);
  }
  return out;
}

// The separator is added only before the second and later names, so a single model gives just its
// quoted name.
std::string ModelNames() {
  std::string out;
  for (const ControllerModel& m : kControllerModels) {
    out += (out.empty() ? "" : " или ") + Quote(m.name);
  }
  return out;
}

// The states and reasons come from the functions that word the command's own output, so help and
// output can't drift apart. The closing std::string() completes the expression whether or not the
// udev paragraph, absent on Windows, is compiled in.
std::string Help(std::string_view) {
  return "Перечисляет HID-интерфейсы с идентификаторами контроллера (" + ModelIds() +
         "), по одному в строке:\n"
         "номер (его берёт send --device N), путь устройства, имя (изготовитель и изделие),\n"
         "порт, к которому оно подключено, серийный номер (если он есть) и состояние: «" +
         DeviceStateText(LinkError::None) + "»,\n«" + DeviceStateText(LinkError::AccessDenied) +
         "» или «" + DeviceStateText(LinkError::DeviceBusy) +
         "». Контроллер — устройство с именем " + ModelNames() +
         ";\n"
         "устройство, имя которого не прочиталось (нет прав доступа, занято), тоже получает номер.\n"
         "Устройства с теми же идентификаторами и другим именем отмечены «-» и «не контроллер».\n"
         "Код 0, если хотя бы один контроллер готов; иначе код 1 и причина:\n" +
         LinkReasons("  ") +
#ifndef _WIN32
         "\n"
         "Доступ к контроллеру даёт правило udev пакета тому, кто сидит за компьютером. Работающему\n"
         "не за ним (по SSH) нужна группа kvor: sudo usermod -aG kvor ИМЯ, затем войти заново.\n" +
#endif
         std::string();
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
