/*
 * Connects the names, labels and values of settings fields with the window's display bindings.
 * BindingOfField is the centre: labels, headings, pages and shown values all start from the
 * binding it finds, and FieldsShownBy asks it the reverse question. Bindings are identified by
 * address, so they are passed on as references or pointers into the binding tables and not as
 * copies. A second part compares two settings field by field, and a third turns fields into the
 * tags a user writes and, in ResolveTag, such tags back into fields.
 */
#include "cli/Fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "cli/Args.h"
#include "platform/Codepage.h"
#include "ui/Layout.h"

namespace kvor::cli {
namespace {

using C = Control;

bool HasRecords(Group g) { return RecordCount(g) > 1; }

// Labels where the window has no text beside the control: some are texts of the window that
// stand elsewhere (column and row headings, the captions of the extra stop points), some are
// kvorcfg's own descriptions.
struct LabelSpec {
  Control control;
  const char* text;        // the label, or nullptr
  Control textOf = C::None;  // take the text of this control instead
};
// A row gives either a text or a textOf control. FieldLabel tests textOf first, so a row with a
// null text must name a control there; otherwise a string would be built from a null pointer.
constexpr LabelSpec kLabels[] = {
    {C::Edit10, "Местоположение 1"},
    {C::Edit11, "Местоположение 2"},
    {C::Edit12, "Местоположение 3"},
    {C::Edit13, "Местоположение 4"},
    {C::ComboBox5, "Местоположение 1, канал"},
    {C::ComboBox6, "Местоположение 2, канал"},
    {C::ComboBox7, "Местоположение 3, канал"},
    {C::ComboBox8, "Местоположение 4, канал"},
    {C::Edit69, nullptr, C::Label108},
    {C::Edit70, nullptr, C::Label109},
    {C::Edit71, nullptr, C::Label110},
    {C::Edit72, nullptr, C::Label111},
    {C::ComboBox14, "Источник температуры"},
    {C::Edit19, "Порог температуры, С"},
    {C::ComboBox22, "Стаб-ция, режим"},
    {C::Edit31, "Стаб-ция, мин"},
    {C::ComboBox21, "Точка царги"},
    {C::Edit27, "Стоп отбор, +гр.С"},
    {C::Edit28, "Пуск отбор, +гр.С"},
    {C::Edit29, "Стоп отбор, Разн. (Низ - Верх)"},
    {C::Edit30, "Пуск отбор, Разн. (Низ - Верх)"},
    {C::ComboBox23, "Закончить отбор"},
    {C::ComboBox24, "№ нагрева, Твкл>"},
    {C::ComboBox25, "№ нагрева, Твыкл<"},
};

// The first static text of a panel that stands beside no control: its heading.
const char* PanelHeading(Control panel) {
  for (const ControlSpec& s : WindowLayout()) {
    if (s.id == C::None && s.kind == ControlKind::Label && s.buddy == C::None &&
        s.parent == panel) {
      return s.text;
    }
  }
  return "";
}

// A binding marked kSeriesOnShow follows whichever series is displayed, so it answers for every
// record of its group.
bool CoversRecord(const FieldBinding& b, int record) {
  return b.record == kSeriesOnShow || b.record == record;
}

// What a message repeats of a tag the user gave: its first few dozen characters, so that a
// mistyped argument of any length gives a message of a line.
std::string Echoed(std::string_view text) {
  constexpr std::size_t kMostCharacters = 40;
  std::size_t pos = 0, n = 0;
  while (pos < text.size() && n < kMostCharacters) {
    NextCodePoint(text, pos);
    ++n;
  }
  // The cut falls between code points, so no UTF-8 sequence is split. A text of exactly 40
  // characters has been read to its end here and comes back whole, without the ellipsis.
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "…";
}

// ResolveTag counts on this not returning: it dereferences its optionals straight after the checks
// that end here.
[[noreturn]] void BadTag(std::string_view name, const std::string& why) {
  Usage(Echoed(name) + ": " + why + " (см. kvorcfg set --help)");
}

std::optional<Group> GroupByName(std::string_view name) {
  for (int g = 0; g < kGroupCount; ++g) {
    if (name == GroupName(static_cast<Group>(g))) return static_cast<Group>(g);
  }
  return std::nullopt;
}

// "DO1.dotn or DO2.dotn", "DI1.dity, DI2.dity or DI3.dity".
std::string EachRecord(Group g, std::string_view tag) {
  std::string out;
  const int n = RecordCount(g);
  for (int r = 0; r < n; ++r) {
    if (r > 0) out += r + 1 == n ? " или " : ", ";
    out += FieldPath(g, r, tag);
  }
  return out;
}

}  // namespace

std::string FieldPath(Group group, int record, std::string_view tag) {
  std::string path = GroupName(group);
  // Records count from 0 in the code and from 1 in the tag: record 1 of DO gives "DO2.". A group
  // with a single record gets no number.
  if (HasRecords(group)) path += std::to_string(record + 1);
  path += '.';
  path += tag;
  return path;
}

const FieldBinding& BindingOfField(Group group, int record, const FieldRef& field) {
  for (int page = 0; page < kPageCount; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      // The EndCondition binding is passed over because it stands for several conditions at once;
      // the next loop finds the binding of the single condition. The reference returned must point
      // into the table itself, since callers compare addresses.
      if (b.conversion != Conversion::EndCondition && b.field == field &&
          CoversRecord(b, record)) {
        return b;
      }
    }
  }
  for (const FieldBinding& b : EndConditionBindings()) {
    // The record is not compared, so one binding serves the condition in every series.
    if (b.field == field) return b;
  }
  // A field without a control of its own shares its record's output-type list.
  for (const FieldBinding& b : PageBindings(PageOf(C::ComboBox27))) {
    // This matches by group and record, not by field: dooc, for example, arrives here and gets the
    // list that its record's doty is bound to.
    if (b.conversion == Conversion::OutputType && b.field.group == group &&
        CoversRecord(b, record)) {
      return b;
    }
  }
  // A field in the catalogue without a binding is an error in the program, not in the user's
  // input. FieldsShownBy looks up every field of a group, so one such field makes the listing of
  // its whole group throw.
  throw std::logic_error(std::string("no control shows ") + FieldPath(group, record, field.tag));
}

std::vector<const FieldRef*> FieldsShownBy(const FieldBinding& b) {
  std::vector<const FieldRef*> out;
  const int record = b.record == kSeriesOnShow ? 0 : b.record;
  for (const FieldRef& f : FieldsOf(b.field.group)) {
    // Comparing addresses keeps apart bindings that share a field but belong to different records,
    // such as those of two outputs.
    if (&BindingOfField(b.field.group, record, f) == &b) out.push_back(&f);
  }
  return out;
}

int EndConditionIndex(const FieldBinding& b) {
  const std::span<const FieldBinding> ends = EndConditionBindings();
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Identity again, not equality: a copy of an end-condition binding would give -1 and lose its
    // label.
    if (&ends[i] == &b) return static_cast<int>(i);
  }
  return -1;
}

std::string HeadingOf(const FieldBinding& b) {
  switch (b.field.group) {
    case Group::DO:
    case Group::DI:
    case Group::PER:
    case Group::PSK:
    case Group::PSA:
      // The heading comes from the control's parent panel, so moving a control to another panel in
      // the layout changes both its label prefix and its place in PageRows.
      return Tidy(PanelHeading(LayoutOf(b.control).parent));
    default:
      return "";
  }
}

std::string FieldLabel(const FieldBinding& b, bool heading, const Controls* live) {
  std::string label;
  if (const int end = EndConditionIndex(b); end >= 0) {
    // The position among the end conditions is used directly as the item number of ComboBox23, so
    // the bindings and the list items must stay in the same order.
    label = LayoutOf(C::ComboBox23).items[static_cast<std::size_t>(end)];
  } else {
    const LabelSpec* spec = nullptr;
    for (const LabelSpec& s : kLabels) {
      if (s.control == b.control) spec = &s;
    }
    if (spec != nullptr && spec->textOf != C::None) {
      // Captions that change at run time come from the live form if one is given; the fallback is
      // the design-time text.
      label = live != nullptr ? live->Text(spec->textOf) : LayoutOf(spec->textOf).text;
    } else if (spec != nullptr) {
      label = spec->text;
    } else if (LayoutOf(b.control).kind == ControlKind::CheckBox) {
      label = LayoutOf(b.control).text;
    } else {
      label = TextBeside(b.control);
    }
  }
  label = Tidy(label);
  if (heading) {
    const std::string h = HeadingOf(b);
    if (!h.empty()) label = h + ": " + label;
  }
  return label;
}

bool IsSecret(const FieldBinding& b) { return LayoutOf(b.control).kind == ControlKind::MaskedEdit; }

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

std::string ShownValue(Controls& form, const FieldBinding& b, int series, const ControllerSettings& s) {
  // This overwrites the control's content in form; the lines below read the result back instead of
  // formatting the value themselves.
  ShowBinding(form, b, series, s);
  const ControlKind kind = LayoutOf(b.control).kind;
  switch (kind) {
    case ControlKind::List:
    case ControlKind::Combo: {
      // An index below 0 means the stored number has no item, so the raw number is reported
      // instead.
      if (form.ItemIndex(b.control) >= 0) return form.Text(b.control);
      const int record = b.record == kSeriesOnShow ? series : b.record;
      const void* rec = RecordOf(s, b.field.group, record);
      std::int64_t raw = GetInt(rec, b.field);
      if (b.conversion == Conversion::OutputType) {
        const auto& out = *static_cast<const DoOutput*>(rec);
        // The number reported is the one the list is indexed by: doty 1 with dooc 3 gives 1 + 2 ×
        // 3 = 7. The sum is taken in 64 bits.
        raw = std::int64_t{out.doty} + 2 * std::int64_t{out.dooc};
      }
      return "(нет в списке: " + std::to_string(raw) + ")";
    }
    case ControlKind::CheckBox:
      return form.Checked(b.control) ? "да" : "нет";
    default:
      break;
  }
  const std::string text = form.Text(b.control);
  const bool isText = b.conversion == Conversion::Name || b.conversion == Conversion::Text;
  return isText ? Quote(text) : text;
}

std::vector<const FieldBinding*> PageRows(int page) {
  std::vector<const FieldBinding*> display;
  for (const FieldBinding& b : PageBindings(page)) {
    if (b.conversion == Conversion::EndCondition) {
      // The one row of the end condition becomes a row for each condition, in the order that
      // EndConditionIndex relies on.
      for (const FieldBinding& e : EndConditionBindings()) display.push_back(&e);
    } else {
      display.push_back(&b);
    }
  }
  // The window shows outputs and inputs side by side; listed, each one's fields go together.
  std::vector<std::string> order;
  // Collects the headings in order of first appearance; the second pass then gathers the rows
  // under each. Rows headed A, B, A come out as A, A, B, with the order inside a heading kept.
  // Rows without a heading share the empty key and form one group too.
  for (const FieldBinding* b : display) {
    const std::string key = HeadingOf(*b);
    if (std::find(order.begin(), order.end(), key) == order.end()) order.push_back(key);
  }
  std::vector<const FieldBinding*> rows;
  for (const std::string& key : order) {
    for (const FieldBinding* b : display) {
      if (HeadingOf(*b) == key) rows.push_back(b);
    }
  }
  return rows;
}

std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    // Without the cast, the UTF-8 bytes of Cyrillic letters would be negative where char is signed
    // and would be taken for control characters below 0x20.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      switch (ch) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
      }
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string Tidy(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char ch : text) {
    if (ch == ' ' || ch == '\t') {
      // A run of blanks is only noted here and written as one space before the next other
      // character. Blanks at the start find out empty and blanks at the end have no successor, so
      // both vanish: "  a   b " gives "a b". Line breaks are not blanks here and stay.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

std::vector<RecordField> AllFields() {
  std::vector<RecordField> out;
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const auto g = static_cast<Group>(gi);
    for (int r = 0; r < RecordCount(g); ++r) {
      // The entries point into the catalogue, so FieldsOf must return storage that outlives them.
      for (const FieldRef& f : FieldsOf(g)) out.push_back({g, r, &f});
    }
  }
  return out;
}

bool SameValue(const ControllerSettings& a, const ControllerSettings& b, const RecordField& f) {
  // Both buffers start as zeros, so the tail beyond a short field is equal in both and comparing
  // whole arrays compares just the field.
  std::array<std::uint8_t, kServerTextBytes> x{}, y{};
  GetBytes(RecordOf(a, f.group, f.record), *f.field, x.data(), x.size());
  GetBytes(RecordOf(b, f.group, f.record), *f.field, y.data(), y.size());
  return x == y;
}

std::vector<RecordField> DifferingFields(const ControllerSettings& a, const ControllerSettings& b) {
  std::vector<RecordField> out;
  for (const RecordField& f : AllFields()) {
    if (!SameValue(a, b, f)) out.push_back(f);
  }
  return out;
}

int PageOfField(const RecordField& f) { return PageOf(BindingOfField(f.group, f.record, *f.field).control); }

std::string UserTag(Group group, int record, const FieldRef& f) {
  // Output and input tags need their record number even if no other group has the tag. A take-off
  // field goes on to the search below and gets at most "OT." without a series.
  if (HasRecords(group) && group != Group::OT) return FieldPath(group, record, f.tag);
  for (int g = 0; g < kGroupCount; ++g) {
    const auto other = static_cast<Group>(g);
    if (other != group && FindField(other, f.tag) != nullptr) {
      return std::string(GroupName(group)) + "." + f.tag;
    }
  }
  return f.tag;
}

std::string AssignmentTag(const RecordField& f) {
  return f.group == Group::OT ? FieldPath(f.group, f.record, f.field->tag) : UserTag(f.group, f.record, *f.field);
}

FieldTarget ResolveTag(std::string_view name) {
  std::string_view tag = name;
  std::optional<Group> group;
  // Stays -1 when no number is given; for OT that is a valid result, which the caller has to
  // expect.
  int record = -1;
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    std::string_view prefix = name.substr(0, dot);
    tag = name.substr(dot + 1);
    // "OT3", "DO1", "DI2": the record's number follows the group's code.
    const std::size_t first = std::min(prefix.find_first_of("0123456789"), prefix.size());
    // With no digit in the prefix, first equals its length and digits is empty: "PSA" stays whole,
    // while "DO2" splits into "DO" and "2".
    const std::string_view digits = prefix.substr(first);
    prefix = prefix.substr(0, first);
    group = GroupByName(prefix);
    if (!group) BadTag(name, "нет группы " + Echoed(prefix));
    if (!digits.empty()) {
      const std::optional<long long> n = ParseWhole(digits);
      if (!HasRecords(*group)) BadTag(name, "у группы " + std::string(prefix) + " нет нумерованных записей");
      // The range is checked on the wide number before it is narrowed to int below.
      if (!n || *n < 1 || *n > RecordCount(*group)) {
        BadTag(name, "записи группы " + std::string(prefix) + " нумеруются от 1 до " +
                         std::to_string(RecordCount(*group)));
      }
      record = static_cast<int>(*n - 1);
    }
    if (FindField(*group, tag) == nullptr) {
      BadTag(name, "в группе " + std::string(GroupName(*group)) + " нет поля " + Echoed(tag));
    }
  } else {
    // A bare tag is accepted if exactly one group has it; with several, the message spells out
    // each prefixed form.
    std::vector<Group> holders;
    for (int g = 0; g < kGroupCount; ++g) {
      if (FindField(static_cast<Group>(g), tag) != nullptr) holders.push_back(static_cast<Group>(g));
    }
    if (holders.empty()) BadTag(name, "нет такого поля");
    if (holders.size() > 1) {
      std::string which;
      for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0) which += i + 1 == holders.size() ? " или " : ", ";
        which += std::string(GroupName(holders[i])) + "." + std::string(tag);
      }
      BadTag(name, "этот тег есть в нескольких группах: напишите " + which);
    }
    group = holders.front();
  }
  // Catches both "dotn" and "DO.dotn", which leave the record open. The wording knows outputs and
  // treats every other such group as inputs, so a new group with several records would need its
  // own text.
  if (HasRecords(*group) && *group != Group::OT && record < 0) {
    BadTag(name, std::string(*group == Group::DO ? "этот тег есть у каждого выхода" : "этот тег есть у каждого входа") +
                     ": напишите " + EachRecord(*group, tag));
  }
  // FindField cannot give null here, as both branches above have already found the tag in this
  // group.
  return FieldTarget{*group, record, FindField(*group, tag)};
}

}  // namespace kvor::cli
