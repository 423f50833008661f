/*
 * Puts together the help texts of kvorcfg. ToolHelp describes the whole tool and CommandHelp a
 * single command; both build on the command table through UsageLine. Captions, tab names, link
 * errors and file sizes are fetched from the tables and constants that define them, so a change
 * there reaches the help by itself. The small public functions supply pieces for other help texts,
 * as Guillemets does for the field table.
 */
#include "cli/Help.h"

#include <algorithm>

#include "cli/Command.h"
#include "cli/Fields.h"
#include "configfile/FileIo.h"
#include "configfile/Sections.h"
#include "link/hid_common.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// Where the decimal separator comes from, as the user would change it.
#ifdef _WIN32
constexpr const char* kSeparatorSource =
    "региональных\n"
    "настроек Windows (панель управления, «Региональные стандарты», «Дополнительные\n"
    "параметры»)";
#else
// Either variant lands in the middle of a sentence in ToolHelp, so it is in the genitive case and
// carries its own line breaks.
constexpr const char* kSeparatorSource = "региональных настроек\n(LC_NUMERIC, LC_ALL)";
#endif

// "kvorcfg NAME USAGE": the command's line under "Использование:" and the first line of its
// own help, so that the two cannot disagree.
std::string UsageLine(const Command& c) {
  std::string out = "kvorcfg ";
  out += c.name;
  // A command without arguments has an empty usage, not a null one; the test then avoids a
  // trailing blank.
  if (*c.usage != '\0') {
    out += ' ';
    out += c.usage;
  }
  return out;
}

// The lines under "Использование:", one a command, then the tool's own.
std::string UsageLines() {
  std::string out;
  for (const Command* c : AllCommands()) {
    out += "  ";
    out += UsageLine(*c);
    out += '\n';
  }
  return out;
}

// The lines under "Команды:": each name in a column of its own, then what it does.
std::string CommandLines() {
  std::string out;
  for (const Command* c : AllCommands()) {
    std::string name = c->name;
    // The name's length plus one keeps a blank before the summary even when a name fills the
    // column: a name of four letters is padded to 10, one of twelve to 13.
    name.resize(std::max<std::size_t>(name.size() + 1, 10), ' ');
    out += "  " + name + c->summary() + "\n";
  }
  return out;
}

}  // namespace

std::string Guillemets(std::string_view text) { return "«" + std::string(text) + "»"; }

std::string ButtonText(Control c) { return Guillemets(LayoutOf(c).text); }

std::string TabList(const char* indent) {
  std::string out;
  for (int page = 0; page < kPageCount; ++page) {
    // Tabs are numbered from 0, as PageControl counts them.
    out += indent + std::to_string(page) + "  " + Tidy(LayoutOf(PageControl(page)).text) + "\n";
  }
  return out;
}

std::string LinkReasons(const char* indent) {
  std::string out;
  // The reasons are listed by hand, so a new LinkError appears in the help only after it is added
  // here. Their order is the order of the printed lines.
  for (const LinkError e : {LinkError::NoDevice, LinkError::AccessDenied, LinkError::DeviceBusy,
                            LinkError::ReportRefused, LinkError::Unplugged, LinkError::NoAnswer,
                            LinkError::LibraryUnavailable}) {
    out += indent;
    out += LinkErrorShortText(e);
    out += '\n';
  }
  return out;
}

std::string ToolHelp(std::string_view separator) {
  // The first std::string in the chain makes each + a string concatenation; neighbouring literals
  // are joined before that. The shift by 20 turns the size limit from bytes into whole MiB,
  // rounding down: 16777216 would print as 16. The rules for opening and saving files and the exit
  // codes are plain text here, so a change in that behaviour must be carried over by hand.
  return "kvorcfg — командная строка программы " + Guillemets(WindowFrame().runCaption) +
         ": читает, сравнивает и\n"
         "изменяет файлы конфигурации (.kcfg) и отправляет их в контроллер так же, как окно.\n"
         "\n"
         "Использование:\n" +
         UsageLines() +
         "  kvorcfg КОМАНДА --help   справка по команде (поля для set: kvorcfg set --help)\n"
         "  kvorcfg --version\n"
         "\n"
         "Команды:\n" +
         CommandLines() +
         "\n"
         "Файл открывается так же, как кнопкой " +
         ButtonText(C::Button3) +
         ": сначала значения по умолчанию, затем\n"
         "всё, что файл содержит в ожидаемом виде. Значения Wi-Fi и MQTT, которых в файле нет, —\n"
         "начальные значения окна (файл start-values.ini, как при запуске окна; что в нём не так,\n"
         "сообщается предупреждением). Файл, в котором не найден ни один раздел конфигурации,\n"
         "не открывается (код 1), если не дан параметр --any-file: окно открывает такой файл,\n"
         "только если пользователь согласится. Если в файле не хватает групп или он обрывается\n"
         "внутри группы (обрезан или записан не до конца), любая команда предупреждает об этом\n"
         "и называет группы; их значения — значения по умолчанию. Файл конфигурации занимает\n" +
         std::to_string(kFileBytes) + " байт; файл больше " + std::to_string(kMaxConfigFileBytes >> 20) +
         " МиБ не открывается.\n"
         "\n"
         "Запись (defaults, set) заменяет файл новым: сначала пишется временный файл в той же\n"
         "папке, потом он занимает место прежнего; при любой ошибке прежний файл остаётся как\n"
         "был. Поэтому писать нужно иметь право в папку, а не только в файл; жёсткая ссылка на\n"
         "прежний файл сохраняет прежнее содержимое, а новый файл принадлежит тому, кто его\n"
         "записал (права доступа — прежние). Символическая ссылка не заменяется: заменяется\n"
         "файл, на который она указывает. Если файл с паролями могут читать другие\n"
         "пользователи, выводится предупреждение.\n"
         "\n"
         "Числа в show, diff и set пишутся с десятичным разделителем " + kSeparatorSource +
         "; сейчас это " +
         Guillemets(separator) +
         ".\nВ тексте настроек (export, diff --as-set, set --from) разделитель всегда «.».\n"
         "\n"
         "Коды выхода:\n"
         "  0  успех\n"
         "  1  операция не удалась: файл не читается или не записывается, контроллер не найден,\n"
         "     отправка не удалась, файлы различаются (diff)\n"
         "  2  неверный вызов или значение, которое окно не приняло бы (сообщение называет поле\n"
         "     и причину)\n";
}

std::string CommandHelp(std::string_view command, std::string_view separator) {
  const Command* c = FindCommand(command);
  // An unknown name gives an empty string rather than an error, which leaves the message to the
  // caller.
  if (c == nullptr) return {};
  std::string out = UsageLine(*c);
  // UsageLine ends without a line break, so the first of these closes it and the second leaves an
  // empty line before the command's own text.
  out += "\n\n";
  out += c->help(separator);
  return out;
}

}  // namespace kvor::cli
