// kvorcfg show: the settings of a file tab by tab, as the window shows them.
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Window.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// Rows that share a heading are expected side by side in `rows`: the heading is printed only where
// it differs from the previous row's, and the rows under it are indented two spaces further.
void PrintRows(FormState& form, const std::vector<const FieldBinding*>& rows, int series,
               const std::string& indent) {
  std::string heading;
  for (const FieldBinding* b : rows) {
    const std::string h = HeadingOf(*b);
    if (h != heading && !h.empty()) Print(indent + h + "\n");
    // Stored even when empty: for rows headed A, none, A the second A is printed again, so the
    // last row doesn't seem to belong to the unheaded one.
    heading = h;
    // The secret test comes first, so a password's text is never even asked for.
    const std::string value = IsSecret(*b) ? "***" : ShownValue(form, *b, series);
    Print(indent + (h.empty() ? "" : "  ") + FieldLabel(*b, false, &form) + ": " + value + "\n");
  }
}

int Show(const ParsedArgs& a, const Environment& env) {
  // The read of operands[0] below relies on Usage not returning.
  if (a.operands.size() != 1) Usage("show: нужен один FILE (см. kvorcfg show --help)");
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
  // As on opening the tab: the captions of the extra stop points take the location names.
  form.SetActivePage(PageIndex(C::Tab_FStop));
  // Needed before the first row is printed, since FieldLabel takes its captions with the form at
  // hand.
  PageControl1Change(form);
  for (int page = 0; page < kPageCount; ++page) {
    if (page > 0) Print("\n");
    Print(Tidy(LayoutOf(PageControl(page)).text) + "\n");
    const std::vector<const FieldBinding*> rows = PageRows(page);
    // Only the page that holds ComboBox19 depends on the series; the others are printed once, with
    // series 0.
    if (page != PageOf(C::ComboBox19)) {
      PrintRows(form, rows, 0, "  ");
      continue;
    }
    // The index counts from 0 and the printed number from 1: n = 0 gives the line ending in "1",
    // with its rows two spaces deeper.
    for (int n = 0; n < kSeriesCount; ++n) {
      Print("  " + Tidy(TextBeside(C::ComboBox19)) + " " + std::to_string(n + 1) + "\n");
      PrintRows(form, rows, n, "    ");
    }
  }
  return kExitOk;
}

std::string Summary() {
  return "показывает настройки файла по вкладкам, с подписями окна";
}

// The tab's name comes from the layout, so the help follows a changed caption by itself.
std::string Help(std::string_view separator) {
  return "Показывает настройки FILE по вкладкам окна, с подписями окна и в его единицах: числа\n"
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

constexpr OptionSpec kOptions[] = {kAnyFileOption};

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other files refer to it.
extern const Command kShow{
    .name = "show",
    .usage = "FILE.kcfg",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Show,
};

}  // namespace kvor::cli
