#include "ui/Pressure_calibration.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "ui/Edit_to_data.h"
#include "ui/From_data_to_edit.h"
#include "ui/Layout.h"
#include "ui/NumberText.h"

namespace kvor {
namespace {

using C = Control;

struct Input {
  Control edit;
  float highest;
  const char* above;  // written back when above `highest`; "%s" stands for the separator
  Range limits;       // 0 to `highest` in hundredths or thousandths, for the balloon of a refusal
  int decimals;
};

// P1, P2, U1, U2: the order in which they are read.
constexpr Input kInputs[] = {
    {C::Edit64, 650.0f, "650", {0, 65000}, 2},
    {C::Edit66, 650.0f, "650", {0, 65000}, 2},
    {C::Edit67, 5.5f, "5%s500", {0, 5500}, 3},
    {C::Edit68, 5.5f, "5%s500", {0, 5500}, 3},
};

std::string WithSeparator(const char* pattern, std::string_view separator) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += separator;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// One input, limited; nothing when its text is no number.
std::optional<float> ReadInput(Controls& c, const Input& in) {
  const std::optional<DecimalNumber> number = ReadNumber(c.Text(in.edit), c.DecimalSeparator());
  if (!number) return std::nullopt;
  float value = ToFloat(*number);
  if (value > in.highest) {
    c.SetText(in.edit, WithSeparator(in.above, c.DecimalSeparator()));
    value = in.highest;
  }
  if (value < 0.0f) {
    c.SetText(in.edit, "0");
    value = 0.0f;
  }
  return value;
}

void Calculate(Controls& c, WindowDialogs& dialogs, Control highEdit, Control lowEdit) {
  const CalibrationResult r = ReadCalibrationInputs(c);
  if (r.unreadable != C::None) {
    for (const Input& in : kInputs) {
      if (in.edit != r.unreadable) continue;
      ErrorSignal(c, NumberRefusal(in.edit, c.Text(in.edit), c.DecimalSeparator(), in.limits,
                                   in.decimals));
    }
    return;
  }
  if (r.sameVoltage || r.outOfRange) {
    dialogs.ShowError(r.sameVoltage ? kSameVoltageMessage : kOutOfRangeMessage);
    return;
  }
  // A pressure beyond what its field holds would be stored as the bound at the next Save or
  // Send without a word: the bound is written, and a balloon says so.
  const std::string separator = c.DecimalSeparator();
  std::string limited;
  Control first = C::None;
  for (const auto& [edit, value] : {std::pair{highEdit, r.high}, std::pair{lowEdit, r.low}}) {
    const Range& range = *FindBinding(edit)->field.range;
    const long double hundredths = std::round(static_cast<long double>(value) * 100.0L);
    if (hundredths >= range.min && hundredths <= range.max) {
      c.SetText(edit, FormatHundredths(value, separator));
      continue;
    }
    const std::int32_t bound = hundredths < range.min ? range.min : range.max;
    c.SetText(edit, FormatScaled(bound, 2, separator));
    if (first == C::None) first = edit;
    if (!limited.empty()) limited += '\n';
    limited += "«" + std::string(TextBeside(edit)) + "»: " + FormatHundredths(value, separator) + " → " +
               FormatScaled(bound, 2, separator);
  }
  if (first != C::None) {
    const Range& range = *FindBinding(first)->field.range;
    limited += "\nДопустимо от " + FormatScaled(range.min, 2, separator) + " до " +
               FormatScaled(range.max, 2, separator);
    c.ShowBalloon(first, BalloonKind::Notice, kLimitedTitle, limited);
  }
}

}  // namespace

float PressureAtVoltage(float u1, float u2, float p1, float p2, float u) {
  const float offset = u - u2;
  const float span = u1 - u2;
  const float rise = p1 - p2;
  const long double sum =
      static_cast<long double>(offset) * rise / span + static_cast<long double>(p2);
  // Beyond the single-precision range the rounding gives infinity; say so without relying
  // on an out-of-range conversion.
  constexpr long double kMax = std::numeric_limits<float>::max();
  if (sum > kMax) return std::numeric_limits<float>::infinity();
  if (sum < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(sum);
}

CalibrationResult ReadCalibrationInputs(Controls& c) {
  CalibrationResult r;
  float values[std::size(kInputs)] = {};
  for (std::size_t i = 0; i < std::size(kInputs); ++i) {
    const std::optional<float> v = ReadInput(c, kInputs[i]);
    if (!v) {
      r.unreadable = kInputs[i].edit;
      return r;
    }
    values[i] = *v;
  }
  const float p1 = values[0], p2 = values[1], u1 = values[2], u2 = values[3];
  // The line through two points at one voltage has no pressure for any other voltage: refuse
  // before dividing by zero.
  if (u1 == u2) {
    r.sameVoltage = true;
    return r;
  }
  const float high = PressureAtVoltage(u1, u2, p1, p2, kFullScaleVolts);
  const float low = PressureAtVoltage(u1, u2, p1, p2, kReading512Volts);
  if (!std::isfinite(high) || !std::isfinite(low)) {
    r.outOfRange = true;
    return r;
  }
  r.high = high;
  r.low = low;
  return r;
}

std::string FormatHundredths(float value, std::string_view separator) {
  // Hundredths, rounded half away from zero as people round; value × 100 is exact in long
  // double for every float.
  const long double hundredths = std::round(static_cast<long double>(value) * 100.0L);
  if (std::fabs(hundredths) < 1e17L) {
    return FormatScaled(static_cast<std::int64_t>(hundredths), 2, separator);
  }
  // Floats this large are whole numbers. to_chars, not printf: the C library's locale must
  // not choose the separator.
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::fixed, 2).ptr;
  std::string text(buffer, end);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, separator);
  return text;
}

void Button7Click(Controls& c, WindowDialogs& dialogs) { Calculate(c, dialogs, C::Edit41, C::Edit42); }
void Button8Click(Controls& c, WindowDialogs& dialogs) { Calculate(c, dialogs, C::Edit45, C::Edit46); }

void ShowCalibrationDesignInputs(Controls& c) {
  const std::string separator = c.DecimalSeparator();
  c.SetText(C::Edit64, FormatScaled(1000, 2, separator));  // 10,00
  c.SetText(C::Edit66, FormatScaled(0, 2, separator));     // 0,00
  c.SetText(C::Edit67, FormatScaled(4700, 3, separator));  // 4,700
  c.SetText(C::Edit68, FormatScaled(200, 3, separator));   // 0,200
}

void Button1Click(Controls& c) { ShowCalibrationDesignInputs(c); }

}  // namespace kvor
