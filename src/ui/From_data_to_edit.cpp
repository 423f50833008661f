#include "ui/From_data_to_edit.h"

#include <array>

#include "settings/Codepage.h"

namespace kvor {
namespace {

using C = Control;
using V = Conversion;
namespace L = Limits;

constexpr FieldBinding Bind(C c, FieldRef f, V conv, int record = 0) {
  return FieldBinding{c, f, static_cast<std::int8_t>(record), conv, 0, nullptr};
}
// A number: an integer when `decimals` is 0, else scaled.
constexpr FieldBinding Num(C c, FieldRef f, const Range& limits, int decimals = 0,
                           int record = 0) {
  return FieldBinding{c,       f, static_cast<std::int8_t>(record), decimals ? V::Scaled : V::Integer,
                      static_cast<std::uint8_t>(decimals), &limits};
}
constexpr FieldBinding Series(C c, FieldRef f, V conv) { return Bind(c, f, conv, kSeriesOnShow); }
constexpr FieldBinding SeriesNum(C c, FieldRef f, const Range& limits, int decimals = 0) {
  return Num(c, f, limits, decimals, kSeriesOnShow);
}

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
    Num(C::Edit14, KVOR_FIELD(FstGroup, fstk), L::fstk, 1),
    Num(C::Edit15, KVOR_FIELD(FstGroup, fstc), L::fstc, 1),
    Num(C::Edit16, KVOR_FIELD(FstGroup, fstd), L::fstd, 1),
    Bind(C::ComboBox10, KVOR_FIELD(FstGroup, fsdi), V::Index),
    Num(C::Edit1, KVOR_FIELD(FstGroup, fsti), L::fsti),
    Bind(C::ComboBox11, KVOR_FIELD(FstGroup, fsno), V::IndexPlusOne),
    Num(C::Edit17, KVOR_FIELD(FstGroup, fsui), L::fsui),
    Num(C::Edit18, KVOR_FIELD(FstGroup, fsp1), L::fsp1, 2),
    Num(C::Edit69, KVOR_FIELD(FstGroup, fsa1), L::fsa1, 1),
    Num(C::Edit70, KVOR_FIELD(FstGroup, fsa2), L::fsa2, 1),
    Num(C::Edit71, KVOR_FIELD(FstGroup, fsa3), L::fsa3, 1),
    Num(C::Edit72, KVOR_FIELD(FstGroup, fsa4), L::fsa4, 1),
};

constexpr FieldBinding kHeater[] = {
    Num(C::Edit55, KVOR_FIELD(HeaGroup, heu1), L::heux, 1),
    Num(C::Edit56, KVOR_FIELD(HeaGroup, heu2), L::heux, 1),
    Num(C::Edit57, KVOR_FIELD(HeaGroup, heu3), L::heux, 1),
    Num(C::Edit58, KVOR_FIELD(HeaGroup, heu4), L::heux, 1),
    Num(C::Edit59, KVOR_FIELD(HeaGroup, heu5), L::heux, 1),
    Num(C::Edit60, KVOR_FIELD(HeaGroup, heu6), L::heux, 1),
    Num(C::Edit61, KVOR_FIELD(HeaGroup, heu7), L::heux, 1),
    Num(C::Edit62, KVOR_FIELD(HeaGroup, heu8), L::heux, 1),
    Bind(C::ComboBox12, KVOR_FIELD(HeaGroup, hedi), V::Index),
    Bind(C::ComboBox13, KVOR_FIELD(HeaGroup, hedu), V::IndexPlusOne),
    Bind(C::ComboBox14, KVOR_FIELD(HeaGroup, hevn), V::Index),
    Bind(C::ComboBox15, KVOR_FIELD(HeaGroup, hetu), V::IndexPlusOne),
    Num(C::Edit19, KVOR_FIELD(HeaGroup, hete), L::hete, 1),
    Num(C::Edit20, KVOR_FIELD(HeaGroup, hepw), L::hepw),
    Bind(C::ComboBox16, KVOR_FIELD(HeaGroup, heno), V::FlagIndex),
    Num(C::Edit21, KVOR_FIELD(HeaGroup, hemf), L::hemf, 3),
    Num(C::Edit22, KVOR_FIELD(HeaGroup, heof), L::heof, 1),
};

constexpr FieldBinding kDisplayGroup[] = {
    Bind(C::ComboBox17, KVOR_FIELD(DisGroup, dico), V::Index),
    Bind(C::ComboBox18, KVOR_FIELD(DisGroup, dicu), V::Index),
};

constexpr FieldBinding kSeries[] = {
    Series(C::ComboBox20, KVOR_FIELD(OtSeries, otkf), V::Index),
    SeriesNum(C::Edit31, KVOR_FIELD(OtSeries, otst), L::otst),
    Series(C::ComboBox22, KVOR_FIELD(OtSeries, otsm), V::Index),
    SeriesNum(C::Edit23, KVOR_FIELD(OtSeries, oper), L::oper),
    SeriesNum(C::Edit24, KVOR_FIELD(OtSeries, obes), L::obes, 1),
    SeriesNum(C::Edit25, KVOR_FIELD(OtSeries, omis), L::omis, 1),
    SeriesNum(C::Edit26, KVOR_FIELD(OtSeries, odos), L::odos, 1),
    SeriesNum(C::Edit32, KVOR_FIELD(OtSeries, osrv), L::osrv),
    Series(C::ComboBox21, KVOR_FIELD(OtSeries, ocvn), V::Index),
    SeriesNum(C::Edit27, KVOR_FIELD(OtSeries, ospc), L::ospc, 1),
    SeriesNum(C::Edit28, KVOR_FIELD(OtSeries, ostc), L::ostc, 1),
    SeriesNum(C::Edit29, KVOR_FIELD(OtSeries, ospd), L::ospd, 1),
    SeriesNum(C::Edit30, KVOR_FIELD(OtSeries, ostd), L::ostd, 1),
    Series(C::ComboBox23, KVOR_FIELD(OtSeries, omeo), V::Index),
    Series(C::Edit63, KVOR_FIELD(OtSeries, omeo), V::EndCondition),
    Series(C::ComboBox24, KVOR_FIELD(OtSeries, onvo), V::Index),
    Series(C::ComboBox25, KVOR_FIELD(OtSeries, onva), V::Index),
    SeriesNum(C::Edit33, KVOR_FIELD(OtSeries, oton), L::oton, 1),
    SeriesNum(C::Edit34, KVOR_FIELD(OtSeries, otof), L::otof, 1),
};

// By omeo: 0 "Кол-во отборов", 1 "Время, мин", 2 "Темп.куба", 3 "Темп. царги", 4 "Дискр.вход",
// 5 "Относ. объему %".
constexpr FieldBinding kEndConditions[] = {
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opct), L::opct),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, optm), L::optm),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, optk), L::optk, 1),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opcg), L::opcg, 1),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opdi), L::opdi),
    SeriesNum(C::Edit63, KVOR_FIELD(OtSeries, opsd), L::opsd),
};

constexpr FieldBinding kDiscrete[] = {
    Bind(C::ComboBox26, KVOR_FIELD(DoOutput, doch), V::Index, 0),
    Bind(C::ComboBox28, KVOR_FIELD(DoOutput, doch), V::Index, 1),
    Bind(C::ComboBox27, KVOR_FIELD(DoOutput, doty), V::OutputType, 0),
    Bind(C::ComboBox29, KVOR_FIELD(DoOutput, doty), V::OutputType, 1),
    Num(C::Edit35, KVOR_FIELD(DoOutput, dotn), L::dotn, 1, 0),
    Num(C::Edit36, KVOR_FIELD(DoOutput, dotf), L::dotf, 1, 0),
    Num(C::Edit37, KVOR_FIELD(DoOutput, dotn), L::dotn, 1, 1),
    Num(C::Edit38, KVOR_FIELD(DoOutput, dotf), L::dotf, 1, 1),
    Bind(C::ComboBox37, KVOR_FIELD(DoOutput, dost), V::Index, 0),
    Bind(C::ComboBox38, KVOR_FIELD(DoOutput, dost), V::Index, 1),
    Bind(C::CheckBox3, KVOR_FIELD(PerGroup, pron), V::Check),
    Num(C::Edit39, KVOR_FIELD(PerGroup, prfc), L::prfc),
    Num(C::Edit40, KVOR_FIELD(PerGroup, prfp), L::prfp),
    Bind(C::ComboBox30, KVOR_FIELD(DiInput, dity), V::Index, 0),
    Bind(C::ComboBox31, KVOR_FIELD(DiInput, dity), V::Index, 1),
    Bind(C::ComboBox32, KVOR_FIELD(DiInput, dity), V::Index, 2),
};

constexpr FieldBinding kPressure[] = {
    Bind(C::ComboBox34, KVOR_FIELD(PskGroup, pst1), V::Index),
    Num(C::Edit41, KVOR_FIELD(PskGroup, pshi), L::psk_pshi, 2),
    Num(C::Edit42, KVOR_FIELD(PskGroup, pslo), L::psk_pslo, 2),
    Bind(C::ComboBox33, KVOR_FIELD(PskGroup, psnk), V::Index),
    Num(C::Edit43, KVOR_FIELD(PskGroup, psot), L::psot, 1),
    Num(C::Edit44, KVOR_FIELD(PskGroup, psfx), L::psfx, 2),
    Bind(C::CheckBox5, KVOR_FIELD(PsaGroup, psty), V::Check),
    Num(C::Edit45, KVOR_FIELD(PsaGroup, pshi), L::psa_pshi, 2),
    Num(C::Edit46, KVOR_FIELD(PsaGroup, pslo), L::psa_pslo, 2),
};

constexpr FieldBinding kPid[] = {
    Bind(C::ComboBox35, KVOR_FIELD(PidGroup, pdso), V::Index),
    Bind(C::Edit47, KVOR_FIELD(PidGroup, pdus), V::SourceScaled),
    Bind(C::Edit54, KVOR_FIELD(PidGroup, pdse), V::SourceScaled),
    Num(C::Edit48, KVOR_FIELD(PidGroup, pdkp), L::pdkp, 2),
    Num(C::Edit49, KVOR_FIELD(PidGroup, pdki), L::pdki, 2),
    Num(C::Edit50, KVOR_FIELD(PidGroup, pdkd), L::pdkd, 2),
    Num(C::Edit51, KVOR_FIELD(PidGroup, pdpd), L::pdpd),
    Num(C::Edit52, KVOR_FIELD(PidGroup, pdmx), L::pdmx),
    Num(C::Edit53, KVOR_FIELD(PidGroup, pdmn), L::pdmn),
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

// Edit63's place in kSeries, for ShowEndConditionValue.
constexpr std::size_t kEdit63Row = 14;
static_assert(kSeries[kEdit63Row].control == C::Edit63);

constexpr std::span<const FieldBinding> kPages[] = {
    kChannels, kStopSetpoints, kHeater, kDisplayGroup, kSeries,
    kDiscrete, kPressure,      kPid,    kMqtt,
};

// An item index from a field's value; values no list can hold select nothing.
int ToIndex(std::int64_t v) { return v >= 0 && v <= 0x7FFFFFFF ? static_cast<int>(v) : -1; }

void ShowAll(Controls& c, std::span<const FieldBinding> bindings) {
  for (const FieldBinding& b : bindings) ShowBinding(c, b, 0);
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

void ShowBinding(Controls& c, const FieldBinding& b, int series) {
  const int record = b.record == kSeriesOnShow ? series : b.record;
  const void* rec = RecordOf(Settings, b.field.group, record);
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
      c.SetText(b.control, FormatScaled(GetInt(rec, b.field), b.decimals, c.DecimalSeparator()));
      break;
    case V::SourceScaled:
      c.SetText(b.control, FormatScaled(GetInt(rec, b.field),
                                        IsTemperatureSource(Settings.PID.pdso) ? 1 : 2,
                                        c.DecimalSeparator()));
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
        ShowBinding(c, *value, record);
      } else {
        c.SetText(b.control, "");
      }
      break;
    }
  }
}

void ShowChannels(Controls& c) { ShowAll(c, kChannels); }
void ShowStopSetpoints(Controls& c) { ShowAll(c, kStopSetpoints); }
void ShowHeater(Controls& c) { ShowAll(c, kHeater); }
void ShowDisplayGroup(Controls& c) { ShowAll(c, kDisplayGroup); }
void ShowDiscrete(Controls& c) { ShowAll(c, kDiscrete); }
void ShowPressure(Controls& c) { ShowAll(c, kPressure); }
void ShowPid(Controls& c) { ShowAll(c, kPid); }
void ShowMqtt(Controls& c) { ShowAll(c, kMqtt); }

void ShowSeries(Controls& c, int n) {
  // ComboBox19 can't select beyond its eight items; an index outside them shows nothing.
  if (!ValidSeries(n)) return;
  for (const FieldBinding& b : kSeries) {
    ShowBinding(c, b, n);
    // "х" in ComboBox25 leaves no choice in ComboBox24; unlike the change handler, the
    // display keeps ComboBox24 enabled for "П".
    if (b.control == C::ComboBox25) c.SetEnabled(C::ComboBox24, c.ItemIndex(C::ComboBox25) != 0);
  }
}

void ShowEndConditionValue(Controls& c, int n) {
  if (!ValidSeries(n)) return;
  ShowBinding(c, kSeries[kEdit63Row], n);
}

void ShowSettings(Controls& c) {
  ShowChannels(c);
  ShowStopSetpoints(c);
  ShowHeater(c);
  ShowDisplayGroup(c);
  ShowSeries(c, c.ItemIndex(C::ComboBox19));
  ShowDiscrete(c);
  ShowPressure(c);
  ShowPid(c);
  ShowMqtt(c);
}

}  // namespace kvor
