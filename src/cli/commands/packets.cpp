// kvorcfg packets: the HID reports that a send would deliver, printed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Sending.h"
#include "link/Sender_to_kvor.h"
#include "cli/Window.h"
#include "ui/FormState.h"

namespace kvor::cli {
namespace {

using C = Control;

// Whether the value of an item of a packet is a password: the item's field is shown masked.
bool IsSecretItem(std::uint8_t group, std::uint8_t id) {
  // The search goes on after a kind whose code matches but whose items don't, so kinds that share
  // a code are all looked through.
  for (int k = 0; k < kPacketKindCount; ++k) {
    const PacketKindInfo& info = KindInfo(static_cast<PacketKind>(k));
    if (info.code != group) continue;
    for (const PacketItem& item : info.items) {
      // Only items with step 0 and a record below 0 are looked up, and their binding is asked for
      // with record 0.
      if (item.id == id && item.step == 0 && item.record < 0 &&
          IsSecret(BindingOfField(item.field.group, 0, item.field))) {
        return true;
      }
    }
  }
  return false;
}

// Stands in for the controller: takes every report of a send and prints it, the bytes of the
// passwords as "**" unless they are asked for.
struct ReportPrinter {
  bool secrets = false;

  // Works in two passes: the first walks the items and marks the bytes of passwords, the second
  // writes the whole packet as hex. With secrets set the first pass is skipped and no byte is
  // marked.
  void Print(const DataUSB_t& packet) const {
    static constexpr char kHex[] = "0123456789abcdef";
    // One flag for each byte of the packet, counted from its start, all false at first.
    std::array<bool, sizeof packet> masked{};
    // Items: their length (the length and id bytes included), their id, their value.
    for (std::size_t at = 0; !secrets && at + 2 <= kItemAreaBytes && packet.items[at] >= 2;) {
      const std::size_t length = packet.items[at];
      if (IsSecretItem(packet.group, packet.items[at + 1])) {
        // The walk counts from the start of the item area, the flags from the start of the packet,
        // hence the offset. The 2 skips the length and id bytes: an item of length 6 at 0 has its
        // 4 value bytes at offset + 2 to offset + 5.
        const std::size_t value = offsetof(ParamPacket, items) + at + 2;
        // The second bound keeps a length that runs past the end of the packet from marking flags
        // that don't exist.
        for (std::size_t i = value; i < value + length - 2 && i < masked.size(); ++i) masked[i] = true;
      }
      // The loop's condition admits only lengths of 2 or more, so the walk moves forward each
      // time. A length of 0 ends it, where it would otherwise read the same item for ever.
      at += length;
    }
    std::string line = "00";  // the report id
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&packet);
    for (std::size_t i = 0; i < sizeof packet; ++i) {
      // High half first, so the byte 0xA5 prints as "a5". A masked byte still takes two
      // characters, which keeps the length of the line and the place of the other bytes.
      line += masked[i] ? '*' : kHex[bytes[i] >> 4];
      line += masked[i] ? '*' : kHex[bytes[i] & 0xF];
    }
    // The qualifier is needed: inside this struct plain Print means the member, which takes a
    // packet.
    cli::Print(line + "\n");
  }
};

int Packets(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("packets: нужен один FILE (см. kvorcfg packets --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  // Must come before MakePackets, which reads Settings and not the form. A value that the window
  // would refuse ends the command here, before a line is printed.
  OpenAndTake(form, a.operands[0], env, a);
  ReportPrinter printer;
  printer.secrets = a.Has("--secrets");
  const SendRequest asked{tab ? SendMode::OneTab : SendMode::AllGroups, tab.value_or(0),
                          a.Has("--voltmeter")};
  // The packets are printed as they are made, so the lines stand in the order of the send. The
  // report's result is ignored, as no device answers here.
  MakePackets(asked, Settings, [&](const ReportResult&, const DataUSB_t& packet) { printer.Print(packet); });
  return kExitOk;
}

// A function and not a constant, because the button's caption is fetched when the summary is asked
// for.
std::string Summary() {
  return "выводит отчёты HID, которые отправила бы кнопка " + ButtonText(C::Button5);
}

std::string Help(std::string_view) {
  return "Выводит отчёты HID, которые доставила бы кнопка " +
         ButtonText(C::Button5) +
         " после открытия FILE: по\n"
         "строке на отчёт, 84 шестнадцатеричные цифры в нижнем регистре (номер отчёта 00 и 41\n"
         "байт пакета), в порядке отправки и с номерами последовательности только что\n"
         "запущенной программы (у первого отчёта 2). Перед этим, как перед отправкой,\n"
         "проверяются все вкладки; значение, которое окно отвергло бы, даёт код 2.\n"
         "\n"
         "  --tab K       только пакеты вкладки K (как " +
         ButtonText(C::RadioButton2) +
         "); без --tab все группы (" +
         ButtonText(C::RadioButton1) +
         ",\n"
         "                42 отчёта); номер вне 0–8 не даёт ни одного отчёта:\n" +
         TabList("                  ") +
         "  --voltmeter   с множителем и смещением вольтметра (флажок " +
         ButtonText(C::CheckBox1) +
         ")\n"
         "  --secrets     выводить байты паролей (mqpw, mqpm); без него каждый их байт — «**»\n"
         "  --any-file    открыть и файл, в котором не найден ни один раздел конфигурации\n";
}

// There is no --device here, unlike in send: the packets go to the printer above.
constexpr OptionSpec kOptions[] = {
    {"--tab", nullptr, true},
    {"--voltmeter", nullptr, false},
    {"--secrets", nullptr, false},
    kAnyFileOption,
};

}  // namespace

extern const Command kPackets{
    .name = "packets",
    .usage = "FILE.kcfg [--tab K] [--voltmeter] [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Packets,
};

}  // namespace kvor::cli
