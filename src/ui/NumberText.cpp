/*
 * Parses typed text into a digit string with a decimal exponent, and turns that into either a
 * bounded integer or a float. On the integer path, ReadNumber's result goes through Scale, which
 * takes its power of ten from ScaleDigits, and ClampTruncate then compares and cuts it. ToFloat
 * branches off straight after ReadNumber and is the only step that uses binary floating point.
 * ReadPort stands apart, with its own stricter parser. The functions share no state, but Scale and
 * ToFloat rely on digits being normalised as ReadNumber leaves them.
 */
#include "ui/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kvor {

namespace {

// Tested before each multiplication, so the exponent stays below 10^13 and cannot overflow,
// however many digits are typed.
constexpr std::int64_t kExponentCap = 1'000'000'000'000LL;  // far beyond any digit count

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<DecimalNumber> ReadNumber(std::string_view text, std::string_view separator) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  DecimalNumber number;
  if (i < n && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';

  std::string digits;
  std::int64_t fractionDigits = 0;
  bool separatorSeen = false;
  bool mantissa = false;  // a digit or the separator was seen
  while (i < n) {
    if (IsDigit(text[i])) {
      digits.push_back(text[i++]);
      if (separatorSeen) ++fractionDigits;
      mantissa = true;
    } else if (!separatorSeen && !separator.empty() && text.substr(i, separator.size()) == separator) {
      separatorSeen = true;
      mantissa = true;
      i += separator.size();
    } else {
      break;
    }
  }
  if (!mantissa) return std::nullopt;

  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    // An E with no digit after it rejects the whole text: "5E" is no number, not 5.
    if (i >= n || !IsDigit(text[i])) return std::nullopt;
    while (i < n && IsDigit(text[i])) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return std::nullopt;

  // Normalise: no leading zeros, no trailing zeros (moved into the exponent).
  std::size_t first = digits.find_first_not_of('0');
  // All zeros: the typed exponent is dropped but the sign stays, so "-0" becomes -0.0f in ToFloat.
  if (first == std::string::npos) {
    number.digits.clear();
    number.exponent = 0;
    return number;
  }
  std::size_t last = digits.find_last_not_of('0');
  number.digits = digits.substr(first, last - first + 1);
  // "0,5300" collects "05300" with 4 fraction digits; "53" remains, and the exponent is 0 - 4 + 2
  // = -2.
  number.exponent = exponent - fractionDigits + static_cast<std::int64_t>(digits.size() - 1 - last);
  return number;
}

ScaledNumber Scale(const DecimalNumber& value, int scaleDigits) {
  ScaledNumber s;
  s.negative = value.negative;
  if (value.IsZero()) return s;
  const std::int64_t exponent = value.exponent + scaleDigits;
  const auto count = static_cast<std::int64_t>(value.digits.size());
  // Digits of the integer part: all of them followed by `exponent` zeros, or the leading
  // count + exponent of them.
  const std::int64_t wholeDigits = count + exponent;
  // The first digit is nonzero, so 17 or more whole digits exceed kSaturation; up to 16 fit the
  // 64-bit sum below.
  if (wholeDigits > 16) {
    s.whole = ScaledNumber::kSaturation;
    s.fraction = false;
    return s;
  }
  std::int64_t whole = 0;
  // Does not run when wholeDigits is zero or negative: 0.004 at scale 100 gives whole 0 with
  // fraction set.
  for (std::int64_t k = 0; k < wholeDigits; ++k) {
    whole = whole * 10 + (k < count ? value.digits[static_cast<std::size_t>(k)] - '0' : 0);
  }
  s.whole = whole < ScaledNumber::kSaturation ? whole : ScaledNumber::kSaturation;
  // The digits are normalised, so any digit behind the point makes a nonzero fraction.
  s.fraction = wholeDigits < count;
  return s;
}

int ScaleDigits(int scale) {
  int digits = 0;
  while (scale >= 10) {
    scale /= 10;
    ++digits;
  }
  return digits;
}

int ScaledNumber::Compare(std::int64_t n) const {
  if (!negative) {
    if (whole != n) return whole > n ? 1 : -1;
    return fraction ? 1 : 0;
  }
  // value = -(whole + fraction); compare whole + fraction with -n the other way round.
  const std::int64_t m = -n;
  if (whole != m) return whole < m ? 1 : -1;
  // -0.5 has whole 0 and a fraction, so it compares below 0, yet above -1 by the line before.
  return fraction ? -1 : 0;
}

std::int64_t ScaledNumber::Truncated() const { return negative ? -whole : whole; }

std::int64_t ClampTruncate(const ScaledNumber& value, const Range& range) {
  if (value.Compare(range.min) < 0) return range.min;
  if (value.Compare(range.max) > 0) return range.max;
  return value.Truncated();
}

float ToFloat(const DecimalNumber& value) {
  if (value.IsZero()) return value.negative ? -0.0f : 0.0f;
  const auto count = static_cast<std::int64_t>(value.digits.size());
  // Far outside the single-precision range either way: no need to ask the parser.
  if (count + value.exponent > 40) {
    return value.negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (count + value.exponent < -50) return value.negative ? -0.0f : 0.0f;
  std::string text = value.digits + "e" + std::to_string(value.exponent);
  float f = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), f);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves f unchanged when out of range, so the magnitude tells overflow from
    // underflow: 4e38 gives 1 + 38 > 0, hence infinity.
    f = count + value.exponent > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return value.negative ? -f : f;
}

std::optional<std::int64_t> ReadPort(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    // Capping at every step keeps the next v * 10 within 64 bits, while later characters are still
    // checked as digits.
    v = std::min(v * 10 + (text[i] - '0'), ScaledNumber::kSaturation);
  }
  return negative ? -v : v;
}

}  // namespace kvor
