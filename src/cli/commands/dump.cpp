// kvorcfg dump: the settings of a file as one JSON object.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Window.h"
#include "platform/Codepage.h"
#include "ui/From_data_to_edit.h"

namespace kvor::cli {
namespace {

using C = Control;

// The text returned is a finished JSON value: strings come with their quotes, numbers bare, so
// JsonRecord can append it as it is.
std::string JsonValue(const ControllerSettings& s, Group g, int record, const FieldRef& f,
                      bool secrets) {
  const FieldBinding& b = BindingOfField(g, record, f);
  // Tested before the switch, so a secret field is masked whatever its conversion. The stars are
  // quoted to keep the object valid JSON.
  if (IsSecret(b) && !secrets) return "\"***\"";
  const void* rec = RecordOf(s, g, record);
  switch (b.conversion) {
    case Conversion::SensorId: {
      // Piece by piece, as in JsonRecord below.
      std::string id(1, '"');
      // The cast hands FormatSensorId an unsigned value: a negative result of GetInt keeps its bit
      // pattern, so -1 becomes 2^64 - 1 and no minus sign can arise.
      id += FormatSensorId(static_cast<std::uint64_t>(GetInt(rec, f)));
      id += '"';
      return id;
    }
    case Conversion::Name:  // all six bytes, the filling spaces included
      return Quote(Cp1251ToUtf8(std::span(BytesOf(rec, f), f.size)));
    case Conversion::Text:  // up to the first zero byte
      return Quote(Cp1251ToUtf8UpToZero(BytesOf(rec, f), f.size));
    default:
      // Conversions without a case of their own print the stored integer, not the text that the
      // window shows. A new conversion whose bytes are text needs a case above, or it comes out as
      // a number.
      return std::to_string(GetInt(rec, f));
  }
}

// The fields follow the order of FieldsOf, on one line, as in {"coun":5, "pdso":8}. The tags are
// written unescaped, so a tag must hold no quote or backslash. A group without fields gives {}.
std::string JsonRecord(const ControllerSettings& s, Group g, int record, bool secrets) {
  std::string out = "{";
  bool first = true;
  for (const FieldRef& f : FieldsOf(g)) {
    // The separator goes before a field, not after it, because JSON allows no comma behind the
    // last one.
    if (!first) out += ", ";
    first = false;
    // One piece at a time: GCC 12 at -O3 warns (-Wrestrict) about its own std::string
    // operator+ in a chain that starts with a literal.
    out += '"';
    out += f.tag;
    out += "\":";
    out += JsonValue(s, g, record, f, secrets);
  }
  return out + "}";
}

// The whole object is built in one string and printed at the end, so a failure on the way leaves
// no half object on the output.
int Dump(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("dump: нужен один FILE (см. kvorcfg dump --help)");
  const ControllerSettings s = ReadSettingsFile(a.operands[0], env, a);
  const bool secrets = a.Has("--secrets");
  std::string out = "{\n";
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const auto g = static_cast<Group>(gi);
    const std::string name = GroupName(g);
    // Pads after the colon so that the values start in one column: "OT" has two letters and gets
    // two spaces, "TCH" has three and gets one.
    out += "  \"" + name + "\":" + std::string(name.size() < 3 ? 2 : 1, ' ');
    // The shape depends on how many records the group can have, not on what the file holds, so a
    // script can rely on OT being an array. Element 0 is series 1.
    if (RecordCount(g) > 1) {
      out += "[ ";
      for (int r = 0; r < RecordCount(g); ++r) {
        if (r > 0) out += ", ";
        out += JsonRecord(s, g, r, secrets);
      }
      out += " ]";
    } else {
      out += JsonRecord(s, g, 0, secrets);
    }
    out += gi + 1 < kGroupCount ? ",\n" : "\n";
  }
  out += "}\n";
  Print(out);
  return kExitOk;
}

std::string Summary() {
  return "выводит настройки файла одним объектом JSON";
}

// The argument is the decimal separator, which the help of set uses. It has no name here, as the
// dump prints numbers as stored integers.
std::string Help(std::string_view) {
  return "Открывает FILE, как кнопка " +
         ButtonText(C::Button3) +
         ", и выводит один объект JSON. Ключи — группы (TCH, FST,\n"
         "HEA, DIS, OT, DO, DI, PER, PSK, PSA, PID, MQT) и четырёхбуквенные теги полей; OT, DO\n"
         "и DI — массивы серий отбора 1–8, выходов 1–2 и входов 1–3. Числа — хранимые целые\n"
         "(знаковые поля со знаком); идентификаторы датчиков — 16 шестнадцатеричных цифр,\n"
         "старшая первой; названия мест — все 6 байт (пробелы в конце сохраняются); тексты\n"
         "Wi-Fi и MQTT — до первого нулевого байта.\n"
         "\n"
         "  --secrets    выводить пароли (mqpw, mqpm); без него вместо них \"***\"\n"
         "  --any-file   открыть и файл, в котором не найден ни один раздел конфигурации\n";
}

// The last member says whether the option takes a value. Dump itself doesn't ask for the option of
// kAnyFileOption; it passes the parsed arguments on to ReadSettingsFile.
constexpr OptionSpec kOptions[] = {{"--secrets", nullptr, false}, kAnyFileOption};

}  // namespace

// A const at namespace scope has internal linkage unless it is declared extern, and the functions
// above are local to this file, so the command is reached through this object.
extern const Command kDump{
    .name = "dump",
    .usage = "FILE.kcfg [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Dump,
};

}  // namespace kvor::cli
