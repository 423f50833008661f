/*
 * Converts text between the single-byte code page of kHigh, UTF-8 and UTF-16, with code points as
 * the common step. NextCodePoint does all UTF-8 reading and AppendUtf8 all UTF-8 writing. Bad
 * input never stops a conversion: it becomes U+FFFD, or '?' in the code page. There is no shared
 * state beyond constant tables.
 */
#include "platform/Codepage.h"

namespace kvor {

namespace {

// Code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F, below 0x80 ASCII.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98 (0x98 is unassigned)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// 0xE0 gives 0x0410 + 0x20 = U+0430; 0xB8 takes kHigh[56], U+0451.
char32_t DecodeByte(std::uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

// The reverse of DecodeByte, as an int so that -1 can say "no such byte" beside 0 to 255. U+20AC
// stands at index 8 and gives 0x88. U+0098 is refused, since its byte is unassigned.
int EncodeCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kHigh[i] == cp && cp != 0x0098) return 0x80 + i;
  }
  return -1;
}

}  // namespace

// Does not check `cp`: the callers here pass no surrogates and nothing above U+10FFFF. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Needs pos < s.size(). It moves `pos` by the whole sequence when that is well formed and by one
// byte otherwise, so a loop over it always ends and picks up again at the very next byte: E2 41
// gives U+FFFD, then 'A'.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // pos + extra is the index of the last byte needed.
  if (pos + static_cast<std::size_t>(extra) >= s.size()) {  // sequence cut short
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest code point for each count of extra bytes. C0 AF decodes to 0x2F, below 0x80, and is
  // refused as an overlong form; surrogates and values above U+10FFFF are refused too.
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Empty text counts as UTF-8.
bool IsUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    // A malformed sequence gives U+FFFD and one byte; U+FFFD itself takes three.
    if (NextCodePoint(text, pos) == 0xFFFD && pos - start != 3) return false;
  }
  return true;
}

std::string Cp1251ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Two bytes each is an estimate; some characters, such as U+20AC, take three and the string
  // grows.
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) AppendUtf8(out, DecodeByte(b));
  return out;
}

// For fields that may fill all `max` bytes without a zero: the limit is tested before the byte is
// read.
std::string Cp1251ToUtf8UpToZero(const std::uint8_t* bytes, std::size_t max) {
  std::size_t n = 0;
  while (n < max && bytes[n] != 0) ++n;
  return Cp1251ToUtf8({bytes, n});
}

// Gives one byte per code point, so the result is never longer than the input. A sequence cut
// short can give several '?': E2 82 at the end gives two.
std::vector<std::uint8_t> Utf8ToCp1251(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const int b = EncodeCodePoint(NextCodePoint(utf8, pos));
    out.push_back(b < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(b));
  }
  return out;
}

bool Cp1251Holds(char32_t cp) { return EncodeCodePoint(cp) >= 0; }

// `pos` is a copy, so the caller's position stays put; it must lie inside the text.
bool MalformedUtf8At(std::string_view utf8, std::size_t pos) {
  const std::size_t start = pos;
  // A U+FFFD that is written as such takes three bytes; a malformed sequence gives it for one.
  return NextCodePoint(utf8, pos) == 0xFFFD && pos == start + 1;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    char32_t cp = u;
    // A high surrogate counts only with a low one right behind it; the pair is joined and the
    // second unit skipped.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner is replaced alone, and the unit after it is still read in
      // its own right.
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace kvor
