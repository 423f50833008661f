/*
 * Turns controller settings into control contents by walking constant tables, whose rows tie a
 * control to a field, a record and a conversion. ShowSettings runs the group steps in page order,
 * and each step hands its rows to ShowBinding, which finds the record, reads the field and sets an
 * item index, a check or a text. Take-off rows carry a placeholder record, so ShowSeries passes
 * the series along. Edit63 needs a second lookup, because another field decides which value it
 * shows. Some rows are addressed by position, and static_asserts tie those positions to the
 * tables.
 */
#include "ui/From_data_to_edit.h"

#include <array>

#include "platform/Codepage.h"

namespace kvor {
namespace {

using C = Control;
using V = Conversion;

// `record` stays 0 for groups with a single record. The explicit cast is needed because brace
// initialization refuses to narrow an int parameter to int8_t.
constexpr FieldBinding Bind(C c, const FieldRef& f, V conv, int record = 0) {
  return FieldBinding{c, f, static_cast<std::int8_t>(record), conv};
}
// A number: scaled by the decimals of its row, an integer without.
constexpr FieldBinding Num(C c, const FieldRef& f, int record = 0) {
  // A field passed here needs a range in its row: limits() dereferences it for both conversions.
  return Bind(c, f, f.decimals ? V::Scaled : V::Integer, record);
}
// The record is a placeholder that ShowBinding replaces with the series it is given.
constexpr FieldBinding Series(C c, const FieldRef& f, V conv) { return Bind(c, f, conv, kSeriesOnShow); }
constexpr FieldBinding SeriesNum(C c, const FieldRef& f) { return Num(c, f, kSeriesOnShow); }

#include "settings/FieldTableMacros.h"

// The order matters beyond the display: the SensorId rows must stay together, in channel order,
// starting at kFirstSensorIdRow. The channel count in `coun` is stored from 1, so 3 selects item
// 2.
constexpr FieldBinding kChannels[] = {
    Bind(C::ComboBox9, T(coun), V::IndexPlusOne),
    Bind(C::ComboBox1, T(chde), V::Index), Bind(C::ComboBox2, T(chve), V::Index),
    Bind(C::ComboBox3, T(chni), V::Index), Bind(C::ComboBox4, T(chku), V::Index),
    Bind(C::ComboBox5, T(cha1), V::Index), Bind(C::ComboBox6, T(cha2), V::Index),
    Bind(C::ComboBox7, T(cha3), V::Index), Bind(C::ComboBox8, T(cha4), V::Index),
    Bind(C::Edit2, T(rom1), V::SensorId), Bind(C::Edit3, T(rom2), V::SensorId),
    Bind(C::Edit4, T(rom3), V::SensorId), Bind(C::Edit5, T(rom4), V::SensorId),
    Bind(C::Edit6, T(rom5), V::SensorId), Bind(C::Edit7, T(rom6), V::SensorId),
    Bind(C::Edit8, T(rom7), V::SensorId), Bind(C::Edit9, T(rom8), V::SensorId),
    Bind(C::Edit10, T(nma1), V::Name), Bind(C::Edit11, T(nma2), V::Name),
    Bind(C::Edit12, T(nma3), V::Name), Bind(C::Edit13, T(nma4), V::Name),
};

constexpr FieldBinding kStopSetpoints[] = {
    Num(C::Edit14, F(fstk)), Num(C::Edit15, F(fstc)), Num(C::Edit16, F(fstd)),
    Bind(C::ComboBox10, F(fsdi), V::Index),
    Num(C::Edit1, F(fsti)),
    Bind(C::ComboBox11, F(fsno), V::IndexPlusOne),
    Num(C::Edit17, F(fsui)), Num(C::Edit18, F(fsp1)),
    Num(C::Edit69, F(fsa1)), Num(C::Edit70, F(fsa2)), Num(C::Edit71, F(fsa3)), Num(C::Edit72, F(fsa4)),
};

// The lists differ in their base: 1 in `hedi` selects item 1, while 1 in `hedu` selects item 0.
constexpr FieldBinding kHeater[] = {
    Num(C::Edit55, H(heu1)), Num(C::Edit56, H(heu2)), Num(C::Edit57, H(heu3)), Num(C::Edit58, H(heu4)),
    Num(C::Edit59, H(heu5)), Num(C::Edit60, H(heu6)), Num(C::Edit61, H(heu7)), Num(C::Edit62, H(heu8)),
    Bind(C::ComboBox12, H(hedi), V::Index), Bind(C::ComboBox13, H(hedu), V::IndexPlusOne),
    Bind(C::ComboBox14, H(hevn), V::Index), Bind(C::ComboBox15, H(hetu), V::IndexPlusOne),
    Num(C::Edit19, H(hete)), Num(C::Edit20, H(hepw)),
    Bind(C::ComboBox16, H(heno), V::FlagIndex),
    Num(C::Edit21, H(hemf)), Num(C::Edit22, H(heof)),
};

constexpr FieldBinding kDisplayGroup[] = {Bind(C::ComboBox17, D(dico), V::Index), Bind(C::ComboBox18, D(dicu), V::Index)};

// `omeo` feeds two controls: ComboBox23 shows the condition itself and Edit63 the value belonging
// to it. A row added before Edit63 shifts kEdit63Row.
constexpr FieldBinding kSeries[] = {
    Series(C::ComboBox20, O(otkf), V::Index),
    SeriesNum(C::Edit31, O(otst)),
    Series(C::ComboBox22, O(otsm), V::Index),
    SeriesNum(C::Edit23, O(oper)), SeriesNum(C::Edit24, O(obes)), SeriesNum(C::Edit25, O(omis)),
    SeriesNum(C::Edit26, O(odos)), SeriesNum(C::Edit32, O(osrv)),
    Series(C::ComboBox21, O(ocvn), V::Index),
    SeriesNum(C::Edit27, O(ospc)), SeriesNum(C::Edit28, O(ostc)),
    SeriesNum(C::Edit29, O(ospd)), SeriesNum(C::Edit30, O(ostd)),
    Series(C::ComboBox23, O(omeo), V::Index),
    Series(C::Edit63, O(omeo), V::EndCondition),
    Series(C::ComboBox24, O(onvo), V::Index), Series(C::ComboBox25, O(onva), V::Index),
    SeriesNum(C::Edit33, O(oton)), SeriesNum(C::Edit34, O(otof)),
};

// By omeo: 0 "Кол-во отборов", 1 "Время, мин", 2 "Темп.куба", 3 "Темп. царги", 4 "Дискр.вход",
// 5 "Относ. объему %".
constexpr FieldBinding kEndConditions[] = {
    SeriesNum(C::Edit63, O(opct)), SeriesNum(C::Edit63, O(optm)), SeriesNum(C::Edit63, O(optk)),
    SeriesNum(C::Edit63, O(opcg)), SeriesNum(C::Edit63, O(opdi)), SeriesNum(C::Edit63, O(opsd)),
};

// The last argument picks the output (0 or 1) or the input (0 to 2). The `doty` rows also show
// `dooc` of the same output, through OutputType.
constexpr FieldBinding kDiscrete[] = {
    Bind(C::ComboBox26, Q(doch), V::Index, 0), Bind(C::ComboBox28, Q(doch), V::Index, 1),
    Bind(C::ComboBox27, Q(doty), V::OutputType, 0), Bind(C::ComboBox29, Q(doty), V::OutputType, 1),
    Num(C::Edit35, Q(dotn), 0), Num(C::Edit36, Q(dotf), 0),
    Num(C::Edit37, Q(dotn), 1), Num(C::Edit38, Q(dotf), 1),
    Bind(C::ComboBox37, Q(dost), V::Index, 0), Bind(C::ComboBox38, Q(dost), V::Index, 1),
    Bind(C::CheckBox3, KVOR_FIELD(PerGroup, pron), V::Check),
    Num(C::Edit39, KVOR_FIELD(PerGroup, prfc)), Num(C::Edit40, KVOR_FIELD(PerGroup, prfp)),
    Bind(C::ComboBox30, KVOR_FIELD(DiInput, dity), V::Index, 0),
    Bind(C::ComboBox31, KVOR_FIELD(DiInput, dity), V::Index, 1),
    Bind(C::ComboBox32, KVOR_FIELD(DiInput, dity), V::Index, 2),
};

// `pshi` and `pslo` exist in both PskGroup and PsaGroup; the struct name in the macro keeps the
// two pairs apart.
constexpr FieldBinding kPressure[] = {
    Bind(C::ComboBox34, KVOR_FIELD(PskGroup, pst1), V::Index),
    Num(C::Edit41, KVOR_FIELD(PskGroup, pshi)), Num(C::Edit42, KVOR_FIELD(PskGroup, pslo)),
    Bind(C::ComboBox33, KVOR_FIELD(PskGroup, psnk), V::Index),
    Num(C::Edit43, KVOR_FIELD(PskGroup, psot)), Num(C::Edit44, KVOR_FIELD(PskGroup, psfx)),
    Bind(C::CheckBox5, KVOR_FIELD(PsaGroup, psty), V::Check),
    Num(C::Edit45, KVOR_FIELD(PsaGroup, pshi)), Num(C::Edit46, KVOR_FIELD(PsaGroup, pslo)),
};

// `pdus` and `pdse` have no fixed scale, so for them decimals() gives 0 and limits() gives
// nullptr; their decimals follow from `pdso`.
constexpr FieldBinding kPid[] = {
    Bind(C::ComboBox35, P(pdso), V::Index),
    Bind(C::Edit47, P(pdus), V::SourceScaled), Bind(C::Edit54, P(pdse), V::SourceScaled),
    Num(C::Edit48, P(pdkp)), Num(C::Edit49, P(pdki)), Num(C::Edit50, P(pdkd)),
    Num(C::Edit51, P(pdpd)), Num(C::Edit52, P(pdmx)), Num(C::Edit53, P(pdmn)),
    Bind(C::ComboBox36, P(pdmd), V::Index),
};

// The port prints like an Integer, but its own conversion means that limits() returns nullptr for
// it.
constexpr FieldBinding kMqtt[] = {
    Bind(C::Edit73, M(mqlw), V::Text), Bind(C::Edit74, M(mqpw), V::Text),
    Bind(C::Edit75, M(mqsr), V::Text), Bind(C::Edit76, M(mqpt), V::Port),
    Bind(C::Edit77, M(mqlm), V::Text), Bind(C::Edit78, M(mqpm), V::Text),
};

#include "settings/FieldTableMacrosEnd.h"

// The sensor ids of channels 1..8 in kChannels.
constexpr std::size_t kFirstSensorIdRow = 9;
// Compares each row's field offset with that of `rom1` plus 8 bytes per channel, so i = 2 must be
// `rom3` at +16. It checks conversion and field, not which edit box the row names.
constexpr bool SensorIdsInChannelOrder() {
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    const FieldBinding& b = kChannels[kFirstSensorIdRow + i];
    if (b.conversion != V::SensorId || b.field.offset != offsetof(TchGroup, rom1) + 8 * i) return false;
  }
  return true;
}
// Inserting a row ahead of the sensor ids without adjusting kFirstSensorIdRow stops the build
// here.
static_assert(SensorIdsInChannelOrder());

// Edit63's place in kSeries, for ShowEndConditionValue.
constexpr std::size_t kEdit63Row = 14;
static_assert(kSeries[kEdit63Row].control == C::Edit63);

// The position in this array is the page number, so kSeries has to stay at 4. kEndConditions is
// left out because its rows are reached only through `omeo`.
constexpr std::span<const FieldBinding> kPages[] = {
    kChannels, kStopSetpoints, kHeater, kDisplayGroup, kSeries,
    kDiscrete, kPressure,      kPid,    kMqtt,
};

// An item index from a field's value; values no list can hold select nothing.
int ToIndex(std::int64_t v) { return v >= 0 && v <= 0x7FFFFFFF ? static_cast<int>(v) : -1; }

// The series argument 0 is never used, since the tables passed here hold no kSeriesOnShow row;
// kSeries goes through ShowSeries instead.
void ShowAll(Controls& c, std::span<const FieldBinding> bindings, const ControllerSettings& s) {
  for (const FieldBinding& b : bindings) ShowBinding(c, b, 0, s);
}

bool ValidSeries(int n) { return n >= 0 && n < kSeriesCount; }

}  // namespace

std::span<const FieldBinding> PageBindings(int page) {
  if (page < 0 || page >= static_cast<int>(std::size(kPages))) return {};
  return kPages[page];
}

const FieldBinding* FindBinding(Control c) {
  for (std::span<const FieldBinding> page : kPages) {
    for (const FieldBinding& b : page) {
      // The pointer leads into a constant table and stays valid for the whole run. For Edit63 this
      // finds the EndCondition row, as the kEndConditions rows are not searched.
      if (b.control == c) return &b;
    }
  }
  return nullptr;
}

std::span<const FieldBinding> EndConditionBindings() { return kEndConditions; }

std::span<const FieldBinding> SensorIdBindings() {
  // Element 0 is channel 1, an order that the static_assert above guarantees.
  return std::span<const FieldBinding>(kChannels).subspan(kFirstSensorIdRow, kChannelCount);
}

int FieldBinding::decimals() const { return conversion == Conversion::Scaled ? field.decimals : 0; }

const Range* FieldBinding::limits() const {
  return conversion == Conversion::Integer || conversion == Conversion::Scaled ? &*field.range : nullptr;
}

const FieldBinding* EndConditionBinding(std::int64_t omeo) {
  // `omeo` is the position in kEndConditions: 1 gives the `optm` row, while -1 and 6 give nullptr.
  // Both sides are compared as signed, so a negative value can't pass as a large one.
  return omeo >= 0 && omeo < static_cast<std::int64_t>(std::size(kEndConditions))
             ? &kEndConditions[omeo]
             : nullptr;
}

std::string FormatScaled(std::int64_t value, int decimals, std::string_view separator) {
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64_t, whose
  // negation would overflow as a signed value.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::uint64_t unit = 1;
  // The result is 10 to the power of `decimals`, which fits 64 bits up to 19 decimals.
  for (int i = 0; i < decimals; ++i) unit *= 10;
  // The sign is written separately because the whole part can be zero: -5 with 1 decimal has whole
  // part 0 and must still give "-0,5".
  std::string out = value < 0 ? "-" : "";
  out += std::to_string(magnitude / unit);
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % unit);
    out += separator;
    // Restores the leading zeros that to_string drops: 1005 with 3 decimals splits into 1 and "5",
    // and two zeros make it "1,005".
    out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    out += fraction;
  }
  return out;
}

std::string FormatSensorId(std::uint64_t id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(16, '0');
  // Fills from the right, four bits a step: for 0x1E, E lands at position 15 and 1 at 14, and the
  // remaining steps write 0.
  for (int i = 15; i >= 0; --i, id >>= 4) out[static_cast<std::size_t>(i)] = kHex[id & 0xF];
  return out;
}

// `series` matters only for rows marked kSeriesOnShow and must then be a valid series index;
// ShowSeries and ShowEndConditionValue check it before calling.
void ShowBinding(Controls& c, const FieldBinding& b, int series, const ControllerSettings& s) {
  const int record = b.record == kSeriesOnShow ? series : b.record;
  const void* rec = RecordOf(s, b.field.group, record);
  switch (b.conversion) {
    case V::Index:
      c.SetItemIndex(b.control, ToIndex(GetInt(rec, b.field)));
      break;
    case V::IndexPlusOne:
      // A stored 0 becomes -1, which ToIndex passes on as no selection.
      c.SetItemIndex(b.control, ToIndex(GetInt(rec, b.field) - 1));
      break;
    case V::FlagIndex:
      // Every nonzero value selects item 1, where Index would look for an item at that number.
      c.SetItemIndex(b.control, GetInt(rec, b.field) != 0 ? 1 : 0);
      break;
    case V::Check:
      c.SetChecked(b.control, GetInt(rec, b.field) != 0);
      break;
    case V::Integer:
    case V::Port:
      c.SetText(b.control, std::to_string(GetInt(rec, b.field)));
      break;
    case V::Scaled:
      c.SetText(b.control, FormatScaled(GetInt(rec, b.field), b.decimals(), c.DecimalSeparator()));
      break;
    case V::SourceScaled:
      // The scale comes from `pdso` in the given settings, not from ComboBox35, so the number fits
      // the data even if the list shows another source.
      c.SetText(b.control, FormatScaled(GetInt(rec, b.field), PidDecimals(s.PID.pdso), c.DecimalSeparator()));
      break;
    case V::SensorId:
      // The conversion to unsigned keeps the bit pattern, so an id with its top bit set still
      // prints as plain digits.
      c.SetText(b.control, FormatSensorId(static_cast<std::uint64_t>(GetInt(rec, b.field))));
      break;
    case V::Name:
    case V::Text:
      c.SetText(b.control, Cp1251ToUtf8UpToZero(BytesOf(rec, b.field), b.field.size));
      break;
    case V::OutputType: {
      // The cast holds only for rows whose field lies in a DoOutput, as two fields of the record
      // form one index: `doty` 1 with `dooc` 1 selects item 3.
      const auto& out = *static_cast<const DoOutput*>(rec);
      c.SetItemIndex(b.control, ToIndex(std::int64_t{out.doty} + 2 * std::int64_t{out.dooc}));
      break;
    }
    case V::EndCondition: {
      // With series 3 and `omeo` 1 this finds the `optm` row and shows that field of record 3 in
      // Edit63. The nested call goes one level deep, because the kEndConditions rows are plain
      // numbers.
      const FieldBinding* value = EndConditionBinding(GetInt(rec, b.field));
      if (value != nullptr) {
        ShowBinding(c, *value, record, s);
      } else {
        c.SetText(b.control, "");
      }
      break;
    }
  }
}

void ShowChannels(Controls& c, const ControllerSettings& s) { ShowAll(c, kChannels, s); }
void ShowStopSetpoints(Controls& c, const ControllerSettings& s) { ShowAll(c, kStopSetpoints, s); }
void ShowHeater(Controls& c, const ControllerSettings& s) { ShowAll(c, kHeater, s); }
void ShowDisplayGroup(Controls& c, const ControllerSettings& s) { ShowAll(c, kDisplayGroup, s); }
void ShowDiscrete(Controls& c, const ControllerSettings& s) { ShowAll(c, kDiscrete, s); }
void ShowPressure(Controls& c, const ControllerSettings& s) { ShowAll(c, kPressure, s); }
void ShowPid(Controls& c, const ControllerSettings& s) { ShowAll(c, kPid, s); }
void ShowMqtt(Controls& c, const ControllerSettings& s) { ShowAll(c, kMqtt, s); }

void ShowSeries(Controls& c, int n, const ControllerSettings& s) {
  // ComboBox19 can't select beyond its eight items; an index outside them shows nothing.
  if (!ValidSeries(n)) return;
  for (const FieldBinding& b : kSeries) {
    // Has to run before the check below, which reads ComboBox25 back from the control. If `onva`
    // selects nothing there, the index is -1 and ComboBox24 stays enabled.
    ShowBinding(c, b, n, s);
    // "х" in ComboBox25 leaves no choice in ComboBox24; unlike the change handler, the
    // display keeps ComboBox24 enabled for "П".
    if (b.control == C::ComboBox25) c.SetEnabled(C::ComboBox24, c.ItemIndex(C::ComboBox25) != 0);
  }
}

void ShowEndConditionValue(Controls& c, int n, const ControllerSettings& s) {
  if (!ValidSeries(n)) return;
  // Refreshes Edit63 alone, through the same EndCondition row that ShowSeries uses, and leaves the
  // other controls of the tab as they are.
  ShowBinding(c, kSeries[kEdit63Row], n, s);
}

void ShowSettings(Controls& c, const ControllerSettings& s) {
  ShowChannels(c, s);
  ShowStopSetpoints(c, s);
  ShowHeater(c, s);
  ShowDisplayGroup(c, s);
  // No step here sets ComboBox19, so the series must be selected beforehand. Without a selection
  // this step returns early and tab 4 keeps its old contents while the other tabs are updated.
  ShowSeries(c, c.ItemIndex(C::ComboBox19), s);
  ShowDiscrete(c, s);
  ShowPressure(c, s);
  ShowPid(c, s);
  ShowMqtt(c, s);
}

}  // namespace kvor
