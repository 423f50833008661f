// kvorcfg history: the record of the sends, one send, or the settings that one send went with.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "configfile/FileIo.h"
#include "record/SendRecord.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// Without a serial number the path stands alone, with no empty brackets. With the serial 12 the
// path is followed by " (серийный номер 12)". Show prints the two on lines of their own instead.
std::string DeviceText(const RecordedDevice& d) {
  return d.serial.empty() ? d.path : d.path + " (серийный номер " + d.serial + ")";
}

// The tab is looked up only when the send wasn't of all groups, since it names a page only then.
// The voltmeter is added in both modes.
std::string AskedText(const SendEntry& e) {
  std::string out = e.mode == SendMode::AllGroups
                        ? std::string("все вкладки")
                        : "вкладка " + std::to_string(e.tab) + " " + Guillemets(Tidy(LayoutOf(PageControl(e.tab)).text));
  if (e.voltmeter) out += ", с вольтметром";
  return out;
}

// With 42 reports of which 2 failed the text is "доставлено 40 из 42, не доставлено 2". The second
// part is left out when nothing failed. List and Show share this wording.
std::string ReportsText(const SendEntry& e) {
  std::string out = "доставлено " + std::to_string(e.Delivered()) + " из " + std::to_string(e.reports.size());
  if (e.Failed() > 0) out += ", не доставлено " + std::to_string(e.Failed());
  return out;
}

// Number N of the record (1 the most recent), or bad usage.
std::size_t EntryNumber(const std::string& text, std::size_t count) {
  const std::optional<long long> n = ParseWhole(text);
  // Text that is no whole number, and a number below 1, are bad usage; a number that is merely too
  // high fails below with another message. After this test *n is at least 1, so the cast to
  // unsigned can't wrap.
  if (!n || *n < 1) Usage("history: нужен номер отправки от 1, а не " + Quote(text));
  // An empty record ends here as well: its count is 0, so even number 1 is too high and History
  // never indexes an empty list.
  if (static_cast<unsigned long long>(*n) > count) {
    Fail("отправки с номером " + text + " нет: в записи " + std::to_string(count) +
         (count == 1 ? " отправка" : " отправок"));
  }
  return static_cast<std::size_t>(*n);
}

void List(const SendRecord& record) {
  const std::size_t n = record.sends.size();
  // The digits of the highest number set the width of the column. With 12 sends it is 2, so "1"
  // gets one space in front and "12" none. No number is longer than the width, so the subtraction
  // below can't go under zero.
  const std::size_t width = std::to_string(n).size();
  for (std::size_t i = 0; i < n; ++i) {
    const SendEntry& e = record.sends[n - 1 - i].entry;
    std::string number = std::to_string(i + 1);
    number.insert(0, width - number.size(), ' ');
    Print(number + "  " + LocalTimeText(e.time) + "  " + DeviceText(e.device) + "  " + AskedText(e) + "  " +
          ReportsText(e) + "\n");
  }
}

// Prints what is known of the send but not its settings, because the stored image may hold
// passwords. The image leaves the record through -o alone.
void Show(const RecordedSend& send, std::size_t number, std::size_t count) {
  const SendEntry& e = send.entry;
  std::string out = "Отправка " + std::to_string(number) + " из " + std::to_string(count) +
                    (number == 1 ? " (последняя)\n" : "\n");
  out += "Время: " + LocalTimeText(e.time) + "\n";
  out += "Программа: " + e.program + "\n";
  out += "Устройство: " + e.device.path + "\n";
  out += "Имя устройства: " + Quote(e.device.name) + "\n";
  out += "Серийный номер: " + (e.device.serial.empty() ? std::string("нет") : e.device.serial) + "\n";
  out += "Отправлены: " + AskedText(e) + "\n";
  out += "Отчёты: " + ReportsText(e) + "\n";
  for (const RecordedReport& r : e.reports) {
    out += "  " + ReportName(r.kind, r.param) + ": ";
    // The + binds tighter than the ?:, so the reason belongs to the undelivered case, and its
    // colon appears only when a reason was recorded.
    out += r.delivered ? std::string("доставлен") : "не доставлен" + (r.reason.empty() ? std::string() : ": " + r.reason);
    out += "\n";
  }
  out += "Запись: " + send.file + "\n";
  Print(out);
}

// The operand and -o choose between three results: no number lists the sends, a number shows one,
// and a number with -o writes that send's settings to a file. Wrong combinations are refused
// before the record is read.
int History(const ParsedArgs& a, const Environment&) {
  if (a.operands.size() > 1) Usage("history: нужен один номер отправки или ничего (см. kvorcfg history --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (out && a.operands.empty()) Usage("history: -o OUT нужен номер отправки (см. kvorcfg history --help)");

  const std::string folder = RecordFolder();
  const SendRecord record = ReadSendRecord(folder);
  // Warnings go to stderr, so the list on stdout stays clean for a script. They don't stop the
  // command or change its exit code.
  for (const std::string& warning : record.warnings) Write(Stream::Err, "kvorcfg: предупреждение: " + warning + "\n");
  if (a.operands.empty()) {
    // An empty record is a normal answer with exit code 0. An empty folder name means that the
    // place of the record isn't known, and gets a message of its own.
    if (record.sends.empty()) {
      Print(folder.empty() ? std::string("Отправок в записи нет: папка записи не известна.\n")
                           : "Отправок в записи нет (папка записи: " + folder + ").\n");
      return kExitOk;
    }
    List(record);
    return kExitOk;
  }
  const std::size_t count = record.sends.size();
  const std::size_t number = EntryNumber(a.operands[0], count);
  // Number 1 is the last element and number count is element 0. EntryNumber has held the number to
  // 1..count, so the index stays inside the list.
  const RecordedSend& send = record.sends[count - number];
  if (!out) {
    Show(send, number, count);
    return kExitOk;
  }
  // The recorded image is written as it stands, without passing through the window's form, so OUT
  // holds the bytes kept with the send.
  const SaveOutcome saved = SaveFileSafely(*out, send.entry.image);
  if (saved.result != SaveResult::Saved) Fail("файл " + Quote(*out) + " не записан: " + saved.error);
  return kExitOk;
}

std::string Summary() { return "выводит отправки в контроллер, записанные на этом компьютере"; }

// The limits are taken from the constants, so the text follows when they change. The division to
// MiB drops the remainder: a limit of 1.5 MiB would read as 1.
std::string Help(std::string_view) {
  return "Контроллер не читается обратно, поэтому каждая отправка, доставившая хотя бы один\n"
         "отчёт (из окна или командой send), записывается на этом компьютере: время, программа,\n"
         "устройство, что отправлено, что стало с каждым отчётом и отправленные настройки.\n"
         "Запись хранит пароли и доступна только её владельцу; в ней остаются последние " +
         std::to_string(kRecordMaxEntries) + "\n"
         "отправок (не больше " + std::to_string(kRecordMaxBytes / (1024 * 1024)) +
         " МиБ), более старые удаляются.\n"
         "\n"
         "Без номера выводит отправки, последнюю первой, по строке на каждую: номер (1 —\n"
         "последняя), местное время, устройство, что отправлено, сколько отчётов доставлено.\n"
         "С номером N выводит отправку N подробно, с каждым отчётом; настроек (и паролей) не\n"
         "выводит.\n"
         "\n"
         "  -o, --output OUT   записать в OUT настройки, с которыми ушла отправка N, как файл\n"
         "                     конфигурации (как кнопка " + ButtonText(C::Button4) + "); существующий OUT заменяется\n"
         "                     целиком\n"
         "\n"
         "Запись лежит в папке " +
#ifdef _WIN32
         std::string("%LOCALAPPDATA%\\kvor-configurator\\sends") +
#else
         std::string("$XDG_STATE_HOME/kvor-configurator/sends (без XDG_STATE_HOME —\n"
                     "~/.local/state/kvor-configurator/sends)") +
#endif
         ". Повреждённая или чужая запись пропускается\n"
         "с предупреждением. Код 1, если отправки с номером N нет или OUT не записан.\n";
}

// The value is asked for under the long name "--output", also when the user typed -o. There is no
// --any-file, since history opens no configuration file.
constexpr OptionSpec kOptions[] = {{"--output", "-o", true}};

}  // namespace

extern const Command kHistory{
    .name = "history",
    .usage = "[N [-o OUT.kcfg]]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = History,
};

}  // namespace kvor::cli
