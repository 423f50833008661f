#include "cli/SettingsText.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/Window.h"
#include "platform/Codepage.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

// A field of a record as a key of a set.
using FieldKey = std::tuple<int, int, int>;
FieldKey KeyOf(const RecordField& f) { return {static_cast<int>(f.group), f.record, f.field->offset}; }
using FieldSet = std::set<FieldKey>;

bool IsTakeOffPage(int page) { return page == PageOf(C::ComboBox19); }

// The rows of a tab in the order in which their lines are typed: that of set --help, but the
// end condition after the six values, each of which chooses it when typed, and the heating step
// above "Твыкл<" before the one above "Твкл>", which its "х" and "П" put back to "х".
std::vector<const FieldBinding*> TypingRows(int page) {
  std::vector<const FieldBinding*> rows = PageRows(page);
  const auto row = [&](Control c) {
    return std::find_if(rows.begin(), rows.end(), [c](const FieldBinding* b) { return b->control == c; });
  };
  const auto condition = row(C::ComboBox23);
  const auto lastValue = std::find_if(rows.rbegin(), rows.rend(),
                                      [](const FieldBinding* b) { return EndConditionIndex(*b) >= 0; });
  if (condition != rows.end() && lastValue != rows.rend() && condition < lastValue.base()) {
    std::rotate(condition, condition + 1, lastValue.base());
  }
  const auto above = row(C::ComboBox25), below = row(C::ComboBox24);
  if (above != rows.end() && below != rows.end() && below < above) std::rotate(below, above, above + 1);
  return rows;
}

// One field of every row of the text's tabs, in the text's order, with the binding that shows it.
struct TextField {
  int page;
  RecordField field;
  const FieldBinding* binding;
};

std::vector<TextField> TextOrder(int onlyTab) {
  std::vector<TextField> out;
  for (int page = 0; page < kPageCount; ++page) {
    if (onlyTab >= 0 && page != onlyTab) continue;
    const std::vector<const FieldBinding*> rows = TypingRows(page);
    const int records = IsTakeOffPage(page) ? kSeriesCount : 1;
    for (int series = 0; series < records; ++series) {
      for (const FieldBinding* b : rows) {
        const int record = b->record == kSeriesOnShow ? series : b->record;
        for (const FieldRef* f : FieldsShownBy(*b)) out.push_back({page, {f->group, record, f}, b});
      }
    }
  }
  return out;
}

// The TEXT of a field's line: the value that a list or a check box stores, an edit box's text
// as the window shows it (with "." in the numbers).
std::string ValueText(const TextField& t, const ControllerSettings& s) {
  if (TakesStoredValue(*t.binding)) {
    return std::to_string(GetInt(RecordOf(s, t.field.group, t.field.record), *t.field.field));
  }
  FormState form(kTextSeparator);
  ShowBinding(form, *t.binding, t.field.record, s);
  return form.Text(t.binding->control);
}

std::string Header(const std::string& about) {
  std::string out = "# kvorcfg " KVOR_VERSION ", строки TAG=TEXT для kvorcfg set --from; десятичный разделитель ";
  out += Guillemets(kTextSeparator);
  out += "\n";
  if (!about.empty()) out += "# " + about + "\n";
  return out;
}

std::string Render(const std::vector<TextField>& order, const FieldSet& selected, const FieldSet& omitted,
                   const ControllerSettings& target, const std::string& about) {
  std::string out = Header(about);
  int page = -1, series = -1;
  for (const TextField& t : order) {
    if (selected.count(KeyOf(t.field)) == 0) continue;
    if (t.page != page) {
      page = t.page;
      series = -1;
      out += "\n# Вкладка " + std::to_string(page) + ": " + Tidy(LayoutOf(PageControl(page)).text) + "\n";
    }
    if (IsTakeOffPage(page) && t.field.record != series) {
      series = t.field.record;
      out += "# " + Tidy(TextBeside(C::ComboBox19)) + " " + std::to_string(series + 1) + "\n";
    }
    const std::string tag = AssignmentTag(t.field);
    const std::string label = Guillemets(FieldLabel(*t.binding, true));
    if (omitted.count(KeyOf(t.field)) != 0) {
      out += "# " + tag + " (" + label + "): пароль не выведен (вывести: --secrets)\n";
      continue;
    }
    const std::string value = ValueText(t, target);
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      out += "# " + tag + " (" + label + "): текст с управляющими символами строкой не записать\n";
      continue;
    }
    if (t.binding->conversion == Conversion::Text && value.ends_with(' ')) {
      out += "# в строке ниже текст кончается пробелом\n";
    }
    out += tag + "=" + value + "\n";
  }
  return out;
}

// What set --from of a text on `base` gives: the settings (none when the base itself is
// refused), and what was refused on the way, by line. Each refused line is left out in turn,
// so that every one of them is found.
struct Applied {
  std::optional<ControllerSettings> result;
  std::vector<std::pair<int, std::string>> problems;
  FieldSet refused;
};

Applied Apply(const std::string& text, const ControllerSettings& base, const Environment& env) {
  Applied out;
  std::vector<Assignment> left = ReadSettingsText(text, "");
  for (;;) {
    FormState form(env.decimalSeparator);
    OpenInWindow(form, base, env);
    try {
      TypeAssignments(form, left);
      out.result = Settings;
      return out;
    } catch (const AssignmentRefused& r) {
      const Assignment& as = left[r.index];
      out.problems.emplace_back(as.line, LinePlace("", as.line) + ": set --from её не примет: " + r.error.message);
      out.refused.insert(KeyOf({as.target.group, std::max(as.target.record, 0), as.target.field}));
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(r.index));
    } catch (const CliError& e) {
      out.problems.emplace_back(0, "set --from этого текста не пройдёт: " + e.message);
      return out;
    }
  }
}

// A value for a warning, as the window shows it; a password stays hidden.
std::string WarningValue(const TextField& t, const ControllerSettings& s) {
  if (IsSecret(*t.binding)) return "***";
  FormState form(kTextSeparator);
  return ShownValue(form, *t.binding, t.field.record, s);
}

}  // namespace

std::string LinePlace(const std::string& origin, int line) {
  std::string out = origin;
  if (!out.empty()) out += ", ";
  return out + "строка " + std::to_string(line);
}

SettingsText WriteSettingsText(const ControllerSettings& base, const ControllerSettings& target,
                               const TextRequest& request, const Environment& env) {
  const std::vector<TextField> order = TextOrder(request.tab);
  FieldSet selected, omitted;
  for (const TextField& t : order) {
    if (!request.secrets && IsSecret(*t.binding)) omitted.insert(KeyOf(t.field));
    if (request.all || request.tab >= 0 || !SameValue(base, target, t.field)) selected.insert(KeyOf(t.field));
  }
  // Typing a line may change other fields (a take-off value chooses its end condition): their
  // lines join, until the text gives what it is to give or no line can be added.
  std::string text;
  Applied applied;
  for (;;) {
    text = Render(order, selected, omitted, target, request.about);
    applied = Apply(text, base, env);
    if (!applied.result) break;
    bool added = false;
    for (const TextField& t : order) {
      const FieldKey key = KeyOf(t.field);
      if (selected.count(key) == 0 && omitted.count(key) == 0 && !SameValue(*applied.result, target, t.field)) {
        selected.insert(key);
        added = true;
      }
    }
    if (!added) break;
  }

  SettingsText out{text, {}};
  std::stable_sort(applied.problems.begin(), applied.problems.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& [line, problem] : applied.problems) out.warnings.push_back(std::move(problem));
  if (applied.result) {
    for (const TextField& t : order) {
      const FieldKey key = KeyOf(t.field);
      if (omitted.count(key) != 0 || applied.refused.count(key) != 0 || SameValue(*applied.result, target, t.field)) {
        continue;
      }
      const std::string will = WarningValue(t, *applied.result), is = WarningValue(t, target);
      out.warnings.push_back(FieldPath(t.field.group, t.field.record, t.field.field->tag) + ": set --from этого текста даст " +
                             (will == is ? "другие байты (окно их не показывает), чем " + is : will + " вместо " + is));
    }
  }
  return out;
}

void PrintSettingsText(const SettingsText& t) {
  Print(t.text);
  for (const std::string& w : t.warnings) Write(Stream::Err, "kvorcfg: предупреждение: " + w + "\n");
}

std::vector<Assignment> ReadSettingsText(std::string_view text, const std::string& origin) {
  std::vector<Assignment> out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // Notepad's mark of UTF-8
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string where = LinePlace(origin, number);
    if (line.size() > kMaxTextLineBytes) {
      Usage(where + ": длиннее " + std::to_string(kMaxTextLineBytes) + " байт");
    }
    if (!IsUtf8(line)) Usage(where + ": не текст UTF-8");
    if (line.find('\0') != std::string_view::npos) Usage(where + ": нулевой символ");
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    const std::size_t eq = line.find('=');
    std::string_view tag = line.substr(0, eq);
    while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
    if (eq == std::string_view::npos || tag.empty()) {
      // Not repeated: a mistyped assignment may hold a password ("mqpw:secret").
      Usage(where + ": не в виде TAG=TEXT (сама строка не выводится: это может быть пароль; см. kvorcfg set --help)");
    }
    const FieldTarget target = [&] {
      try {
        return ResolveTag(tag);
      } catch (const CliError& e) {
        Usage(where + ": " + e.message);
      }
    }();
    out.push_back({std::string(tag), std::string(line.substr(eq + 1)), target, number});
  }
  return out;
}

}  // namespace kvor::cli
