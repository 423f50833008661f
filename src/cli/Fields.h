// Fields: the settings fields as kvorcfg names, labels and shows them.
//
// Nothing here is a rule of its own. Which control shows a field, by which conversion and
// scale, comes from the display's bindings (From_data_to_edit); the texts come from the layout
// table; a value is shown by letting the display put it into a FormState and reading the
// control back, so that kvorcfg shows exactly what the window shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Def_global.h"
#include "ui/Controls.h"
#include "ui/From_data_to_edit.h"

namespace kvor::cli {

// "FST.fsti", "OT3.otst", "DO1.dotn", "DI2.dity", "PSA.pshi": the group's section code, the
// number of the series, output or input where the group has several records, then the tag.
std::string FieldPath(Group group, int record, std::string_view tag);

// The binding through which the window shows `field` of `record`: its own control, for the six
// end conditions their binding in Edit63, for a field that shares a list with another one (the
// "о" flag of an output type) that list's binding.
const FieldBinding& BindingOfField(Group group, int record, const FieldRef& field);

// The fields that a binding shows: its own, and those that have no binding of their own and
// are shown by it (doty and dooc for an output-type list).
std::vector<const FieldRef*> FieldsShownBy(const FieldBinding& b);

// The position of `b` among EndConditionBindings() (the item of ComboBox23), or -1.
int EndConditionIndex(const FieldBinding& b);

// The window's heading above the control of `b` where a tab holds several records or groups
// side by side ("Выход 1", "Вход 3", "Перистальтика", "Давление в кубе"), or "".
std::string HeadingOf(const FieldBinding& b);

// The window's label of the field: the text beside its control (the condition's item for an end
// condition, the caption for a check box), spaces tidied. With `heading`, prefixed by HeadingOf.
// `live`: the labels that the window changes at run time (the captions of the extra stop
// points) are taken from it; without it the design-time texts are used.
std::string FieldLabel(const FieldBinding& b, bool heading, const Controls* live = nullptr);

// Whether the window masks what its control shows (the passwords).
bool IsSecret(const FieldBinding& b);

// Whether set takes the value that the field stores (for a list or a check box) rather than a
// text to type (for an edit box).
bool TakesStoredValue(const FieldBinding& b);

// The value of `b` (series `series` for the take-off fields) as the window shows it from `s`
// (Settings unless given): the text of an edit box (texts quoted), the item of a list, "да" or "нет" for a check
// box. A value that no item of its list stands for shows as "(нет в списке: N)".
std::string ShownValue(Controls& form, const FieldBinding& b, int series,
                       const ControllerSettings& s = Settings);

// The rows of page 0..8 in the order kvorcfg lists them: the display's order, the fields under
// one heading kept together, Edit63 replaced by the six end conditions.
std::vector<const FieldBinding*> PageRows(int page);

// A text in double quotes with '"', '\' and control characters escaped as JSON does.
std::string Quote(std::string_view text);

// Collapses every run of white space into one blank and drops it at both ends.
std::string Tidy(std::string_view text);

// ----- fields of records, compared -----------------------------------------------------------

// One field of one record: `record` is the series, output or input from 0 (0 for the groups
// that have one record).
struct RecordField {
  Group group;
  int record;
  const FieldRef* field;

  friend bool operator==(const RecordField& a, const RecordField& b) {
    return a.group == b.group && a.record == b.record && *a.field == *b.field;
  }
};

// Every field of every record, group by group, record by record, in the catalogue's order.
std::vector<RecordField> AllFields();

// Whether the field holds the same bytes in both: the one comparison of two settings, by which
// diff lists what differs and export leaves out what is as the defaults have it.
bool SameValue(const ControllerSettings& a, const ControllerSettings& b, const RecordField& f);

// The fields in which `a` and `b` differ, in the order of AllFields.
std::vector<RecordField> DifferingFields(const ControllerSettings& a, const ControllerSettings& b);

// The page of the window that shows the field (its binding's control).
int PageOfField(const RecordField& f);

// ----- tags as the user writes them -----------------------------------------------------------

// The tag as set's help lists it: with the group or record's prefix where the tag alone would
// not tell the field ("PSA.pshi", "DO2.dotn"); a take-off field without its series ("oper").
std::string UserTag(Group group, int record, const FieldRef& f);

// The tag that names exactly this field of this record for set: UserTag, and a take-off field
// with its series ("OT3.oper").
std::string AssignmentTag(const RecordField& f);

struct FieldTarget {
  Group group;
  int record;  // series, output or input from 0; for OT: the series of the prefix, else -1
  const FieldRef* field;
};

// Resolves "tag" or "GROUP.tag" ("PSA.pshi", "DO2.dotn", "OT3.otst"). A tag that several
// groups or records have must carry the prefix that tells which. Bad usage otherwise.
FieldTarget ResolveTag(std::string_view name);

}  // namespace kvor::cli
