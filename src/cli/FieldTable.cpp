/*
 * Lists the fields that can be set, each with its label and a description of the text it accepts.
 * FieldTable goes through the pages, takes the rows of each from PageRows, expands a row into its
 * fields with FieldsShownBy and lets Describe choose the wording by the binding's conversion. The
 * values of index lists are not written down here: ListValues finds them by running the display
 * code on a scratch record.
 */
#include "cli/FieldTable.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "cli/Fields.h"
#include "cli/Help.h"
#include "ui/FormState.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

// The stored values of a list and the items that the display shows for them.
std::vector<std::pair<long long, std::string>> ListValues(const FieldBinding& b) {
  ControllerSettings probe{};
  // Record 0 stands in for the series on show; it has to agree with the series 0 passed to
  // ShowBinding below, or the probe would write one record and display another.
  void* rec = RecordOf(probe, b.field.group, b.record == kSeriesOnShow ? 0 : b.record);
  FormState form;
  std::vector<std::pair<long long, std::string>> values;
  std::set<int> seen;
  const long long items = static_cast<long long>(LayoutOf(b.control).items.size());
  // The range runs past the last index so that lists whose stored values begin at 1 are covered to
  // their end: three items are probed with 0, 1, 2, 3 and 4.
  for (long long v = 0; v <= items + 1; ++v) {
    SetInt(rec, b.field, v);
    ShowBinding(form, b, 0, probe);
    const int index = form.ItemIndex(b.control);
    // A negative index means that no item stands for v. If two values select the same item, the
    // smaller one is listed, because v rises and seen refuses the second.
    if (index >= 0 && seen.insert(index).second) values.emplace_back(v, form.Text(b.control));
  }
  return values;
}

std::string RangeText(const FieldBinding& b, std::string_view separator) {
  // Limits are dereferenced without a test, so a binding with Integer or Scaled conversion must
  // have them.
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
      return "текст до " + std::to_string(f.chars) + " символов: русские и латинские буквы, цифры, пробел, знаки";
    case Conversion::Text:
      return "текст до " + std::to_string(f.chars) + " символов от пробела до «z»";
    case Conversion::Port:
      return "целое число " + std::to_string(f.range->min) + "…" + std::to_string(f.range->max);
    case Conversion::Check:
      return "0 или 1 (флажок " + Guillemets(LayoutOf(b.control).text) + ")";
    case Conversion::OutputType: {
      // Both doty and dooc get this text: each field takes 0 or 1, while the numbers listed are
      // those of the combination. Item 3 means doty 1 and dooc 1.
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

}  // namespace

std::string FieldTable(std::string_view separator) {
  std::string out;
  for (int page = 0; page < kPageCount; ++page) {
    out += '\n';  // piece by piece, see JsonRecord in commands/dump.cpp
    out += Tidy(LayoutOf(PageControl(page)).text);
    out += '\n';
    for (const FieldBinding* b : PageRows(page)) {
      const int record = b->record == kSeriesOnShow ? 0 : b->record;
      for (const FieldRef* f : FieldsShownBy(*b)) {
        std::string tag = UserTag(b->field.group, record, *f);
        // Pads short tags to a column of ten; the max keeps resize from cutting a longer one.
        tag.resize(std::max<std::size_t>(tag.size(), 10), ' ');
        out += "  " + tag + " " + FieldLabel(*b, true) + " — " + Describe(*b, *f, separator) +
               "\n";
      }
    }
  }
  return out;
}

}  // namespace kvor::cli
