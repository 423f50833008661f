// Reading typed numbers.
//
// A typed number is converted exactly: its decimal value times the field's scale is compared
// with the limits and truncated toward zero without passing through binary floating point, so
// that showing a stored value and taking it again never changes it ("0,53" at scale 100 is 53,
// not 52).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/Limits.h"

namespace kvor {

// The exact decimal value of a typed number: (-1)^negative × digits × 10^exponent, where
// `digits` holds the significant decimal digits without leading zeros (empty for zero).
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;  // saturated far beyond any value that matters

  bool IsZero() const { return digits.empty(); }
};

// Number syntax: optional spaces, an optional sign, decimal digits with at most one decimal
// separator (digits may be missing on either side, so a lone separator reads 0), an optional
// exponent (E or e, an optional sign, digits), optional spaces, nothing else. Only `separator`
// is accepted as decimal separator; there is no digit grouping. An empty text, spaces only or a
// sign alone is no number.
std::optional<DecimalNumber> ReadNumber(std::string_view text, std::string_view separator);

// A number multiplied by a power of ten (the field's scale), kept exactly enough to compare it
// with integers and to truncate it: magnitude = whole + a fraction that is nonzero or not.
struct ScaledNumber {
  bool negative = false;
  std::int64_t whole = 0;   // integer part of the magnitude, saturated at kSaturation
  bool fraction = false;    // the magnitude has a nonzero fractional part

  static constexpr std::int64_t kSaturation = 1'000'000'000'000'000LL;  // beyond every limit

  // -1, 0 or 1 as this value is below, equal to or above n (exactly).
  int Compare(std::int64_t n) const;
  // Truncated toward zero (saturated).
  std::int64_t Truncated() const;
};

// value × 10^scaleDigits; scaleDigits is 0, 1, 2 or 3 for the scales 1, 10, 100 and 1000.
ScaledNumber Scale(const DecimalNumber& value, int scaleDigits);
// The digits of a scale: 1 → 0, 10 → 1, 100 → 2, 1000 → 3.
int ScaleDigits(int scale);

// The numeric conversion of a number edit box: strictly clamped into `range` (a value equal
// to a bound stays), then truncated toward zero.
std::int64_t ClampTruncate(const ScaledNumber& value, const Range& range);

// The typed number rounded to single precision (the calculator works in it); a value beyond
// the single-precision range gives ±infinity.
float ToFloat(const DecimalNumber& value);

// Port syntax: an optional sign and decimal digits, a whole number of any length. Returns the
// number (saturated at ±ScaledNumber::kSaturation, far beyond any port), or nothing when the
// text isn't a whole number.
std::optional<std::int64_t> ReadPort(std::string_view text);

}  // namespace kvor
