/*
 * Feeds fixed strings and bytes through the conversions between UTF-8, code page 1251 and UTF-16
 * and compares the results unit by unit. On the way to 1251 a malformed byte or a character
 * without a place there becomes '?'; on the way to or from UTF-16 the substitute is U+FFFD. The
 * last test holds IsUtf8 to some of the same broken sequences. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/Codepage.h"

namespace kvor {
namespace {

TEST(Codepage, EveryAssignedByteSurvivesTheRoundTrip) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned in code page 1251
    const std::uint8_t byte = static_cast<std::uint8_t>(b);
    const std::vector<std::uint8_t> back = Utf8ToCp1251(Cp1251ToUtf8({&byte, 1}));
    ASSERT_EQ(back.size(), 1u) << b;
    EXPECT_EQ(back[0], byte) << b;
  }
}

TEST(Codepage, CyrillicAndUnrepresentableCharacters) {
  EXPECT_EQ(Utf8ToCp1251("Спирт"), (std::vector<std::uint8_t>{0xD1, 0xEF, 0xE8, 0xF0, 0xF2}));
  EXPECT_EQ(Utf8ToCp1251("Ёё№"), (std::vector<std::uint8_t>{0xA8, 0xB8, 0xB9}));
  // The euro sign is byte 0x88 in 1251. The literal is split because "b" would otherwise be read
  // as another hex digit of the escape.
  EXPECT_EQ(Utf8ToCp1251("a\xE2\x82\xAC" "b"), (std::vector<std::uint8_t>{'a', 0x88, 'b'}));
  EXPECT_EQ(Utf8ToCp1251("日"), (std::vector<std::uint8_t>{'?'}));
  EXPECT_EQ(Utf8ToCp1251("\xD0"), (std::vector<std::uint8_t>{'?'}));       // cut short
  EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), (std::vector<std::uint8_t>{'?', '?'}));  // overlong
  const std::uint8_t name[6] = {'A', 'B', 0, 'C', 0, 0};
  EXPECT_EQ(Cp1251ToUtf8UpToZero(name, 6), "AB");
  const std::uint8_t full[3] = {0xD0, 0xE0, 0xE4};
  EXPECT_EQ(Cp1251ToUtf8UpToZero(full, 3), "Рад");
}

TEST(Codepage, Utf16BothWays) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"sub\\Папка с пробелами\\y.kcfg", u"sub\\Папка с пробелами\\y.kcfg"},
      {"«КВОР» — №1", u"«КВОР» — №1"},
      {"\xF0\x9F\x94\xA5", u"\U0001F525"},  // beyond the BMP: a surrogate pair
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf8ToUtf16("a\xD0"), u"a\uFFFD");         // cut short
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t{0xD800}}), "a\xEF\xBF\xBD");  // lone high
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDC00}, u'b'}), "\xEF\xBF\xBD" "b");  // lone low
}

TEST(Codepage, WellFormedUtf8) {
  for (const char* good : {"", "fstk=95.5", "nma1=Улица", "\xEF\xBF\xBD", "\xF0\x9F\x94\xA5", "\x7F"}) {
    EXPECT_TRUE(IsUtf8(good)) << good;
  }
  // F4 90 80 80 would encode U+110000, one past the last code point.
  for (const char* bad : {"\xD0", "a\xD0", "\xC0\xAF", "\xED\xA0\x80", "\x80", "\xFF", "\xF4\x90\x80\x80",
                          "\xD0\x41", "Улица\xCF"}) {
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace kvor
