#include "cli/Help.h"

#include <set>
#include <utility>
#include <vector>

#include "cli/Fields.h"
#include "link/Sender_to_kvor.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

std::string Guillemets(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string ButtonText(Control c) { return Guillemets(LayoutOf(c).text); }

std::string TabList(const char* indent) {
  std::string out;
  for (int page = 0; page < kPageCount; ++page) {
    out += indent + std::to_string(page) + "  " + Tidy(LayoutOf(PageControl(page)).text) + "\n";
  }
  return out;
}

// ----- the fields of set ---------------------------------------------------------------------

// The tag as set takes it: with the prefix where it is needed to tell it from another one.
std::string UserTag(Group group, int record, const FieldRef& f) {
  if (RecordCount(group) > 1 && group != Group::OT) return FieldPath(group, record, f.tag);
  for (int g = 0; g < kGroupCount; ++g) {
    const auto other = static_cast<Group>(g);
    if (other != group && FindField(other, f.tag) != nullptr) {
      return std::string(GroupName(group)) + "." + f.tag;
    }
  }
  return f.tag;
}

// The stored values of a list and the items that the display shows for them.
std::vector<std::pair<long long, std::string>> ListValues(const FieldBinding& b) {
  const ControllerSettings saved = Settings;
  void* rec = RecordOf(Settings, b.field.group, b.record == kSeriesOnShow ? 0 : b.record);
  FormState form;
  std::vector<std::pair<long long, std::string>> values;
  std::set<int> seen;
  const long long items = static_cast<long long>(LayoutOf(b.control).items.size());
  for (long long v = 0; v <= items + 1; ++v) {
    SetInt(rec, b.field, v);
    ShowBinding(form, b, 0);
    const int index = form.ItemIndex(b.control);
    if (index >= 0 && seen.insert(index).second) values.emplace_back(v, form.Text(b.control));
  }
  Settings = saved;
  return values;
}

std::string RangeText(const FieldBinding& b, std::string_view separator) {
  return FormatScaled(b.limits()->min, b.decimals(), separator) + "…" +
         FormatScaled(b.limits()->max, b.decimals(), separator);
}

std::string Describe(const FieldBinding& b, const FieldRef& f, std::string_view separator) {
  switch (b.conversion) {
    case Conversion::Integer:
    case Conversion::Scaled: {
      std::string text = "число " + RangeText(b, separator);
      if (EndConditionIndex(b) >= 0) text += "; выбирает это условие";
      return text;
    }
    case Conversion::SourceScaled:
      return "число: с источником Т1…Т8 — один знак после разделителя, с Ain1, Ain2 — два";
    case Conversion::SensorId:
      return "16 шестнадцатеричных цифр 0–9, A–F (заглавные) с верным контрольным байтом";
    case Conversion::Name:
      return "текст, первые " + std::to_string(kNameBytes) + " символов";
    case Conversion::Text:
      return "текст до " +
             std::to_string(f.size == kServerTextBytes ? kServerTextChars : kShortTextChars) +
             " символов от пробела до «z»";
    case Conversion::Port:
      return "целое число (берутся младшие 16 бит)";
    case Conversion::Check:
      return "0 или 1 (флажок " + Guillemets(LayoutOf(b.control).text) + ")";
    case Conversion::OutputType: {
      std::string text = "0 или 1; пункт списка = doty + 2 × dooc:";
      const auto& items = LayoutOf(b.control).items;
      for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i ? ", " : " ") + std::to_string(i) + " = " + Guillemets(items[i]);
      }
      return text;
    }
    case Conversion::Index:
    case Conversion::IndexPlusOne:
    case Conversion::FlagIndex: {
      std::string text = "значение поля:";
      bool first = true;
      for (const auto& [value, item] : ListValues(b)) {
        text += (first ? " " : ", ") + std::to_string(value) + " = " + Guillemets(Tidy(item));
        first = false;
      }
      return text;
    }
    case Conversion::EndCondition:
      break;
  }
  return "";
}

std::string FieldTable(std::string_view separator) {
  std::string out;
  for (int page = 0; page < kPageCount; ++page) {
    out += '\n';  // piece by piece, see JsonRecord in Commands.cpp
    out += Tidy(LayoutOf(PageControl(page)).text);
    out += '\n';
    for (const FieldBinding* b : PageRows(page)) {
      const int record = b->record == kSeriesOnShow ? 0 : b->record;
      for (const FieldRef* f : FieldsShownBy(*b)) {
        std::string tag = UserTag(b->field.group, record, *f);
        tag.resize(std::max<std::size_t>(tag.size(), 10), ' ');
        out += "  " + tag + " " + FieldLabel(*b, true) + " — " + Describe(*b, *f, separator) +
               "\n";
      }
    }
  }
  return out;
}

// Where the decimal separator comes from, as the user would change it.
#ifdef _WIN32
constexpr const char* kSeparatorSource =
    "региональных\n"
    "настроек Windows (панель управления, «Региональные стандарты», «Дополнительные\n"
    "параметры»)";
#else
constexpr const char* kSeparatorSource = "региональных настроек\n(LC_NUMERIC, LC_ALL)";
#endif

// The reasons of a failed send, one a line, each under `indent`.
std::string LinkReasons(const char* indent) {
  std::string out;
  for (const LinkError e : {LinkError::NoDevice, LinkError::AccessDenied, LinkError::DeviceBusy,
                            LinkError::ReportRefused, LinkError::LibraryUnavailable}) {
    out += indent;
    out += LinkErrorShortText(e);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string ToolHelp(std::string_view separator) {
  return "kvorcfg — командная строка программы " + Guillemets(WindowFrame().runCaption) +
         ": читает, сравнивает и\n"
         "изменяет файлы конфигурации (.kcfg) и отправляет их в контроллер так же, как окно.\n"
         "\n"
         "Использование:\n"
         "  kvorcfg defaults -o OUT.kcfg\n"
         "  kvorcfg dump FILE.kcfg [--secrets]\n"
         "  kvorcfg show FILE.kcfg\n"
         "  kvorcfg diff A.kcfg B.kcfg [--secrets]\n"
         "  kvorcfg set FILE.kcfg -o OUT.kcfg [--series N] [--stdin TAG,...] TAG=TEXT ...\n"
         "  kvorcfg packets FILE.kcfg [--tab K] [--voltmeter] [--secrets]\n"
         "  kvorcfg devices\n"
         "  kvorcfg send FILE.kcfg [--tab K] [--voltmeter]\n"
         "  kvorcfg КОМАНДА --help   справка по команде (поля для set: kvorcfg set --help)\n"
         "  kvorcfg --version\n"
         "\n"
         "Команды:\n"
         "  defaults  записывает настройки, которые окно показывает при запуске\n"
         "  dump      выводит настройки файла одним объектом JSON\n"
         "  show      показывает настройки файла по вкладкам, с подписями окна\n"
         "  diff      выводит поля, которыми различаются два файла\n"
         "  set       вносит значения, как если бы их набрали в окне, и сохраняет файл\n"
         "  packets   выводит отчёты HID, которые отправила бы кнопка " +
         ButtonText(C::Button5) +
         "\n"
         "  devices   перечисляет HID-устройства контроллера\n"
         "  send      отправляет настройки файла в контроллер, как кнопка " +
         ButtonText(C::Button5) +
         "\n"
         "\n"
         "Файл открывается так же, как кнопкой " +
         ButtonText(C::Button3) +
         ": сначала значения по умолчанию, затем\n"
         "всё, что файл содержит в ожидаемом виде. Значения Wi-Fi и MQTT, которых в файле нет, —\n"
         "начальные значения окна (файл start-values.ini, как при запуске окна; что в нём не так,\n"
         "сообщается предупреждением). Файл, в котором не найден ни один раздел конфигурации,\n"
         "не открывается (код 1), если не дан параметр --any-file: окно открыло бы и его, но\n"
         "показало бы перед отправкой, что в нём одни значения по умолчанию.\n"
         "\n"
         "Числа в show, diff и set пишутся с десятичным разделителем " + kSeparatorSource +
         "; сейчас это " +
         Guillemets(separator) +
         ".\n"
         "\n"
         "Коды выхода:\n"
         "  0  успех\n"
         "  1  операция не удалась: файл не читается или не записывается, контроллер не найден,\n"
         "     отправка не удалась, файлы различаются (diff)\n"
         "  2  неверный вызов или значение, которое окно не приняло бы (сообщение называет поле\n"
         "     и причину)\n";
}

std::string CommandHelp(std::string_view command, std::string_view separator) {
  if (command == "defaults") {
    return "kvorcfg defaults -o OUT.kcfg\n"
           "\n"
           "Записывает в OUT настройки, которые окно показывает при запуске: значения по\n"
           "умолчанию всех групп и начальные значения Wi-Fi и MQTT. Файл всегда длиной 5014 байт.\n"
           "\n"
           "  -o, --output OUT   файл, который будет записан; существующий заменяется целиком\n"
           "\n"
           "Запись, как у кнопки " +
           ButtonText(C::Button4) +
           ": сначала временный файл в той же папке, затем он\n"
           "заменяет OUT; при любой ошибке прежний OUT остаётся как был.\n";
  }
  if (command == "dump") {
    return "kvorcfg dump FILE.kcfg [--secrets]\n"
           "\n"
           "Открывает FILE, как кнопка " +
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
  if (command == "show") {
    return "kvorcfg show FILE.kcfg\n"
           "\n"
           "Показывает настройки FILE по вкладкам окна, с подписями окна и в его единицах: числа\n"
           "с десятичным разделителем " +
           Guillemets(separator) +
           ", пункты списков их текстом, флажки «да» или «нет»,\n"
           "тексты в кавычках. Вкладка " +
           Guillemets(LayoutOf(C::Tab_Otbr).text) +
           " показана для каждой серии, с\n"
           "значениями всех шести условий окончания отбора. Пароли всегда скрыты (\"***\").\n"
           "\n"
           "  --any-file   открыть и файл, в котором не найден ни один раздел конфигурации\n";
  }
  if (command == "diff") {
    return "kvorcfg diff A.kcfg B.kcfg [--secrets]\n"
           "\n"
           "Открывает оба файла, как кнопка " +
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
           "  --secrets    показывать различающиеся пароли (mqpw, mqpm); без него строка пароля\n"
           "               кончается словом differs, а сами пароли не выводятся\n"
           "  --any-file   открывать и файлы, в которых не найден ни один раздел конфигурации\n";
  }
  if (command == "set") {
    return "kvorcfg set FILE.kcfg -o OUT.kcfg [--series N] TAG=TEXT ...\n"
           "\n"
           "Вносит значения так, как их внёс бы пользователь окна: FILE открывается, как кнопкой\n" +
           ButtonText(C::Button3) +
           ", каждый TEXT попадает в поле окна, которое показывает TAG, затем\n"
           "проверяются вкладки, в которые что-то внесено, как перед сохранением. Значение,\n"
           "которое окно отвергло бы, даёт код 2 и сообщение с полем и причиной; OUT тогда не\n"
           "записывается. Число вне допустимого диапазона — не ошибка: оно становится границей\n"
           "диапазона, как в окне. Перед записью файл читается обратно: текст, который формат\n"
           "принял бы за метку (например, «[mqpw]» в имени сети), даёт код 2, и OUT не\n"
           "записывается.\n"
           "\n"
           "  -o, --output OUT   файл результата (может совпадать с FILE); новый файл читает\n"
           "                     только владелец (в нём пароли)\n"
           "  --series N         серия отбора 1–8 для полей вкладки " +
           Guillemets(LayoutOf(C::Tab_Otbr).text) +
           "\n"
           "                     (по умолчанию 1)\n"
           "  --stdin TAG,...    тексты этих полей — строки стандартного ввода, по одной на поле,\n"
           "                     в том же порядке (после TAG=TEXT); аргументы команды видят все\n"
           "                     пользователи, стандартный ввод — нет. С терминала каждая\n"
           "                     строка запрашивается, набранное не показывается.\n"
           "                     Пример: kvorcfg set a.kcfg -o a.kcfg --stdin mqpw,mqpm\n"
           "  --any-file         открыть и файл, в котором не найден ни один раздел конфигурации\n"
           "\n"
           "TAG=TEXT:\n"
           "  - Поля ввода: TEXT набирается как есть; числа с десятичным разделителем " +
           Guillemets(separator) +
           ".\n"
           "    Текст длиннее, чем хранит поле (13 символов паролей и имён, 28 у сервера, 6 у\n"
           "    названий мест), отвергается: окно сохранило бы только его начало.\n"
           "  - Списки и флажки: TEXT — значение, которое хранит поле (coun=5, pdso=8, pron=1);\n"
           "    список встаёт туда, куда его поставило бы окно для этого значения, и выбор\n"
           "    действует, как в окне (например, смена источника ПИД pdso сразу берёт уставку\n"
           "    в единицах нового источника). Значение, которого нет в списке, отвергается.\n"
           "  - opct, optm, optk, opcg, opdi, opsd — как выбрать условие в списке " +
           Guillemets(FieldLabel(*FindBinding(C::ComboBox23), false)) +
           "\n"
           "    и набрать значение: omeo становится этим условием.\n"
           "  - Тег, который есть в нескольких группах или записях, пишется с приставкой:\n"
           "    PSK.pshi или PSA.pshi, DO1.dotn или DO2.dotn, DI3.dity; без неё он\n"
           "    отвергается. Приставка допустима и у других тегов: FST.fstk; OT3.oper — то же,\n"
           "    что --series 3 и oper.\n"
           "  - Значения применяются по порядку; правила между полями (например, «Твыкл<» ниже\n"
           "    «Твкл>») действуют при проверке вкладки, как в окне. Поля, которые показывает\n"
           "    один список, берутся вместе: DO2.doty=1 DO2.dooc=1 — пункт «оНЗ», в любом\n"
           "    порядке; позднее значение поля заменяет раннее.\n"
           "  - Без TAG=TEXT в OUT записываются настройки FILE такими, какими их открывает окно.\n"
           "\n"
           "Поля по вкладкам:\n" +
           FieldTable(separator);
  }
  if (command == "packets") {
    return "kvorcfg packets FILE.kcfg [--tab K] [--voltmeter]\n"
           "\n"
           "Выводит отчёты HID, которые доставила бы кнопка " +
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
  if (command == "devices") {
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
  if (command == "send") {
    return "kvorcfg send FILE.kcfg [--tab K] [--voltmeter]\n"
           "\n"
           "Отправляет настройки FILE в контроллер, как кнопка " +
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
  return "";
}

}  // namespace kvor::cli
