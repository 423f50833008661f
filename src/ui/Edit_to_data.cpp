#include "ui/Edit_to_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/Codepage.h"
#include "ui/From_data_to_edit.h"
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

// The first character of `text` (UTF-8) from byte `pos` on.
std::string CharacterAt(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  NextCodePoint(text, end);
  return std::string(text.substr(pos, end - pos));
}

bool IsHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); }

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Whether the field can hold the character as typed.
bool Holds(TextCharacters characters, char32_t cp) {
  if (characters == TextCharacters::Latin) return IsMqtTextCharacter(cp);
  return Cp1251Holds(cp);
}

// "«Ж»"; a character that may not show, or not as itself, also by its number: "«Ü» (U+00DC)",
// and one that shows nothing only by its number.
std::string CharacterWords(const Refusal& r) {
  std::size_t pos = 0;
  const char32_t cp = r.character.empty() ? 0 : NextCodePoint(r.character, pos);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD || (cp >= 0x2000 && cp <= 0x200F) ||
      (cp >= 0x2028 && cp <= 0x202F) || cp == 0xFEFF) {
    return code;
  }
  const std::string quoted = "«" + r.character + "»";
  return cp < 0x80 || Cp1251Holds(cp) ? quoted : quoted + " (" + code + ")";
}

// The items as the balloon lists them: plain numbers as they are, other texts in quotes.
std::string ItemsWords(const std::vector<std::string>& items) {
  const bool numbers = std::all_of(items.begin(), items.end(), [](const std::string& item) {
    return !item.empty() && item.find_first_not_of("0123456789") == std::string::npos;
  });
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ", ";
    out += numbers ? item : "«" + item + "»";
  }
  return out;
}

// An editable list's text must be one of its items: a typed "9" in ComboBox9 would be stored
// as no choice at all. A list the user can only pick from has nothing to refuse.
std::optional<Refusal> ItemProblem(Controls& c, Control list) {
  if (LayoutOf(list).kind != ControlKind::Combo || c.ItemIndex(list) >= 0) return std::nullopt;
  Refusal r;
  r.control = list;
  r.reason = c.Text(list).empty() ? RefusalReason::Empty : RefusalReason::NotAnItem;
  r.items = c.Items(list);
  return r;
}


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
      if (const std::optional<Refusal> r = ItemProblem(c, s.control)) return *r;
      if (s.rule == Rule::FollowsPartnerList && GetInt(rec, BindingOf(s.partner).field) == 0) {
        // No heating step above "Твыкл<" leaves none above "Твкл>" either.
        SetInt(rec, b.field, 0);
        c.SetItemIndex(s.control, 0);
      } else {
        SetInt(rec, b.field, c.ItemIndex(s.control));
      }
      return {};
    case V::IndexPlusOne:
      if (const std::optional<Refusal> r = ItemProblem(c, s.control)) return *r;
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
    case V::Name: {
      // A name that would be stored other than typed is refused; its field keeps its value.
      const std::string text = c.Text(s.control);
      if (std::optional<Refusal> r = TextProblem(s.control, text, b.field.chars, TextCharacters::CodePage, false)) {
        return std::move(*r);
      }
      StoreLocationName(text, *reinterpret_cast<LocationName*>(BytesOf(rec, b.field)));
      return {};
    }
    case V::Text: {
      const std::string text = c.Text(s.control);
      if (StoreText(text, BytesOf(rec, b.field), b.field.chars)) return {};
      // A password's characters are not repeated where others can read them.
      const bool secret = LayoutOf(s.control).kind == ControlKind::MaskedEdit;
      return TextProblem(s.control, text, b.field.chars, TextCharacters::Latin, secret).value_or(Refusal{});
    }
    case V::Port: {
      const std::string text = c.Text(s.control);
      const std::optional<std::int64_t> port = ReadPort(text);
      if (!port) {
        return Refuse(s.control, IsBlank(text) ? RefusalReason::Empty : RefusalReason::NotAWholeNumber,
                      *b.field.range, 0);
      }
      // Beyond the field a port would be stored as another one (70000 as 4464).
      if (!b.field.range->Contains(*port)) return Refuse(s.control, RefusalReason::OutOfRange, *b.field.range, 0);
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
  if (IsBlank(text)) r.reason = RefusalReason::Empty;
  r.limits = limits;
  r.decimals = static_cast<std::uint8_t>(decimals);
  return r;
}

std::string RefusalReasonText(const Refusal& r, std::string_view separator) {
  const auto value = [&](std::int64_t v) { return FormatScaled(v, r.decimals, separator); };
  switch (r.reason) {
    case RefusalReason::None: return "";
    case RefusalReason::Empty: return "Пусто";
    case RefusalReason::NotANumber: return "Не число";
    case RefusalReason::OtherSeparator:
      return "Не число: дробную часть отделяет «" + std::string(separator) + "»";
    case RefusalReason::NotAWholeNumber: return "Не целое число";
    case RefusalReason::OutOfRange: return "Вне диапазона";
    case RefusalReason::NotAnItem: return "Нет в списке";
    case RefusalReason::SensorIdLength: return "Неверный номер датчика: нужно 16 знаков";
    case RefusalReason::SensorIdCharacter:
      return "Неверный номер датчика: знак «" + r.character + "»";
    case RefusalReason::SensorIdCheckByte: return "Неверный номер датчика: контрольный байт";
    case RefusalReason::TextCharacter:
      if (r.badByte) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(*r.badByte));
        return std::string("Недопустимый байт ") + byte + " (текст не в UTF-8)";
      }
      if (r.character.empty()) return "Недопустимый " + std::to_string(r.position) + "-й символ";
      return "Недопустимый символ " + CharacterWords(r);
    case RefusalReason::TextTooLong:
      return "Длиннее " + std::to_string(r.maxChars) + " символов";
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
    case RefusalReason::TextTooLong: {
      const std::string most = "не больше " + std::to_string(r.maxChars) + " символов";
      if (r.characters == TextCharacters::CodePage) {
        return "Допустимы русские и латинские буквы, цифры, пробел и знаки — " + most;
      }
      std::string signs;
      for (char32_t cp = kFirstTextCharacter + 1; cp <= kLastTextCharacter; ++cp) {
        const bool letterOrDigit = (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
        if (!letterOrDigit) signs += static_cast<char>(cp);
      }
      return "Допустимы латинские буквы, цифры, пробел и знаки " + signs + " — " + most;
    }
    case RefusalReason::NotAnItem:
    case RefusalReason::Empty:
      if (!r.items.empty()) return "Допустимо: " + ItemsWords(r.items);
      [[fallthrough]];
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

void ErrorSignal(Controls& c, const Refusal& refused) {
  c.SetFocus(refused.control);
  // What is typed next replaces the refused text.
  if (KindIsTyped(LayoutOf(refused.control).kind)) c.SelectAll(refused.control);
  c.ErrorSound();
  if (refused.reason == RefusalReason::None) return;  // the caller says why in its own way
  const std::string separator = c.DecimalSeparator();
  c.ShowBalloon(refused.control, BalloonKind::Refusal, RefusalReasonText(refused, separator),
                RefusalAllowedText(refused, separator));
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
  return !TextProblem(Control::None, text, n, TextCharacters::Latin, false).has_value();
}

std::optional<Refusal> TextProblem(Control c, std::string_view text, std::size_t n,
                                   TextCharacters characters, bool secret) {
  Refusal r;
  r.control = c;
  r.maxChars = static_cast<std::uint8_t>(n);
  r.characters = characters;
  // The test goes by the characters typed, not by their bytes: a character that code page 1251
  // can't hold would come out as "?" and pass unseen.
  std::size_t pos = 0;
  std::size_t count = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = NextCodePoint(text, pos);
    if (cp == 0) break;  // the stored text ends here
    ++count;
    const bool malformed = MalformedUtf8At(text, start);
    if (malformed || !Holds(characters, cp)) {
      r.reason = RefusalReason::TextCharacter;
      r.position = count;
      if (!secret && malformed) r.badByte = static_cast<std::uint8_t>(text[start]);
      if (!secret && !malformed) r.character = CharacterAt(text, start);
      return r;
    }
  }
  if (count > n) {
    r.reason = RefusalReason::TextTooLong;
    return r;
  }
  return std::nullopt;
}

Refusal Edit_to_data_TCH(Controls& c, ControllerSettings& s) {
  // A refused name or count doesn't keep the rest of the tab from being taken: the answer is
  // the first of them, else the refused id of the lowest sensor.
  Refusal first;
  for (const Step& step : kChannelSteps) {
    Refusal r = TakeStep(c, step, 0, s);
    if (r.Refused() && !first.Refused()) first = std::move(r);
  }
  // Every id is tried, whatever coun says, from sensor 8 down to 1.
  Refusal refused;
  const std::span<const FieldBinding> ids = SensorIdBindings();
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    Refusal r = TakeStep(c, Plain(id->control), 0, s);
    if (r.Refused()) refused = std::move(r);
  }
  return first.Refused() ? first : refused;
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
