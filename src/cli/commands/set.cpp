// kvorcfg set: values typed into the window, then the file saved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/FieldTable.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Input.h"
#include "cli/Window.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"
#include "ui/NumberText.h"

namespace kvor::cli {
namespace {

using C = Control;

// Whether set takes the value that the field stores (for a list or a check box) rather than a
// text to type (for an edit box).
bool TakesStoredValue(const FieldBinding& b) {
  switch (b.conversion) {
    case Conversion::Index:
    case Conversion::IndexPlusOne:
    case Conversion::FlagIndex:
    case Conversion::Check:
    case Conversion::OutputType:
      return true;
    default:
      return false;
  }
}

bool IsList(Control c) {
  const ControlKind k = LayoutOf(c).kind;
  return k == ControlKind::List || k == ControlKind::Combo;
}

// The user picks `index` in `list`; as in the window, the list's handler runs only when the
// choice changes. A handler that refuses a value (the PID source validates its tab) ends here.
void Pick(FormState& form, Control list, int index, int series) {
  if (form.ItemIndex(list) == index) return;
  form.SetItemIndex(list, index);
  const int sounds = form.ErrorSoundCount();
  if (const ListHandler handler = ListChangeHandler(list)) handler(form);
  if (form.ErrorSoundCount() != sounds) RefusedInWindow(form, series);
}

// One TAG=TEXT: the tag as the user wrote it, the text, the field that the tag names.
struct Assignment {
  std::string name;
  std::string text;
  FieldTarget target;
};

// A value chosen in a list or a check box; once the tabs are taken the field must hold it.
struct KeptValue {
  std::string path;
  Group group;
  int record;
  const FieldRef* field;
  long long value;
  Control control;  // the list or check box that shows it
};

// --series N as the index of the series (from 0); nothing without --series.
std::optional<int> SeriesOption(const ParsedArgs& a) {
  const std::optional<std::string> n = a.Value("--series");
  if (!n) return std::nullopt;
  const std::optional<long long> v = ParseWhole(*n);
  if (!v || *v < 1 || *v > kSeriesCount) Usage("--series: нужен номер серии от 1 до 8, а не " + Quote(*n));
  return static_cast<int>(*v - 1);
}

// The TAG=TEXT operands after FILE, in their order.
std::vector<Assignment> OperandAssignments(const ParsedArgs& a) {
  std::vector<Assignment> assignments;
  for (std::size_t i = 1; i < a.operands.size(); ++i) {
    const std::string& arg = a.operands[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      // Not repeated: a mistyped assignment may hold a password ("mqpw:secret").
      Usage("значение " + std::to_string(i) + " после FILE не в виде TAG=TEXT (само оно не выводится: " +
            "это может быть пароль; см. kvorcfg set --help)");
    }
    assignments.push_back({arg.substr(0, eq), arg.substr(eq + 1), ResolveTag(arg.substr(0, eq))});
  }
  return assignments;
}

// --stdin TAG,...: the texts of these tags come from standard input, a line each, where no
// other user can see them (the arguments of a process are visible to everyone).
void AddInputAssignments(const std::string& list, std::vector<Assignment>& assignments) {
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t to = list.find(',', from);
    if (to == std::string::npos) to = list.size();
    const std::string name = list.substr(from, to - from);
    from = to + 1;
    const FieldTarget target = ResolveTag(name);
    const FieldBinding& b = BindingOfField(target.group, std::max(target.record, 0), *target.field);
    std::string text;
    if (!ReadInputLine(FieldLabel(b, true) + " (" + name + "): ", text)) {
      Usage("стандартный ввод кончился раньше, чем пришёл текст для " + name);
    }
    // No box of the window can hold a zero character; the field would keep what follows it.
    if (text.find('\0') != std::string::npos) Usage(name + ": в тексте со стандартного ввода нулевой символ");
    assignments.push_back({name, std::move(text), target});
  }
}

// The series on show while the values are typed (from 0): that of --series and of the
// take-off fields' prefixes ("OT3.oper"), which must agree; series 1 without either.
int SeriesToShow(std::optional<int> series, const std::vector<Assignment>& assignments) {
  for (const Assignment& as : assignments) {
    if (as.target.group == Group::OT && as.target.record >= 0) {
      if (series && *series != as.target.record) {
        Usage(as.name + ": поля отбора в одном вызове относятся к одной серии (здесь " +
              std::to_string(*series + 1) + ")");
      }
      series = as.target.record;
    }
  }
  return series.value_or(0);
}

// Types the values into the window as its user would, then takes them as before a save.
class Typist {
 public:
  Typist(FormState& form, int series, std::string separator)
      : form_(form), shown_(series), separator_(std::move(separator)) {}

  void Type(const Assignment& as) {
    const FieldTarget& t = as.target;
    const int record = t.group == Group::OT ? shown_ : std::max(t.record, 0);
    const FieldBinding& b = BindingOfField(t.group, record, *t.field);
    pages_.insert(PageOf(b.control));
    if (const int end = EndConditionIndex(b); end >= 0) {
      // Choosing the condition in ComboBox23, then typing its value into Edit63.
      Pick(form_, C::ComboBox23, end, shown_);
      form_.SetText(C::Edit63, as.text);
    } else if (!TakesStoredValue(b)) {
      TypeText(b, as.text);
    } else {
      ChooseStoredValue(t, record, b, as.text);
    }
  }

  // The tabs that were typed into are taken, as before a save; a list's or a check box's value
  // that the window turns into another one is refused.
  void Take() {
    for (const int page : pages_) {
      const Refusal refused = ValidatePage(form_, page);
      if (refused.Refused()) Refused(form_, refused, shown_);
    }
    for (const KeptValue& k : kept_) {
      const std::int64_t now = GetInt(RecordOf(Settings, k.group, k.record), *k.field);
      if (now != k.value) {
        Usage(k.path + ": значение " + std::to_string(k.value) + " не сохраняется: окно превращает его в " +
              std::to_string(now));
      }
    }
  }

 private:
  // An edit box: the text as it is typed; a text longer than its field holds is refused when
  // the tab is taken, as in the window.
  void TypeText(const FieldBinding& b, const std::string& text) { form_.SetText(b.control, text); }

  // A list or a check box: the value that the field stores, put where the display puts it.
  void ChooseStoredValue(const FieldTarget& t, int record, const FieldBinding& b, const std::string& text) {
    const std::string path = FieldPath(t.group, record, t.field->tag);
    const std::optional<long long> v = ParseWhole(text);
    if (!v) {
      Usage(path + ": " + Quote(text) +
            " — не целое число (или слишком большое): укажите значение, которое хранит поле (см. kvorcfg set --help)");
    }
    // A later value of the same field replaces an earlier one.
    std::erase_if(kept_, [&](const KeptValue& k) { return k.field == t.field && k.group == t.group && k.record == record; });
    // The fields that one list shows together (doty and dooc of an output type) are taken
    // together, as the window takes the one item that stands for both.
    ControllerSettings probe = Settings;
    for (const KeptValue& k : kept_) {
      if (k.control == b.control && k.group == t.group && k.record == record) {
        SetInt(RecordOf(probe, k.group, k.record), *k.field, k.value);
      }
    }
    void* rec = RecordOf(probe, t.group, record);
    SetInt(rec, *t.field, *v);
    const bool fits = GetInt(rec, *t.field) == *v;
    FormState display(separator_);
    ShowBinding(display, b, shown_, probe);
    if (!fits || (IsList(b.control) && display.ItemIndex(b.control) < 0)) {
      Usage(path + ": " + text + " — нет среди значений списка (см. kvorcfg set --help)");
    }
    if (IsList(b.control)) {
      Pick(form_, b.control, display.ItemIndex(b.control), shown_);
    } else {
      form_.SetChecked(b.control, display.Checked(b.control));
    }
    kept_.push_back({path, t.group, record, t.field, *v, b.control});
  }

  FormState& form_;
  const int shown_;
  const std::string separator_;
  std::set<int> pages_;          // the tabs typed into
  std::vector<KeptValue> kept_;  // the values chosen in lists and check boxes
};

int Set(const ParsedArgs& a, const Environment& env) {
  if (a.operands.empty()) Usage("set: нужен FILE (см. kvorcfg set --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("set: нужен -o OUT (см. kvorcfg set --help)");
  const std::optional<int> series = SeriesOption(a);
  std::vector<Assignment> assignments = OperandAssignments(a);
  if (const std::optional<std::string> list = a.Value("--stdin")) AddInputAssignments(*list, assignments);
  const int shown = SeriesToShow(series, assignments);

  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
  if (shown != 0) {
    // The user chooses the series first.
    form.SetItemIndex(C::ComboBox19, shown);
    ComboBox19Change(form);
  }
  Typist typist(form, shown, env.decimalSeparator);
  for (const Assignment& as : assignments) typist.Type(as);
  typist.Take();
  SaveImage(*out, Settings, env);
  return kExitOk;
}

std::string Summary() {
  return "вносит значения, как если бы их набрали в окне, и сохраняет файл";
}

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
         "  --any-file         открыть и файл, в котором не найден ни один раздел конфигурации\n"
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
         "  - Без TAG=TEXT в OUT записываются настройки FILE такими, какими их открывает окно.\n"
         "\n"
         "Поля по вкладкам:\n" +
         FieldTable(separator);
}

constexpr OptionSpec kOptions[] = {
    {"--output", "-o", true},
    {"--series", nullptr, true},
    {"--stdin", nullptr, true},
    kAnyFileOption,
};

}  // namespace

extern const Command kSet{
    .name = "set",
    .usage = "FILE.kcfg -o OUT.kcfg [--series N] [--stdin TAG,...] TAG=TEXT ...",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Set,
};

}  // namespace kvor::cli
