#include "ui/Edit_to_data.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/Codepage.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui/NumberText.h"

namespace kvor {
namespace {

using C = Control;
using V = Conversion;

// What a step does beyond its control's own conversion. The partner is the other control of
// the rule, whose field (in the same record) the rule reads or adjusts.
enum class Rule : std::uint8_t {
  None,
  NotAbovePartner,      // omis: refused when the exact value exceeds the stored obes
  AboveStoredPartner,   // a stop value: refused unless it will be stored above the start
                        // value that the record holds (the start is taken after it)
  BelowPartner,         // a start value: refused unless below the stop value just stored
  KeptBelowPartner,     // otof, dotf: after storing, at most the partner's value - 1
  MinimumPowerBelowMaximum,  // pdmn: stored, then KeepMinimumPowerBelowMaximum (Limits.h)
  FollowsPartnerList,   // onvo: 0 and ComboBox24 on its first item when onva is 0
};

struct Step {
  Control control;
  Rule rule = Rule::None;
  Control partner = Control::None;
  // PID setpoint and sensitivity: the range by source (the scale is PidScale).
  const Range& (*sourceRange)(std::int32_t) = nullptr;
};

constexpr Step Plain(C c) { return Step{c}; }
constexpr Step WithRule(C c, Rule r, C partner) { return Step{c, r, partner}; }
constexpr Step BySource(C c, const Range& (*range)(std::int32_t)) { return Step{c, Rule::None, C::None, range}; }

// Tab 0 without the sensor ids, which are handled apart (they don't stop each other).
constexpr Step kChannelSteps[] = {
    Plain(C::Edit10),    Plain(C::Edit11),    Plain(C::Edit12),    Plain(C::Edit13),
    Plain(C::ComboBox9), Plain(C::ComboBox1), Plain(C::ComboBox2), Plain(C::ComboBox3),
    Plain(C::ComboBox4), Plain(C::ComboBox5), Plain(C::ComboBox6), Plain(C::ComboBox7),
    Plain(C::ComboBox8),
};

constexpr Step kStopSteps[] = {
    Plain(C::Edit14), Plain(C::Edit15), Plain(C::Edit16), Plain(C::Edit1),
    Plain(C::Edit17), Plain(C::Edit18), Plain(C::ComboBox10), Plain(C::ComboBox11),
    Plain(C::Edit69), Plain(C::Edit70), Plain(C::Edit71), Plain(C::Edit72),
};

constexpr Step kHeaterSteps[] = {
    Plain(C::Edit55),     Plain(C::Edit56),     Plain(C::Edit57),     Plain(C::Edit58),
    Plain(C::Edit59),     Plain(C::Edit60),     Plain(C::Edit61),     Plain(C::Edit62),
    Plain(C::Edit19),     Plain(C::Edit20),     Plain(C::Edit21),     Plain(C::Edit22),
    Plain(C::ComboBox12), Plain(C::ComboBox13), Plain(C::ComboBox15), Plain(C::ComboBox14),
    Plain(C::ComboBox16),
};

constexpr Step kDisplaySteps[] = {Plain(C::ComboBox17), Plain(C::ComboBox18)};

constexpr Step kSeriesSteps[] = {
    Plain(C::ComboBox20),
    Plain(C::ComboBox22),
    Plain(C::ComboBox21),
    Plain(C::ComboBox23),
    Plain(C::ComboBox25),
    WithRule(C::ComboBox24, Rule::FollowsPartnerList, C::ComboBox25),
    Plain(C::Edit31),
    Plain(C::Edit23),
    Plain(C::Edit24),
    WithRule(C::Edit25, Rule::NotAbovePartner, C::Edit24),
    Plain(C::Edit26),
    Plain(C::Edit32),
    WithRule(C::Edit27, Rule::AboveStoredPartner, C::Edit28),
    WithRule(C::Edit28, Rule::BelowPartner, C::Edit27),
    WithRule(C::Edit29, Rule::AboveStoredPartner, C::Edit30),
    WithRule(C::Edit30, Rule::BelowPartner, C::Edit29),
    Plain(C::Edit63),
    Plain(C::Edit33),
    WithRule(C::Edit34, Rule::KeptBelowPartner, C::Edit33),
};

constexpr Step kDiscreteSteps[] = {
    Plain(C::ComboBox26),
    Plain(C::ComboBox27),
    Plain(C::ComboBox37),
    Plain(C::Edit35),
    WithRule(C::Edit36, Rule::KeptBelowPartner, C::Edit35),
    Plain(C::ComboBox28),
    Plain(C::ComboBox29),
    Plain(C::ComboBox38),
    Plain(C::Edit37),
    WithRule(C::Edit38, Rule::KeptBelowPartner, C::Edit37),
    Plain(C::ComboBox30),
    Plain(C::ComboBox31),
    Plain(C::ComboBox32),
    Plain(C::CheckBox3),
    Plain(C::Edit39),
    Plain(C::Edit40),
};

constexpr Step kPressureSteps[] = {
    Plain(C::ComboBox34), Plain(C::ComboBox33), Plain(C::Edit41), Plain(C::Edit42),
    Plain(C::Edit43),     Plain(C::Edit44),     Plain(C::CheckBox5), Plain(C::Edit45),
    Plain(C::Edit46),
};

constexpr Step kPidSteps[] = {
    Plain(C::ComboBox35),
    Plain(C::ComboBox36),
    BySource(C::Edit47, PidSetpointRange),
    Plain(C::Edit48),
    Plain(C::Edit49),
    Plain(C::Edit50),
    Plain(C::Edit51),
    BySource(C::Edit54, PidSensitivityRange),
    Plain(C::Edit52),
    WithRule(C::Edit53, Rule::MinimumPowerBelowMaximum, C::Edit52),
};

constexpr Step kMqttSteps[] = {
    Plain(C::Edit73), Plain(C::Edit74), Plain(C::Edit77), Plain(C::Edit78), Plain(C::Edit75), Plain(C::Edit76),
};

const FieldBinding& BindingOf(Control c) {
  const FieldBinding* b = FindBinding(c);
  if (b == nullptr) throw std::logic_error(std::string("no field is bound to ") + ControlName(c));
  return *b;
}

void* RecordFor(ControllerSettings& s, const FieldBinding& b, int series) {
  return RecordOf(s, b.field.group, b.record == kSeriesOnShow ? series : b.record);
}

// The value clamped into the range, still exact (a bound when outside).
ScaledNumber ClampExact(const ScaledNumber& v, const Range& r) {
  const auto bound = [](std::int64_t n) {
    return ScaledNumber{n < 0, n < 0 ? -n : n, false};
  };
  if (v.Compare(r.min) < 0) return bound(r.min);
  if (v.Compare(r.max) > 0) return bound(r.max);
  return v;
}

Refusal Refuse(Control c, RefusalReason why, const Range& limits, int decimals,
               std::int64_t partner = 0) {
  Refusal r;
  r.control = c;
  r.reason = why;
  r.limits = limits;
  r.decimals = static_cast<std::uint8_t>(decimals);
  r.partner = partner;
  return r;
}

// One number step: read, scale, then the rule; a refusal names the control.
Refusal TakeNumber(Controls& c, const Step& s, const FieldRef& field, void* rec, int scaleDigits,
                   const Range& range) {
  const std::string text = c.Text(s.control);
  const std::optional<DecimalNumber> number = ReadNumber(text, c.DecimalSeparator());
  if (!number) return NumberRefusal(s.control, text, c.DecimalSeparator(), range, scaleDigits);
  const ScaledNumber scaled = Scale(*number, scaleDigits);
  const FieldRef* partner =
      s.partner != C::None ? &BindingOf(s.partner).field : nullptr;

  switch (s.rule) {
    case Rule::NotAbovePartner: {
      // Compared before clamping: the minimum speed may not exceed the initial speed.
      const std::int64_t initial = GetInt(rec, *partner);
      if (scaled.Compare(initial) > 0) {
        return Refuse(s.control, RefusalReason::AboveInitialSpeed,
                      {range.min, static_cast<std::int32_t>(std::min<std::int64_t>(initial, range.max))},
                      scaleDigits, initial);
      }
      SetInt(rec, field, ClampTruncate(scaled, range));
      return {};
    }
    case Rule::AboveStoredPartner: {
      // The value as it will be stored, so that the stored stop always exceeds the stored start.
      const std::int64_t value = ClampTruncate(scaled, range);
      const std::int64_t start = GetInt(rec, *partner);
      if (value <= start) {
        return Refuse(s.control, RefusalReason::NotAboveStart,
                      {static_cast<std::int32_t>(std::max<std::int64_t>(start + 1, range.min)), range.max},
                      scaleDigits, start);
      }
      SetInt(rec, field, value);
      return {};
    }
    case Rule::BelowPartner: {
      const std::int64_t stop = GetInt(rec, *partner);
      if (ClampExact(scaled, range).Compare(stop) >= 0) {
        return Refuse(s.control, RefusalReason::NotBelowStop,
                      {range.min, static_cast<std::int32_t>(std::min<std::int64_t>(stop - 1, range.max))},
                      scaleDigits, stop);
      }
      SetInt(rec, field, ClampTruncate(scaled, range));
      return {};
    }
    case Rule::KeptBelowPartner: {
      std::int64_t value = ClampTruncate(scaled, range);
      if (value >= GetInt(rec, *partner)) value = GetInt(rec, *partner) - 1;
      // With the partner at the bottom of the common range there is no room below it: the
      // value stays in its range (equal to the partner), as the file reader would make it.
      SetInt(rec, field, range.Clamp(value));
      return {};
    }
    case Rule::MinimumPowerBelowMaximum:
      SetInt(rec, field, ClampTruncate(scaled, range));
      KeepMinimumPowerBelowMaximum(*static_cast<PidGroup*>(rec));
      return {};
    case Rule::None:
    case Rule::FollowsPartnerList:
      SetInt(rec, field, ClampTruncate(scaled, range));
      return {};
  }
  return {};
}

Refusal TakeStep(Controls& c, const Step& s, int series, ControllerSettings& settings) {
  const FieldBinding& b = BindingOf(s.control);
  void* rec = RecordFor(settings, b, series);
  switch (b.conversion) {
    case V::Index:
    case V::FlagIndex:
      if (s.rule == Rule::FollowsPartnerList && GetInt(rec, BindingOf(s.partner).field) == 0) {
        // No heating step above "Твыкл<" leaves none above "Твкл>" either.
        SetInt(rec, b.field, 0);
        c.SetItemIndex(s.control, 0);
      } else {
        SetInt(rec, b.field, c.ItemIndex(s.control));
      }
      return {};
    case V::IndexPlusOne:
      SetInt(rec, b.field, std::int64_t{c.ItemIndex(s.control)} + 1);
      return {};
    case V::Check:
      SetInt(rec, b.field, c.Checked(s.control) ? 1 : 0);
      return {};
    case V::OutputType: {
      // "НР", "НЗ", "оНР", "оНЗ": bit 0 tells НЗ from НР, bit 1 marks the "о" types.
      const int index = c.ItemIndex(s.control);
      auto& out = *static_cast<DoOutput*>(rec);
      out.doty = static_cast<std::uint16_t>(index & 1);
      out.dooc = static_cast<std::uint16_t>((index >> 1) & 1);
      return {};
    }
    case V::Integer:
    case V::Scaled:
      return TakeNumber(c, s, b.field, rec, b.field.decimals, *b.field.range);
    case V::SourceScaled: {
      const std::int32_t source = settings.PID.pdso;
      return TakeNumber(c, s, b.field, rec, ScaleDigits(PidScale(source)), s.sourceRange(source));
    }
    case V::EndCondition: {
      // The text must be a number whatever the condition; only the condition's field is written.
      const FieldBinding* value = EndConditionBinding(GetInt(rec, b.field));
      const std::string text = c.Text(s.control);
      if (!ReadNumber(text, c.DecimalSeparator())) {
        return value != nullptr
                   ? NumberRefusal(s.control, text, c.DecimalSeparator(), value->field.range, value->field.decimals)
                   : NumberRefusal(s.control, text, c.DecimalSeparator(), std::nullopt, 0);
      }
      if (value == nullptr) return {};
      return TakeNumber(c, s, value->field, rec, value->field.decimals, *value->field.range);
    }
    case V::SensorId: {
      const std::string text = c.Text(s.control);
      std::uint64_t id = 0;
      if (!Hex_to_rom(text, id)) {  // the field keeps its value
        Refusal r;
        r.control = s.control;
        r.reason = SensorIdProblem(text, &r.character);
        return r;
      }
      SetInt(rec, b.field, static_cast<std::int64_t>(id));
      return {};
    }
    case V::Name:
      StoreLocationName(c.Text(s.control), *reinterpret_cast<LocationName*>(BytesOf(rec, b.field)));
      return {};
    case V::Text: {
      const std::string text = c.Text(s.control);
      if (StoreText(text, BytesOf(rec, b.field), b.field.chars)) return {};
      Refusal r;
      r.control = s.control;
      r.reason = RefusalReason::TextCharacter;
      r.maxChars = b.field.chars;
      // A password's characters are not repeated where others can read them.
      if (LayoutOf(s.control).kind != ControlKind::MaskedEdit) {
        r.character = RefusedTextCharacter(text, b.field.chars).value_or(std::string());
      }
      return r;
    }
    case V::Port: {
      const std::optional<std::uint16_t> port = ReadPort(c.Text(s.control));
      if (!port) return Refuse(s.control, RefusalReason::NotAWholeNumber, *b.field.range, 0);
      SetInt(rec, b.field, *port);
      return {};
    }
  }
  return {};
}

Refusal RunSteps(Controls& c, std::span<const Step> steps, ControllerSettings& settings, int series = 0) {
  for (const Step& s : steps) {
    Refusal r = TakeStep(c, s, series, settings);
    if (r.Refused()) return r;
  }
  return {};
}

// The first character of `text` (UTF-8) from byte `pos` on.
std::string CharacterAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  NextCodePoint(text, end);
  return std::string(text.substr(pos, end - pos));
}

bool IsHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

}  // namespace

Refusal NumberRefusal(Control c, std::string_view text, std::string_view separator,
                      std::optional<Range> limits, int decimals) {
  // "95.0" where a comma separates: the number is right, the separator is not.
  const std::string_view other = separator == "." ? std::string_view(",") : std::string_view(".");
  std::string swapped(text);
  const std::size_t at = swapped.find(other);
  if (at != std::string::npos) swapped.replace(at, other.size(), separator);
  const bool otherSeparator = at != std::string::npos && ReadNumber(swapped, separator).has_value();
  Refusal r;
  r.control = c;
  r.reason = otherSeparator ? RefusalReason::OtherSeparator : RefusalReason::NotANumber;
  r.limits = limits;
  r.decimals = static_cast<std::uint8_t>(decimals);
  return r;
}

std::string RefusalReasonText(const Refusal& r, std::string_view separator) {
  const auto value = [&](std::int64_t v) { return FormatScaled(v, r.decimals, separator); };
  switch (r.reason) {
    case RefusalReason::None: return "";
    case RefusalReason::NotANumber: return "Не число";
    case RefusalReason::OtherSeparator:
      return "Не число: дробную часть отделяет «" + std::string(separator) + "»";
    case RefusalReason::NotAWholeNumber: return "Не целое число";
    case RefusalReason::SensorIdLength: return "Неверный номер датчика: нужно 16 знаков";
    case RefusalReason::SensorIdCharacter:
      return "Неверный номер датчика: знак «" + r.character + "»";
    case RefusalReason::SensorIdCheckByte: return "Неверный номер датчика: контрольный байт";
    case RefusalReason::TextCharacter:
      return r.character.empty() ? "Недопустимый символ" : "Недопустимый символ «" + r.character + "»";
    case RefusalReason::AboveInitialSpeed:
      return "Больше начальной скорости (" + value(r.partner) + ")";
    case RefusalReason::NotAboveStart: return "Стоп должен быть больше пуска (" + value(r.partner) + ")";
    case RefusalReason::NotBelowStop: return "Пуск должен быть меньше стопа (" + value(r.partner) + ")";
  }
  return "";
}

std::string RefusalAllowedText(const Refusal& r, std::string_view separator) {
  switch (r.reason) {
    case RefusalReason::None:
      return "";
    case RefusalReason::SensorIdLength:
    case RefusalReason::SensorIdCharacter:
    case RefusalReason::SensorIdCheckByte:
      return "16 знаков 0..9, A..F; последние два — контрольный байт";
    case RefusalReason::TextCharacter:
      return "Не больше " + std::to_string(r.maxChars) + " символов " + std::to_string(kFirstTextCharacter) + ".." +
             std::to_string(kLastTextCharacter);
    default:
      if (!r.limits || r.limits->min > r.limits->max) return "";
      return "Допустимо от " + FormatScaled(r.limits->min, r.decimals, separator) + " до " +
             FormatScaled(r.limits->max, r.decimals, separator);
  }
}

std::string RefusalLine(std::string_view reason, std::string_view allowed) {
  std::string line(reason);
  if (!allowed.empty()) line += ". " + std::string(allowed);
  return line;
}

RefusalReason SensorIdProblem(std::string_view text, std::string* character) {
  std::size_t pos = 0;
  std::size_t chars = 0;
  std::optional<std::size_t> badAt;
  while (pos < text.size()) {
    const std::size_t start = pos;
    NextCodePoint(text, pos);
    if (!badAt && !(pos == start + 1 && IsHexDigit(text[start]))) badAt = start;
    ++chars;
  }
  if (chars != 16) return RefusalReason::SensorIdLength;
  if (badAt) {
    if (character != nullptr) *character = CharacterAt(text, *badAt);
    return RefusalReason::SensorIdCharacter;
  }
  std::uint64_t ignored = 0;
  return Hex_to_rom(text, ignored) ? RefusalReason::None : RefusalReason::SensorIdCheckByte;
}

bool Hex_to_rom(std::string_view text, std::uint64_t& field) {
  if (text.size() != 16) return false;
  std::uint64_t id = 0;
  for (char ch : text) {
    if (!IsHexDigit(ch)) return false;
    id = id << 4 | static_cast<std::uint64_t>(ch <= '9' ? ch - '0' : ch - 'A' + 10);
  }
  if (!Rom_crc_ok(id)) return false;
  field = id;
  return true;
}

void StoreLocationName(std::string_view text, LocationName& field) {
  std::memset(field.data(), ' ', kNameBytes);
  const std::vector<std::uint8_t> bytes = Utf8ToCp1251(text);
  for (std::size_t i = 0; i < kNameBytes && i < bytes.size(); ++i) {
    field[i] = bytes[i] < 32 ? ' ' : bytes[i];
  }
}

bool StoreText(std::string_view text, std::uint8_t* field, std::size_t n) {
  std::memset(field, 0, n);
  const std::vector<std::uint8_t> bytes = Utf8ToCp1251(text);
  const std::size_t count = bytes.size() < n ? bytes.size() : n;
  if (count > 0) std::memcpy(field, bytes.data(), count);
  return !RefusedTextCharacter(text, count).has_value();
}

std::optional<std::string> RefusedTextCharacter(std::string_view text, std::size_t n) {
  // The test goes by the characters typed, not by their bytes: a character that code page 1251
  // can't hold would come out as "?" and pass unseen.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) {
    const std::size_t start = pos;
    const char32_t cp = NextCodePoint(text, pos);
    if (cp == 0) break;  // the stored text ends here
    if (!IsMqtTextCharacter(cp)) return CharacterAt(text, start);
  }
  return std::nullopt;
}

Refusal Edit_to_data_TCH(Controls& c, ControllerSettings& s) {
  RunSteps(c, kChannelSteps, s);  // names and lists: nothing to refuse
  // Every id is tried, whatever coun says, from sensor 8 down to 1; the answer is the refused
  // one of the lowest sensor.
  Refusal refused;
  const std::span<const FieldBinding> ids = SensorIdBindings();
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    Refusal r = TakeStep(c, Plain(id->control), 0, s);
    if (r.Refused()) refused = std::move(r);
  }
  return refused;
}

Refusal Edit_to_data_FST(Controls& c, ControllerSettings& s) { return RunSteps(c, kStopSteps, s); }
Refusal Edit_to_data_HEA(Controls& c, ControllerSettings& s) { return RunSteps(c, kHeaterSteps, s); }
Refusal Edit_to_data_DIS(Controls& c, ControllerSettings& s) { return RunSteps(c, kDisplaySteps, s); }

Refusal Edit_to_data_OT(Controls& c, int series, ControllerSettings& s) {
  if (series < 0 || series >= kSeriesCount) return {};
  return RunSteps(c, kSeriesSteps, s, series);
}

Refusal Edit_to_data_DIO(Controls& c, ControllerSettings& s) { return RunSteps(c, kDiscreteSteps, s); }
Refusal Edit_to_data_PRS(Controls& c, ControllerSettings& s) { return RunSteps(c, kPressureSteps, s); }
Refusal Edit_to_data_PID(Controls& c, ControllerSettings& s) { return RunSteps(c, kPidSteps, s); }
Refusal Edit_to_data_MQT(Controls& c, ControllerSettings& s) { return RunSteps(c, kMqttSteps, s); }

Refusal ValidatePage(Controls& c, int page, ControllerSettings& s) {
  switch (page) {
    case 0: return Edit_to_data_TCH(c, s);
    case 1: return Edit_to_data_FST(c, s);
    case 2: return Edit_to_data_HEA(c, s);
    case 3: return Edit_to_data_DIS(c, s);
    case 4: return Edit_to_data_OT(c, c.ItemIndex(C::ComboBox19), s);
    case 5: return Edit_to_data_DIO(c, s);
    case 6: return Edit_to_data_PRS(c, s);
    case 7: return Edit_to_data_PID(c, s);
    case 8: return Edit_to_data_MQT(c, s);
    default: return {};
  }
}

PageRefusal ValidateAll(Controls& c, ControllerSettings& s) {
  for (int page = 0; page < kPageCount; ++page) {
    Refusal refused = ValidatePage(c, page, s);
    if (refused.Refused()) return {page, std::move(refused)};
  }
  return {};
}

std::vector<Control> ValidationSteps(int page) {
  static constexpr std::span<const Step> kPageSteps[] = {
      kChannelSteps, kStopSteps, kHeaterSteps, kDisplaySteps, kSeriesSteps,
      kDiscreteSteps, kPressureSteps, kPidSteps, kMqttSteps,
  };
  static_assert(std::size(kPageSteps) == kPageCount);
  std::vector<Control> controls;
  if (page < 0 || page >= kPageCount) return controls;
  for (const Step& s : kPageSteps[page]) controls.push_back(s.control);
  if (page == 0) {  // the sensor ids, taken apart from the rest of the tab
    for (const FieldBinding& b : SensorIdBindings()) controls.push_back(b.control);
  }
  return controls;
}

bool Edit_to_data_all(Controls& c, ControllerSettings& s) {
  const PageRefusal refused = ValidateAll(c, s);
  if (!refused.refusal.Refused()) return true;
  c.SetActivePage(refused.page);
  ErrorSignal(c, refused.refusal);
  return false;
}

}  // namespace kvor
