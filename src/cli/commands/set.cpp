// kvorcfg set: values typed into the window, then the file saved.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Command.h"
#include "cli/FieldTable.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Input.h"
#include "cli/SettingsText.h"
#include "cli/Typist.h"
#include "cli/Window.h"
#include "configfile/Loadfromfile.h"
#include "platform/RegularFile.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// The option that lets set write a file that lacks groups over itself.
constexpr char kPartial[] = "--partial";

// --series N as the index of the series (from 0); nothing without --series.
std::optional<int> SeriesOption(const ParsedArgs& a) {
  const std::optional<std::string> n = a.Value("--series");
  if (!n) return std::nullopt;
  const std::optional<long long> v = ParseWhole(*n);
  // The user counts series from 1 and the records count from 0, so --series 3 returns 2. The range
  // is tested before the cast, while the number is still a long long.
  if (!v || *v < 1 || *v > kSeriesCount) Usage("--series: нужен номер серии от 1 до 8, а не " + Quote(*n));
  return static_cast<int>(*v - 1);
}

// The TAG=TEXT operands after FILE, in their order.
std::vector<Assignment> OperandAssignments(const ParsedArgs& a) {
  std::vector<Assignment> assignments;
  // Operand 0 is FILE, so the loop starts at 1, and i is at the same time the position that the
  // message below gives to the user.
  for (std::size_t i = 1; i < a.operands.size(); ++i) {
    const std::string& arg = a.operands[i];
    // The first "=" splits the operand, so TEXT may hold more of them: "mqpw=a=b" sets mqpw to
    // "a=b". "=5" has no tag and is refused, while "mqpw=" passes with an empty text.
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      // Not repeated: a mistyped assignment may hold a password ("mqpw:secret").
      Usage("значение " + std::to_string(i) + " после FILE не в виде TAG=TEXT (само оно не выводится: " +
            "это может быть пароль; см. kvorcfg set --help)");
    }
    // The tag is resolved at once, so an unknown one is refused before a line of --stdin is read
    // and before FILE is opened. The name is kept as typed, for the messages.
    assignments.push_back({arg.substr(0, eq), arg.substr(eq + 1), ResolveTag(arg.substr(0, eq))});
  }
  return assignments;
}

// --stdin TAG,...: the texts of these tags come from standard input, a line each, where no
// other user can see them (the arguments of a process are visible to everyone).
void AddInputAssignments(const std::string& list, std::vector<Assignment>& assignments) {
  std::size_t from = 0;
  // The <= lets an empty name through to ResolveTag instead of dropping it. "mqpw,mqpm" has 9
  // characters: from goes 0, 5, 10 and the loop ends. "mqpw," has 5: from goes 0, 5, and the
  // second name is empty.
  while (from <= list.size()) {
    std::size_t to = list.find(',', from);
    if (to == std::string::npos) to = list.size();
    const std::string name = list.substr(from, to - from);
    from = to + 1;
    // Resolved before the line is read, so the user isn't asked for the text of a tag that doesn't
    // exist.
    const FieldTarget target = ResolveTag(name);
    // A tag without a prefix may have a record below 0. Record 0 serves here just to find the
    // label for the prompt; the target keeps its own value, which Set fills in later for the
    // take-off fields.
    const FieldBinding& b = BindingOfField(target.group, std::max(target.record, 0), *target.field);
    std::string text;
    // The lines are taken in the order of the list, one for each tag. Input that ends early is bad
    // usage, so a missing password can't pass as an empty one.
    if (!ReadInputLine(FieldLabel(b, true) + " (" + name + "): ", text)) {
      Usage("стандартный ввод кончился раньше, чем пришёл текст для " + name);
    }
    // No box of the window can hold a zero character; the field would keep what follows it.
    if (text.find('\0') != std::string::npos) Usage(name + ": в тексте со стандартного ввода нулевой символ");
    Assignment as{name, std::move(text), target};
    as.fromInput = true;
    assignments.push_back(std::move(as));
  }
}

// The series on show while the values are typed (from 0): that of --series and of the
// take-off fields' prefixes ("OT3.oper"), which must agree; series 1 without either.
int SeriesToShow(std::optional<int> series, const std::vector<Assignment>& assignments) {
  // Without --series the first prefixed tag fixes the series, and later ones must match it:
  // OT3.oper followed by OT4.oper is refused with series 3 named. Tags without a prefix have no
  // say; Set gives them the series returned here.
  for (const Assignment& as : assignments) {
    if (as.target.group == Group::OT && as.target.record >= 0) {
      // The records count from 0, hence the + 1 in the message.
      if (series && *series != as.target.record) {
        Usage(as.name + ": поля отбора в одном вызове относятся к одной серии (здесь " +
              std::to_string(*series + 1) + ")");
      }
      series = as.target.record;
    }
  }
  return series.value_or(0);
}

// The assignments of --from: a file, or standard input for "-".
std::vector<Assignment> TextAssignments(const std::string& from) {
  std::string text;
  if (from == "-") {
    // The limit applies to standard input and to a file alike, and bounds how much text is held in
    // memory.
    if (!ReadAllInput(text, kMaxTextBytes)) {
      Fail("стандартный ввод: больше " + std::to_string(kMaxTextBytes) + " байт");
    }
    // The second argument names the source in messages about a line. Set uses the same words for
    // "-" when it reports a refusal, so the two must stay alike.
    return ReadSettingsText(text, "стандартный ввод");
  }
  const RegularFile file = ReadRegularFile(from, kMaxTextBytes);
  // A missing file gets the system's words for ENOENT; the other failures carry their own reason.
  // Both end the command before the bytes are parsed.
  if (file.status == RegularFile::Status::Missing) Fail("не удалось открыть " + from + ": " + SystemErrorText(ENOENT));
  if (file.status == RegularFile::Status::Failed) Fail("не удалось открыть " + from + ": " + file.reason);
  return ReadSettingsText(file.bytes, from);
}

// A refusal of a text's line names the line.
[[noreturn]] void RefusedLine(const AssignmentRefused& r, std::span<const Assignment> assignments,
                              const std::string& origin) {
  // The index counts in the list that was given to TypeAssignments, so that list must reach this
  // function unchanged and in the same order.
  const Assignment& as = assignments[r.index];
  // An assignment that didn't come from a text has no line to name, so its error goes on as it is.
  if (!as.FromText()) throw r.error;
  // The exit code is kept and only the message grows: the source and the line are put in front of
  // it.
  throw CliError{r.error.code, LinePlace(origin, as.line) + ": " + r.error.message};
}

// Collects the assignments from their sources, opens FILE, types them into the form and saves once
// at the end. OUT is written by the last step alone, so a refusal on the way leaves it as it was.
int Set(const ParsedArgs& a, const Environment& env) {
  if (a.operands.empty()) Usage("set: нужен FILE (см. kvorcfg set --help)");
  const std::optional<std::string> out = a.Value("--output");
  // OUT has no default: FILE is overwritten only when the user names it again.
  if (!out) Usage("set: нужен -o OUT (см. kvorcfg set --help)");
  const std::optional<int> series = SeriesOption(a);
  const std::optional<std::string> from = a.Value("--from");
  const std::optional<std::string> list = a.Value("--stdin");
  // --from - reads standard input to its end, which would leave no lines for --stdin. Without
  // --from the comparison is false.
  if (from == "-" && list) Usage("--from - и --stdin оба читают стандартный ввод: дайте --from файл");

  // The lines of the text first, then the command line's assignments.
  std::vector<Assignment> assignments;
  // The text goes in first because a later value of a field replaces an earlier one: that lets the
  // command line override a line of the text.
  if (from) assignments = TextAssignments(*from);
  for (Assignment& as : assignments) {
    // Lines of a text may belong to different series, so they don't go through SeriesToShow. A
    // line without a prefix takes --series, or series 1; a prefix on the command line doesn't
    // affect it.
    if (as.target.group == Group::OT && as.target.record < 0) as.target.record = series.value_or(0);
  }
  // Kept apart from the text's assignments until the series is known, because the rule of one
  // series for a call holds for the command line only.
  std::vector<Assignment> given = OperandAssignments(a);
  // Added behind the TAG=TEXT operands, so for the same field the text from standard input comes
  // later.
  if (list) AddInputAssignments(*list, given);
  // Must run before the loop below fills in the records, while a tag with a prefix can still be
  // told from one without. For "OT3.oper=5 optm=30" it returns 2, and optm then goes to record 2
  // as well.
  const int shown = SeriesToShow(series, given);
  for (Assignment& as : given) {
    if (as.target.group == Group::OT && as.target.record < 0) as.target.record = shown;
    // The assignments are moved out, so given must not be read after this loop.
    assignments.push_back(std::move(as));
  }

  FormState form(env.decimalSeparator);
  const std::string& input = a.operands[0];
  // FILE is read once, and the check for gaps and the opening below work on the same bytes. It is
  // opened after the texts have been read, so a prompt for a password comes before an error about
  // FILE.
  const FileImage image = OpenImage(input, a);
  // Saved over itself, a cut file would look whole afterwards, its lost groups filled with
  // defaults for good.
  if (!a.Has(kPartial) && !FindFileGaps(image.data(), static_cast<std::int64_t>(image.size())).Whole() &&
      IdentityOf(*out) == image.identity()) {
    // Needs both conditions: a file with gaps may be written to another OUT without --partial,
    // since the incomplete original then remains. The identities of the files are compared, not
    // the spelling of the two paths.
    Fail(input + ": файл неполный, и OUT — он же: запись сделала бы потерю групп окончательной; " +
         "ничего не записано (записать всё равно: " + kPartial + ")");
  }
  // Comes before the typing, because the assignments change what the window shows after opening
  // FILE.
  OpenInWindow(form, input, image, env);
  try {
    TypeAssignments(form, assignments);
  } catch (const AssignmentRefused& r) {
    // The origin matters for lines of a text only. Without --from it is empty, and a refusal then
    // belongs to the command line, whose error is passed on without it.
    RefusedLine(r, assignments, from == "-" ? std::string("стандартный ввод") : from.value_or(""));
  }
  // Writes Settings, which the form has filled, and not the image that was read. With no
  // assignments OUT thus holds FILE as the window opens it, so its bytes may differ from FILE.
  SaveImage(*out, Settings, env);
  return kExitOk;
}

std::string Summary() {
  return "вносит значения, как если бы их набрали в окне, и сохраняет файл";
}

// The separator shown is the one in use for typed numbers, and goes to the field table too.
// Captions come from the window's own tables, so the help follows a renamed control. The
// dereference of FindBinding needs ComboBox23 to keep its binding.
std::string Help(std::string_view separator) {
  return "Вносит значения так, как их внёс бы пользователь окна: FILE открывается, как кнопкой\n" +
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
         "  --from TEXT|-      сначала строки TAG=TEXT из файла TEXT («-» — со стандартного\n"
         "                     ввода), как их пишут kvorcfg export и diff --as-set; TAG=TEXT\n"
         "                     командной строки идут после них\n"
         "  --any-file         открыть и файл, в котором не найден ни один раздел конфигурации\n"
         "  --partial          записать OUT, даже если это FILE, а в FILE не хватает групп\n"
         "                     (обрезан или записан не до конца): без параметра set отказывается,\n"
         "                     потому что потерянные группы стали бы значениями по умолчанию\n"
         "                     навсегда; о неполном файле предупреждает любая команда\n"
         "\n"
         "TAG=TEXT:\n"
         "  - Поля ввода: TEXT набирается как есть; числа с десятичным разделителем " +
         Guillemets(separator) +
         ".\n"
         "    Текст длиннее, чем хранит поле (13 символов паролей и имён, 28 у сервера, 6 у\n"
         "    названий мест), и символ, которого поле не хранит, отвергаются, как в окне.\n"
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
         "  - Значение условия окончания отбора, набранное до выбора другого условия,\n"
         "    сохраняется (окно забыло бы его при смене условия): optm=30 opct=50 задаёт оба.\n"
         "    Окно не принимает «Стоп отбор» не выше прежнего «Пуск отбор»; если новый пуск\n"
         "    ниже нового стопа, пуск берётся первым, как сделал бы пользователь окна.\n"
         "  - Без TAG=TEXT в OUT записываются настройки FILE такими, какими их открывает окно.\n"
         "\n"
         "Текст --from:\n"
         "  - По строке TAG=TEXT; пустые строки и строки, которые начинаются с «#», —\n"
         "    комментарии. Пробелы вокруг TAG не важны, TEXT — всё после «=», как есть.\n"
         "  - Числа — с разделителем «.» при любых региональных настройках, как их пишет\n"
         "    export; число вне диапазона поля — ошибка (окно взяло бы границу диапазона).\n"
         "  - Поля отбора пишутся с серией (OT3.oper), как у export; без неё — серия --series\n"
         "    (или 1). Для другой серии список серий переключается, как в окне.\n"
         "  - Строка, которая не TAG=TEXT, неизвестный тег, значение, которое окно не\n"
         "    приняло бы, строка длиннее " + std::to_string(kMaxTextLineBytes) +
         " байт или не в UTF-8 дают код 2 с номером\n"
         "    строки; OUT тогда не записывается.\n"
         "  Пример (вкладка ПИД из файла другого куба):\n"
         "    kvorcfg export other.kcfg --tab 7 | kvorcfg set mine.kcfg -o mine.kcfg --from -\n"
         "\n"
         "Поля по вкладкам:\n" +
         FieldTable(separator);
}

// kPartial is one constant for the declaration here, the test in Set and its message, so the three
// can't drift apart. The options that Set and SeriesOption read with Value are declared as taking
// one.
constexpr OptionSpec kOptions[] = {
    {"--output", "-o", true},
    {"--series", nullptr, true},
    {"--stdin", nullptr, true},
    {"--from", nullptr, true},
    kAnyFileOption,
    {kPartial, nullptr, false},
};

}  // namespace

// The usage shows -o without brackets, as Set refuses to run without it. The TAG=TEXT operands may
// be left out altogether.
extern const Command kSet{
    .name = "set",
    .usage = "FILE.kcfg -o OUT.kcfg [--series N] [--stdin TAG,...] [--from TEXT|-] [--partial] TAG=TEXT ...",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Set,
};

}  // namespace kvor::cli
