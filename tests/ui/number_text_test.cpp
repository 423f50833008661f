/*
 * Covers the way from a typed text to a stored integer: ReadNumber parses it with the given
 * separator, Scale shifts it by the field's decimal digits, and the result is then either cut and
 * clamped into the field's range or compared exactly with a stored value. Conversion to float and
 * the reading of ports are checked separately, each with its own rules for values that are too
 * large.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "settings/Limits.h"
#include "ui/NumberText.h"

namespace kvor {
namespace {

// The stored value of a typed text, or -999999 for "no number".
std::int64_t Take(const std::string& text, int scale, const Range& range, const char* sep = ",") {
  const auto n = ReadNumber(text, sep);
  // The marker can't be mistaken for a result in these tables, whose lowest stored value is -150.
  if (!n) return -999999;
  // The tables give the scale as a factor, while Scale wants a number of digits: 100 stands for
  // two decimals.
  return ClampTruncate(Scale(*n, ScaleDigits(scale)), range);
}

TEST(NumberText, ConversionsOfTypedTexts) {
  struct Case { const char* text; int scale; Range range; std::int64_t stored; };
  // Decimals beyond the field's are cut toward zero, not rounded: "99,95" in tenths is 999.5 and
  // stores 999, "-0,09" stores 0. "0,29" must give 29, where 0.29 * 100 in double falls just short
  // and would cut to 28. Values outside the range go to the nearer limit, so "200" stores 1500,
  // and exponents too long for any integer type behave the same way. A lone separator counts as 0.
  const Case cases[] = {
      {"0,29", 100, Limits::pdkp, 29},     {"0,53", 100, Limits::pdkp, 53},
      {"99,95", 10, Limits::fstk, 999},    {"200", 10, Limits::fstk, 1500},
      {"-5", 10, Limits::fstk, 0},         {"1e2", 1, Limits::fsui, 99},
      {"0,251", 1000, Limits::hemf, 251},  {"150", 10, Limits::fstk, 1500},
      {"0", 10, Limits::fstk, 0},          {",", 10, Limits::fstk, 0},
      {"  12,5  ", 10, Limits::fstk, 125}, {"+7,", 10, Limits::fstk, 70},
      {",5", 10, Limits::fstk, 5},         {"-1,55", 10, Limits::heof, -15},
      {"-15", 10, Limits::heof, -150},     {"-15,01", 10, Limits::heof, -150},
      {"-0,09", 10, Limits::psot, 0},      {"-0,9", 10, Limits::psot, -9},
      {"1E39", 10, Limits::fstk, 1500},    {"1e99999999999999999999", 1, Limits::opct, 9999},
      {"-1E39", 10, Limits::heof, -150},   {"1e-99999999999999999999", 1, Limits::opct, 1},
      {"0e999999", 1, Limits::opct, 1},    {"2,5E1", 10, Limits::fstk, 250},
      {"125E-1", 1, Limits::fsui, 12},     {"000012,50", 100, Limits::fsp1, 1250},
      {"0,0001", 10, Limits::fstk, 0},     {"65000,001", 1, Limits::PSK::pshi, 65000},
  };
  for (const Case& c : cases) EXPECT_EQ(Take(c.text, c.scale, c.range), c.stored) << c.text;
}

TEST(NumberText, TextsThatAreNoNumbers) {
  // Spaces are accepted around a number, as in "  12,5  " above, but not inside it, and a tab is
  // refused even in front. A sign alone or an exponent without digits isn't enough either.
  for (const char* text : {"", "   ", "-", "+", "95.0", "3.5", "1.234,5", "1,2,3", "5E", "E5", "e",
                           "1e+", "12a", "0x10", "1 000", "--1", "+-1", ", ,", "1,5 e2", "\t1"}) {
    EXPECT_FALSE(ReadNumber(text, ",").has_value()) << '"' << text << '"';
  }
  // With a point as the separator the comma is what is refused.
  EXPECT_TRUE(ReadNumber("95.0", ".").has_value());
  EXPECT_FALSE(ReadNumber("95,0", ".").has_value());
  // A separator of more than one byte (some locales use one).
  EXPECT_EQ(Take("1\xD9\xAB" "5", 10, Limits::fstk, "\xD9\xAB"), 15);
}

// Every value of a 0.01, a 0.1 and a 0.001 field, written as the display writes it, reads back
// unchanged.
TEST(NumberText, EveryShownValueIsTakenBackUnchanged) {
  struct Field { int decimals; Range range; };
  for (const Field f : {Field{2, Limits::PSK::pshi}, Field{1, Limits::fstk}, Field{3, Limits::hemf},
                        Field{1, Limits::heof}}) {
    int scale = 1;
    for (int i = 0; i < f.decimals; ++i) scale *= 10;
    for (std::int64_t v = f.range.min; v <= f.range.max; ++v) {
      // The sign is written separately because integer division loses it: -5 in tenths gives -5 /
      // 10 = 0, yet the text has to be "-0,5".
      const std::int64_t a = v < 0 ? -v : v;
      char text[32];
      // The remainder is padded with zeros to the number of decimals: 5 in hundredths becomes
      // "0,05", not "0,5".
      std::snprintf(text, sizeof text, "%s%lld,%0*lld", v < 0 ? "-" : "", static_cast<long long>(a / scale),
                    f.decimals, static_cast<long long>(a % scale));
      // ASSERT stops at the first mismatch, so one mistake doesn't report tens of thousands of
      // values.
      ASSERT_EQ(Take(text, scale, f.range), v) << text;
    }
  }
}

TEST(NumberText, ExactComparisonsWithStoredIntegers) {
  const auto s = [](const char* t, int digits) { return Scale(*ReadNumber(t, ","), digits); };
  // Compare gives the sign of the typed value against the stored one, with no digit dropped:
  // "-1,55" is -15.5 and so below -15, although cutting it would make the two equal.
  EXPECT_EQ(s("3,5", 1).Compare(30), 1);
  EXPECT_EQ(s("3,0", 1).Compare(30), 0);
  EXPECT_EQ(s("2,05", 1).Compare(20), 1);  // 20.5 > 20
  EXPECT_EQ(s("2,05", 1).Truncated(), 20);
  EXPECT_EQ(s("-1,55", 1).Compare(-15), -1);
  EXPECT_EQ(s("-1,5", 1).Compare(-15), 0);
  EXPECT_EQ(s("-1,45", 1).Compare(-15), 1);
  EXPECT_EQ(s("-0", 1).Compare(0), 0);
  EXPECT_EQ(s("0,001", 1).Compare(0), 1);
  EXPECT_EQ(s("1E30", 0).Compare(65535), 1);
}

TEST(NumberText, SinglePrecisionForTheCalculator) {
  EXPECT_EQ(ToFloat(*ReadNumber("4,700", ",")), 4.7f);
  EXPECT_EQ(ToFloat(*ReadNumber("-1", ",")), -1.0f);
  // Too large for a float gives infinity, while the largest finite float in the next line must
  // stay finite. Too small, as in 1e-60, gives zero.
  EXPECT_EQ(ToFloat(*ReadNumber("1e39", ",")), INFINITY);
  EXPECT_EQ(ToFloat(*ReadNumber("3,4028235e38", ",")), 3.4028235e38f);
  EXPECT_EQ(ToFloat(*ReadNumber("1e-60", ",")), 0.0f);
  EXPECT_EQ(ToFloat(*ReadNumber(",", ",")), 0.0f);
}

TEST(NumberText, PortTexts) {
  struct Case { const char* text; std::optional<std::int64_t> port; };  // nothing: no port
  // Any whole number is returned, even one that can't be a port, such as 70000 or -1, so the range
  // check is left to the caller; nothing is returned only when the text isn't a plain integer.
  // Spaces are refused here, unlike in ReadNumber. The last text is -(2^64 + 65536), which 64-bit
  // wraparound would turn into -65536; it must saturate instead.
  const Case cases[] = {{"12345", 12345}, {"70000", 70000}, {"-1", -1},       {"65536", 65536},
                        {"+80", 80},      {"-65536", -65536}, {"12a", {}},    {"", {}},
                        {"-", {}},        {" 80", {}},        {"80 ", {}},    {"1,5", {}},
                        // Far beyond any port: saturated, never wrapped round into one.
                        {"99999999999999999999999999", ScaledNumber::kSaturation},
                        {"-18446744073709617152", -ScaledNumber::kSaturation}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPort(c.text), c.port) << c.text;
  }
}

}  // namespace
}  // namespace kvor
