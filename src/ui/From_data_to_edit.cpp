#include "ui/From_data_to_edit.h"

#include <array>

#include "settings/Codepage.h"

namespace kvor {
namespace {

using C = Control;
using V = Conversion;

constexpr FieldBinding Bind(C c, const FieldRef& f, V conv, int record = 0) {
  return FieldBinding{c, f, static_cast<std::int8_t>(record), conv};
}
// A number: scaled by the decimals of its row, an integer without.
constexpr FieldBinding Num(C c, const FieldRef& f, int record = 0) {
  return Bind(c, f, f.decimals ? V::Scaled : V::Integer, record);
}
constexpr FieldBinding Series(C c, const FieldRef& f, V conv) { return Bind(c, f, conv, kSeriesOnShow); }
constexpr FieldBinding SeriesNum(C c, const FieldRef& f) { return Num(c, f, kSeriesOnShow); }

constexpr FieldBinding kChannels[] = {
    Bind(C::ComboBox9, KVOR_FIELD(TchGroup, coun), V::IndexPlusOne),
    Bind(C::ComboBox1, KVOR_FIELD(TchGroup, chde), V::Index),
    Bind(C::ComboBox2, KVOR_FIELD(TchGroup, chve), V::Index),
    Bind(C::ComboBox3, KVOR_FIELD(TchGroup, chni), V::Index),
    Bind(C::ComboBox4, KVOR_FIELD(TchGroup, chku), V::Index),
    Bind(C::ComboBox5, KVOR_FIELD(TchGroup, cha1), V::Index),
    Bind(C::ComboBox6, KVOR_FIELD(TchGroup, cha2), V::Index),
    Bind(C::ComboBox7, KVOR_FIELD(TchGroup, cha3), V::Index),
    Bind(C::ComboBox8, KVOR_FIELD(TchGroup, cha4), V::Index),
    Bind(C::Edit2, KVOR_FIELD(TchGroup, rom1), V::SensorId),
    Bind(C::Edit3, KVOR_FIELD(TchGroup, rom2), V::SensorId),
    Bind(C::Edit4, KVOR_FIELD(TchGroup, rom3), V::SensorId),
    Bind(C::Edit5, KVOR_FIELD(TchGroup, rom4), V::SensorId),
    Bind(C::Edit6, KVOR_FIELD(TchGroup, rom5), V::SensorId),
    Bind(C::Edit7, KVOR_FIELD(TchGroup, rom6), V::SensorId),
    Bind(C::Edit8, KVOR_FIELD(TchGroup, rom7), V::SensorId),
    Bind(C::Edit9, KVOR_FIELD(TchGroup, rom8), V::SensorId),
    Bind(C::Edit10, KVOR_FIELD(TchGroup, nma1), V::Name),
    Bind(C::Edit11, KVOR_FIELD(TchGroup, nma2), V::Name),
    Bind(C::Edit12, KVOR_FIELD(TchGroup, nma3), V::Name),
    Bind(C::Edit13, KVOR_FIELD(TchGroup, nma4), V::Name),
};

constexpr FieldBinding kStopSetpoints[] = {
    Num(C::Edit14, KVOR_FIELD(FstGroup, fstk)),
    Num(C::Edit15, KVOR_FIELD(FstGroup, fstc)),
    Num(C::Edit16, KVOR_FIELD(FstGroup, fstd)),
    Bind(C::ComboBox10, KVOR_FIELD(FstGroup, fsdi), V::Index),
    Num(C::Edit1, KVOR_FIELD(FstGroup, fsti)),
    Bind(C::ComboBox11, KVOR_FIELD(FstGroup, fsno), V::IndexPlusOne),
    Num(C::Edit17, KVOR_FIELD(FstGroup, fsui)),
    Num(C::Edit18, KVOR_FIELD(FstGroup, fsp1)),
    Num(C::Edit69, KVOR_FIELD(FstGroup, fsa1)),
    Num(C::Edit70, KVOR_FIELD(FstGroup, fsa2)),
    Num(C::Edit71, KVOR_FIELD(FstGroup, fsa3)),
    Num(C::Edit72, KVOR_FIELD(FstGroup, fsa4)),
};

constexpr FieldBinding kHeater[] = {
    Num(C::Edit55, KVOR_FIELD(HeaGroup, heu1)),
    Num(C::Edit56, KVOR_FIELD(HeaGroup, heu2)),
    Num(C::Edit57, KVOR_FIELD(HeaGroup, heu3)),
    Num(C::Edit58, KVOR_FIELD(HeaGroup, heu4)),
    Num(C::Edit59, KVOR_FIELD(HeaGroup, heu5)),
    Num(C::Edit60, KVOR_FIELD(HeaGroup, heu6)),
    Num(C::Edit61, KVOR_FIELD(HeaGroup, heu7)),
    Num(C::Edit62, KVOR_FIELD(HeaGroup, heu8)),
    Bind(C::ComboBox12, KVOR_FIELD(HeaGroup, hedi), V::Index),
    Bind(C::ComboBox13, KVOR_FIELD(HeaGroup, hedu), V::IndexPlusOne),
    Bind(C::ComboBox14, KVOR_FIELD(HeaGroup, hevn), V::Index),
    Bind(C::ComboBox15, KVOR_FIELD(HeaGroup, hetu), V::IndexPlusOne),
    Num(C::Edit19, KVOR_FIELD(HeaGroup, hete)),
    Num(C::Edit20, KVOR_FIELD(HeaGroup, hepw)),
    Bind(C::ComboBox16, KVOR_FIELD(HeaGroup, heno), V::FlagIndex),
    Num(C::Edit21, KVOR_FIELD(HeaGroup, hemf)),
    Num(C::Edit22, KVOR_FIELD(HeaGroup, heof)),
};

constexpr FieldBinding kDisplayGroup[] = {
    Bind(C::ComboBox17, KVOR_FIELD(DisGroup, dico), V::Index),
    Bind(C::ComboBox18, KVOR_FIELD(DisGroup, dicu), V::Index),
};

constexpr FieldBinding kSeries[] = {
    Series(C::ComboBox20, KVOR_FIELD(OtSeries, otkf), V::Index),
    SeriesNum(C::Edit31, KVOR_FIELD(OtSeries, otst)),
    Series(C::ComboBox22, KVOR_FIELD(OtSeries, otsm), V::Index),
    SeriesNum(C::Edit23, KVOR_FIELD(OtSeries, oper)),
    SeriesNum(C::Edit24, KVOR_FIELD(OtSeries, obes)),
    SeriesNum(C::Edit25, KVOR_FIELD(OtSeries, omis)),
    SeriesNum(C::Edit26, KVOR_FIELD(OtSeries, odos)),
    SeriesNum(C::Edit32, KVOR_FIELD(OtSeries, osrv)),
    Series(C::ComboBox21, KVOR_FIELD(OtSeries, ocvn), V::Index),
    SeriesNum(C::Edit27, KVOR_FIELD(OtSeries, ospc)),
    SeriesNum(C::Edit28, KVOR_FIELD(OtSeries, ostc)),
    SeriesNum(C::Edit29, KVOR_FIELD(OtSeries, ospd)),
    SeriesNum(C::Edit30, KVOR_FIELD(OtSeries, ostd)),
    Series(C::ComboBox23, KVOR_FIELD(OtSeries, omeo), V::Index),
    Series(C::Edit63, KVOR_FIELD(OtSeries, omeo), V::EndCondition),
    Series(C::ComboBox24, KVOR_FIELD(OtSeries, onvo), V::Index),
    Series(C::ComboBox25, KVOR_FIELD(OtSeries, onva), V::Index),
    SeriesNum(C::Edit33, KVOR_FIELD(OtSeries, oton)),
    SeriesNum(C::Edit34, KVOR_FIELD(OtSeries, otof)),
};

// By omeo: 0 "Кол-во отборов", 1 "Время, мин", 2 "Темп.куба", 3 "Темп. царги", 4 "Дискр.вход",
// 5 "Относ. объему %".
constexpr FieldBinding kEndConditions[] = {
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opct)),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, optm)),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, optk)),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opcg)),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opdi)),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opsd)),
};

constexpr FieldBinding kDiscrete[] = {
    Bind(C::ComboBox26, KVOR_FIELD(DoOutput, doch), V::Index, 0),
    Bind(C::ComboBox28, KVOR_FIELD(DoOutput, doch), V::Index, 1),
    Bind(C::ComboBox27, KVOR_FIELD(DoOutput, doty), V::OutputType, 0),
    Bind(C::ComboBox29, KVOR_FIELD(DoOutput, doty), V::OutputType, 1),
    Num(C::Edit35, KVOR_FIELD(DoOutput, dotn), 0),
    Num(C::Edit36, KVOR_FIELD(DoOutput, dotf), 0),
    Num(C::Edit37, KVOR_FIELD(DoOutput, dotn), 1),
    Num(C::Edit38, KVOR_FIELD(DoOutput, dotf), 1),
    Bind(C::ComboBox37, KVOR_FIELD(DoOutput, dost), V::Index, 0),
    Bind(C::ComboBox38, KVOR_FIELD(DoOutput, dost), V::Index, 1),
    Bind(C::CheckBox3, KVOR_FIELD(PerGroup, pron), V::Check),
    Num(C::Edit39, KVOR_FIELD(PerGroup, prfc)),
    Num(C::Edit40, KVOR_FIELD(PerGroup, prfp)),
    Bind(C::ComboBox30, KVOR_FIELD(DiInput, dity), V::Index, 0),
    Bind(C::ComboBox31, KVOR_FIELD(DiInput, dity), V::Index, 1),
    Bind(C::ComboBox32, KVOR_FIELD(DiInput, dity), V::Index, 2),
};

constexpr FieldBinding kPressure[] = {
    Bind(C::ComboBox34, KVOR_FIELD(PskGroup, pst1), V::Index),
    Num(C::Edit41, KVOR_FIELD(PskGroup, pshi)),
    Num(C::Edit42, KVOR_FIELD(PskGroup, pslo)),
    Bind(C::ComboBox33, KVOR_FIELD(PskGroup, psnk), V::Index),
    Num(C::Edit43, KVOR_FIELD(PskGroup, psot)),
    Num(C::Edit44, KVOR_FIELD(PskGroup, psfx)),
    Bind(C::CheckBox5, KVOR_FIELD(PsaGroup, psty), V::Check),
    Num(C::Edit45, KVOR_FIELD(PsaGroup, pshi)),
    Num(C::Edit46, KVOR_FIELD(PsaGroup, pslo)),
};

constexpr FieldBinding kPid[] = {
    Bind(C::ComboBox35, KVOR_FIELD(PidGroup, pdso), V::Index),
    Bind(C::Edit47, KVOR_FIELD(PidGroup, pdus), V::SourceScaled),
    Bind(C::Edit54, KVOR_FIELD(PidGroup, pdse), V::SourceScaled),
    Num(C::Edit48, KVOR_FIELD(PidGroup, pdkp)),
    Num(C::Edit49, KVOR_FIELD(PidGroup, pdki)),
    Num(C::Edit50, KVOR_FIELD(PidGroup, pdkd)),
    Num(C::Edit51, KVOR_FIELD(PidGroup, pdpd)),
    Num(C::Edit52, KVOR_FIELD(PidGroup, pdmx)),
    Num(C::Edit53, KVOR_FIELD(PidGroup, pdmn)),
    Bind(C::ComboBox36, KVOR_FIELD(PidGroup, pdmd), V::Index),
};

constexpr FieldBinding kMqtt[] = {
    Bind(C::Edit73, KVOR_FIELD(MqtGroup, mqlw), V::Text),
    Bind(C::Edit74, KVOR_FIELD(MqtGroup, mqpw), V::Text),
    Bind(C::Edit75, KVOR_FIELD(MqtGroup, mqsr), V::Text),
    Bind(C::Edit76, KVOR_FIELD(MqtGroup, mqpt), V::Port),
    Bind(C::Edit77, KVOR_FIELD(MqtGroup, mqlm), V::Text),
    Bind(C::Edit78, KVOR_FIELD(MqtGroup, mqpm), V::Text),
};

// The sensor ids of channels 1..8 in kChannels.
constexpr std::size_t kFirstSensorIdRow = 9;
constexpr bool SensorIdsInChannelOrder() {
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    const FieldBinding& b = kChannels[kFirstSensorIdRow + i];
    if (b.conversion != V::SensorId || b.field.offset != offsetof(TchGroup, rom1) + 8 * i) return false;
  }
  return true;
}
static_assert(SensorIdsInChannelOrder());

// Edit63's place in kSeries, for ShowEndConditionValue.
constexpr std::size_t kEdit63Row = 14;
static_assert(kSeries[kEdit63Row].control == C::Edit63);

constexpr std::span<const FieldBinding> kPages[] = {
    kChannels, kStopSetpoints, kHeater, kDisplayGroup, kSeries,
    kDiscrete, kPressure,      kPid,    kMqtt,
};

// An item index from a field's value; values no list can hold select nothing.
int ToIndex(std::int64_t v) { return v >= 0 && v <= 0x7FFFFFFF ? static_cast<int>(v) : -1; }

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
      if (b.control == c) return &b;
    }
  }
  return nullptr;
}

std::span<const FieldBinding> EndConditionBindings() { return kEndConditions; }

std::span<const FieldBinding> SensorIdBindings() {
  return std::span<const FieldBinding>(kChannels).subspan(kFirstSensorIdRow, kChannelCount);
}

int FieldBinding::decimals() const { return conversion == Conversion::Scaled ? field.decimals : 0; }

const Range* FieldBinding::limits() const {
  return conversion == Conversion::Integer || conversion == Conversion::Scaled ? &*field.range : nullptr;
}

const FieldBinding* EndConditionBinding(std::int64_t omeo) {
  return omeo >= 0 && omeo < static_cast<std::int64_t>(std::size(kEndConditions))
             ? &kEndConditions[omeo]
             : nullptr;
}

std::string FormatScaled(std::int64_t value, int decimals, std::string_view separator) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  std::string out = value < 0 ? "-" : "";
  out += std::to_string(magnitude / unit);
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % unit);
    out += separator;
    out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    out += fraction;
  }
  return out;
}

std::string FormatSensorId(std::uint64_t id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, id >>= 4) out[static_cast<std::size_t>(i)] = kHex[id & 0xF];
  return out;
}

void ShowBinding(Controls& c, const FieldBinding& b, int series, const ControllerSettings& s) {
  const int record = b.record == kSeriesOnShow ? series : b.record;
  const void* rec = RecordOf(s, b.field.group, record);
  switch (b.conversion) {
    case V::Index:
      c.SetItemIndex(b.control, ToIndex(GetInt(rec, b.field)));
      break;
    case V::IndexPlusOne:
      c.SetItemIndex(b.control, ToIndex(GetInt(rec, b.field) - 1));
      break;
    case V::FlagIndex:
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
      c.SetText(b.control, FormatScaled(GetInt(rec, b.field), PidDecimals(s.PID.pdso), c.DecimalSeparator()));
      break;
    case V::SensorId:
      c.SetText(b.control, FormatSensorId(static_cast<std::uint64_t>(GetInt(rec, b.field))));
      break;
    case V::Name:
    case V::Text:
      c.SetText(b.control, Cp1251ToUtf8UpToZero(BytesOf(rec, b.field), b.field.size));
      break;
    case V::OutputType: {
      const auto& out = *static_cast<const DoOutput*>(rec);
      c.SetItemIndex(b.control, ToIndex(std::int64_t{out.doty} + 2 * std::int64_t{out.dooc}));
      break;
    }
    case V::EndCondition: {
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
    ShowBinding(c, b, n, s);
    // "х" in ComboBox25 leaves no choice in ComboBox24; unlike the change handler, the
    // display keeps ComboBox24 enabled for "П".
    if (b.control == C::ComboBox25) c.SetEnabled(C::ComboBox24, c.ItemIndex(C::ComboBox25) != 0);
  }
}

void ShowEndConditionValue(Controls& c, int n, const ControllerSettings& s) {
  if (!ValidSeries(n)) return;
  ShowBinding(c, kSeries[kEdit63Row], n, s);
}

void ShowSettings(Controls& c, const ControllerSettings& s) {
  ShowChannels(c, s);
  ShowStopSetpoints(c, s);
  ShowHeater(c, s);
  ShowDisplayGroup(c, s);
  ShowSeries(c, c.ItemIndex(C::ComboBox19), s);
  ShowDiscrete(c, s);
  ShowPressure(c, s);
  ShowPid(c, s);
  ShowMqtt(c, s);
}

}  // namespace kvor
