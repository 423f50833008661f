#include "cli/Typist.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "cli/Window.h"
#include "configfile/Savetofile.h"
#include "settings/Limits.h"
#include "ui/Edit_to_data.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"
#include "ui/NumberText.h"

namespace kvor::cli {
namespace {

using C = Control;

constexpr std::size_t kNoAssignment = static_cast<std::size_t>(-1);

bool IsList(Control c) {
  const ControlKind k = LayoutOf(c).kind;
  return k == ControlKind::List || k == ControlKind::Combo;
}

bool IsNumberBox(const FieldBinding& b) {
  return b.conversion == Conversion::Integer || b.conversion == Conversion::Scaled ||
         b.conversion == Conversion::SourceScaled;
}

const FieldRef& EndConditionField() { return FindBinding(C::ComboBox23)->field; }

// A value chosen in a list or a check box; once the tabs are taken the field must hold it.
struct KeptValue {
  std::string path;
  Group group;
  int record;
  const FieldRef* field;
  long long value;
  Control control;    // the list or check box that shows it
  std::size_t index;  // the assignment that chose it
  bool fromInput;     // chosen from standard input: not repeated
};

// What a message says of a value given: the value, or that one from standard input is not
// repeated.
std::string Given(const Assignment& as, const std::string& shown) {
  return as.fromInput ? std::string("(значение со стандартного ввода не выводится)") : shown;
}

class Typist {
 public:
  Typist(FormState& form, std::span<const Assignment> all)
      : form_(form), all_(all), shown_(std::max(form.ItemIndex(C::ComboBox19), 0)),
        separator_(form.DecimalSeparator()) {}

  void Run() {
    try {
      for (std::size_t i = 0; i < all_.size(); ++i) {
        current_ = blame_ = i;
        Type(all_[i]);
      }
      current_ = blame_ = kNoAssignment;
      Take();
    } catch (CliError& e) {
      if (blame_ == kNoAssignment) throw;
      throw AssignmentRefused{blame_, std::move(e)};
    }
  }

 private:
  using Key = std::pair<Control, int>;

  // A control with the record it shows: the take-off tab's controls show the series on show.
  Key KeyOf(Control c) const { return {c, PageOf(c) == PageOf(C::ComboBox19) ? shown_ : 0}; }

  // A refusal at `c` is the doing of the assignment that typed into it last, if one did.
  void BlameTyping(Control c) {
    if (const auto it = typed_.find(KeyOf(c)); it != typed_.end()) blame_ = it->second;
  }

  void Type(const Assignment& as) {
    const FieldTarget& t = as.target;
    if (t.group == Group::OT) ShowSeries(std::max(t.record, 0));
    const int record = t.group == Group::OT ? shown_ : std::max(t.record, 0);
    const FieldBinding& b = BindingOfField(t.group, record, *t.field);
    if (as.fromInput) HideTypedText(EndConditionIndex(b) >= 0 ? C::Edit63 : b.control);
    const std::string path = FieldPath(t.group, record, t.field->tag);
    const int page = PageOf(b.control);
    pages_.insert(page);
    if (page == PageOf(C::ComboBox19)) seriesTyped_ = true;
    if (const int end = EndConditionIndex(b); end >= 0) {
      // Choosing the condition in ComboBox23, then typing its value into Edit63; the condition
      // chosen so replaces one chosen before.
      ChooseEndCondition(end);
      ForgetKept(t.group, record, EndConditionField());
      TypeText(as, b, C::Edit63);
      edit63Typed_ = true;
    } else if (!TakesStoredValue(b)) {
      TypeText(as, b, b.control);
    } else {
      ChooseStoredValue(as, path, t, record, b);
    }
    typed_[KeyOf(b.control)] = current_;
  }

  // The series selector on series `n` (from 0), as its user puts it there: opening its list
  // takes the series on show, if anything was typed into it, then the pick shows series n.
  void ShowSeries(int n) {
    if (n == shown_) return;
    if (seriesTyped_) TakeSeries();
    form_.SetItemIndex(C::ComboBox19, n);
    ComboBox19Change(form_);
    shown_ = n;
    seriesTyped_ = false;
    edit63Typed_ = false;
  }

  // The user picks `index` in `list`; as in the window, the list's handler runs only when the
  // choice changes. A handler that refuses a value (the PID source validates its tab) ends here.
  void Pick(Control list, int index) {
    if (form_.ItemIndex(list) == index) return;
    form_.SetItemIndex(list, index);
    const int sounds = form_.ErrorSoundCount();
    if (const ListHandler handler = ListChangeHandler(list)) handler(form_);
    if (form_.ErrorSoundCount() != sounds) {
      BlameTyping(form_.Focused());
      RefusedInWindow(form_, shown_);
    }
  }

  // Another condition in ComboBox23 shows its own stored value in Edit63 and drops what was
  // typed there: a value typed for the condition before is taken first, as the window's user
  // takes it (by a save, say) before choosing another condition.
  void ChooseEndCondition(int index) {
    if (form_.ItemIndex(C::ComboBox23) == index) return;
    if (edit63Typed_) TakeSeries();
    Pick(C::ComboBox23, index);
    edit63Typed_ = false;
  }

  // An edit box: the text as it is typed.
  void TypeText(const Assignment& as, const FieldBinding& b, Control box) {
    // A text longer than its field holds is refused when the tab is taken, as in the window;
    // a box that takes letters in upper case as they are typed (a sensor id's) takes them so.
    std::string text = as.FromText() ? TextNumber(as, b, box) : as.text;
    if (LayoutOf(box).upperCase) text = UpperCaseLetters(text);
    form_.SetText(box, text);
  }

  // A number of a text (set --from): written with "." whatever the locale, and refused out of
  // its field's range, where the window would take the bound: in a text that is a mistake
  // rather than a wish. Typed with the locale's separator, since the window reads that one.
  std::string TextNumber(const Assignment& as, const FieldBinding& b, Control box) {
    std::optional<Range> range;
    int decimals = 0;
    if (b.conversion == Conversion::Port) {
      if (!ReadPort(as.text)) return as.text;  // no whole number: the window says so
      const std::optional<long long> port = ParseWhole(as.text.starts_with('+') ? as.text.substr(1) : as.text);
      range = Range{0, 0xFFFF};
      if (port && range->Contains(*port)) return as.text;
    } else if (IsNumberBox(b)) {
      if (b.conversion == Conversion::SourceScaled) {
        const int source = form_.ItemIndex(C::ComboBox35);
        range = b.field == KVOR_FIELD(PidGroup, pdus) ? PidSetpointRange(source) : PidSensitivityRange(source);
        decimals = PidDecimals(source);
      } else {
        range = *b.limits();
        decimals = b.decimals();
      }
      const std::optional<DecimalNumber> number = ReadNumber(as.text, kTextSeparator);
      if (!number) {
        form_.SetText(box, as.text);
        const Refusal r = NumberRefusal(box, as.text, kTextSeparator, range, decimals);
        Refused(form_, box, shown_,
                RefusalLine(RefusalReasonText(r, kTextSeparator), RefusalAllowedText(r, kTextSeparator)));
      }
      const ScaledNumber value = Scale(*number, decimals);
      if (value.Compare(range->min) >= 0 && value.Compare(range->max) <= 0) {
        std::string text = as.text;
        if (const std::size_t point = text.find('.'); point != std::string::npos) text.replace(point, 1, separator_);
        return text;
      }
    } else {
      return as.text;
    }
    form_.SetText(box, as.text);
    Refusal r;
    r.control = box;
    r.reason = RefusalReason::NotANumber;  // for the range's wording only
    r.limits = range;
    r.decimals = static_cast<std::uint8_t>(decimals);
    Refused(form_, box, shown_, RefusalLine("Вне диапазона", RefusalAllowedText(r, kTextSeparator)));
  }

  void ForgetKept(Group group, int record, const FieldRef& field) {
    std::erase_if(kept_, [&](const KeptValue& k) { return *k.field == field && k.group == group && k.record == record; });
  }

  // A list or a check box: the value that the field stores, put where the display puts it.
  void ChooseStoredValue(const Assignment& as, const std::string& path, const FieldTarget& t, int record,
                         const FieldBinding& b) {
    const std::optional<long long> v = ParseWhole(as.text);
    if (!v) {
      Usage(path + ": " + Given(as, Quote(as.text)) +
            " — не целое число (или слишком большое): укажите значение, которое хранит поле (см. kvorcfg set --help)");
    }
    // A later value of the same field replaces an earlier one.
    ForgetKept(t.group, record, *t.field);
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
      Usage(path + ": " + Given(as, as.text) + " — нет среди значений списка (см. kvorcfg set --help)");
    }
    if (b.control == C::ComboBox23) {
      ChooseEndCondition(display.ItemIndex(b.control));
    } else if (IsList(b.control)) {
      Pick(b.control, display.ItemIndex(b.control));
    } else {
      form_.SetChecked(b.control, display.Checked(b.control));
    }
    kept_.push_back({path, t.group, record, t.field, *v, b.control, current_, as.fromInput});
  }

  // Takes the series on show, as opening the series selector's list does. The window refuses
  // a stop value not above the start value held before, even where the start typed beside it
  // is lower still; as its user would, the new start is taken first, with the stop as it was,
  // then the stop.
  void TakeSeries() {
    const ControllerSettings before = Settings;
    Refusal refused = Edit_to_data_OT(form_, shown_);
    if (refused.reason == RefusalReason::NotAboveStart) {
      const Refusal asTyped = refused;
      Settings = before;
      const std::string stops[2] = {form_.Text(C::Edit27), form_.Text(C::Edit29)};
      ShowBinding(form_, *FindBinding(C::Edit27), shown_);
      ShowBinding(form_, *FindBinding(C::Edit29), shown_);
      const Refusal starts = Edit_to_data_OT(form_, shown_);
      form_.SetText(C::Edit27, stops[0]);
      form_.SetText(C::Edit29, stops[1]);
      refused = starts.Refused() ? asTyped : Edit_to_data_OT(form_, shown_);
    }
    edit63Typed_ = false;
    if (refused.Refused()) RefuseTaken(refused);
  }

  [[noreturn]] void RefuseTaken(const Refusal& r) {
    BlameTyping(r.control);
    Refused(form_, r, shown_);
  }

  // The tabs that were typed into are taken, as before a save; a list's or a check box's value
  // that the window turns into another one is refused, and so is a text that would not read
  // back from the file.
  void Take() {
    for (const int page : pages_) {
      if (page == PageOf(C::ComboBox19)) {
        if (seriesTyped_) TakeSeries();
        continue;
      }
      const Refusal refused = ValidatePage(form_, page);
      if (refused.Refused()) RefuseTaken(refused);
    }
    for (const KeptValue& k : kept_) {
      const std::int64_t now = GetInt(RecordOf(Settings, k.group, k.record), *k.field);
      if (now != k.value) {
        blame_ = k.index;
        Usage(k.path + ": значение " + (k.fromInput ? std::string("со стандартного ввода") : std::to_string(k.value)) +
              " не сохраняется: окно превращает его в " + std::to_string(now));
      }
    }
    if (const std::optional<UnkeptField> unkept = FindUnkeptField(Settings, WriteConfigImage(Settings))) {
      const Control c = BindingOfField(unkept->group, unkept->record, *unkept->field).control;
      const Key key{c, PageOf(c) == PageOf(C::ComboBox19) ? unkept->record : 0};
      if (const auto it = typed_.find(key); it != typed_.end()) blame_ = it->second;
      CheckReadsBack(Settings, separator_);
    }
  }

  FormState& form_;
  std::span<const Assignment> all_;
  int shown_;                 // the series on show (from 0)
  const std::string separator_;
  std::size_t current_ = kNoAssignment;  // the assignment being typed
  std::size_t blame_ = kNoAssignment;    // the one that a refusal now is the doing of
  bool seriesTyped_ = false;  // something was typed into the series on show since it was taken
  bool edit63Typed_ = false;  // Edit63 holds a typed value that is not taken yet
  std::set<int> pages_;                // the tabs typed into
  std::map<Key, std::size_t> typed_;   // the assignment that typed into a control last
  std::vector<KeptValue> kept_;        // the values chosen in lists and check boxes
};

}  // namespace

void TypeAssignments(FormState& form, std::span<const Assignment> assignments) {
  Typist(form, assignments).Run();
}

}  // namespace kvor::cli
