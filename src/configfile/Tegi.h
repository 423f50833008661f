// Tegi: the tag texts of the configuration file, written once and used by both the writer
// (Savetofile) and the reader (Loadfromfile), with the rules that turn them into the tags
// that stand in the file. The section templates are here; a field's tag is the four letters of
// its catalogue row (Def_global.h) in brackets, "[rom1]", "[heu8]".
#pragma once

#include <array>
#include <string_view>

namespace kvor::Tegi {

// ----- section templates -----
// Seven characters with a doubled opening bracket: the opening tag is the template without its
// first character ("[KTCH]"), the closing tag the template with its second character replaced
// by '/' ("[/KTCH]"). In KOTx, KDOx and KDIx the 'x' takes the digit of the series (1..8),
// output (1, 2) or input (1..3).
inline constexpr char KTCH[] = "[[KTCH]";
inline constexpr char KFST[] = "[[KFST]";
inline constexpr char KHEA[] = "[[KHEA]";
inline constexpr char KDIS[] = "[[KDIS]";
inline constexpr char KOTx[] = "[[KOTx]";
inline constexpr char KDOx[] = "[[KDOx]";
inline constexpr char KDIx[] = "[[KDIx]";
inline constexpr char KPER[] = "[[KPER]";
inline constexpr char KPSK[] = "[[KPSK]";
inline constexpr char KPSA[] = "[[KPSA]";
inline constexpr char KPID[] = "[[KPID]";
inline constexpr char KMQT[] = "[[KMQT]";

// ----- the rules -----

inline constexpr std::size_t kOpeningBytes = 6;  // "[" + four characters + "]"
inline constexpr std::size_t kClosingBytes = 7;  // "[/" + four characters + "]"
using OpeningTag = std::array<char, kOpeningBytes>;
using ClosingTag = std::array<char, kClosingBytes>;

// The digit of a number 1..9 in place of a template's 'x'; 0 means "no number" and leaves the
// template as it is.
constexpr void PutDigit(char& at, int number) {
  if (number > 0 && number <= 9 && at == 'x') at = static_cast<char>('0' + number);
}

// Opening tag of a field: its four letters in brackets.
constexpr OpeningTag FieldTag(std::string_view name) {
  OpeningTag t{'[', ' ', ' ', ' ', ' ', ']'};
  for (std::size_t i = 0; i < 4 && i < name.size(); ++i) t[i + 1] = name[i];
  return t;
}

// Closing tag of any opening tag: "[/" followed by its last five characters.
constexpr ClosingTag ClosingOf(const OpeningTag& opening) {
  ClosingTag t{'[', '/'};
  for (std::size_t i = 1; i < kOpeningBytes; ++i) t[i + 1] = opening[i];
  return t;
}

// Opening tag of a section: the template without its first character.
constexpr OpeningTag SectionOpening(std::string_view tmpl, int number = 0) {
  OpeningTag t{};
  for (std::size_t i = 0; i < kOpeningBytes && i + 1 < tmpl.size(); ++i) t[i] = tmpl[i + 1];
  PutDigit(t[4], number);
  return t;
}

// Closing tag of a section: the template with its second character replaced by '/'.
constexpr ClosingTag SectionClosing(std::string_view tmpl, int number = 0) {
  ClosingTag t{};
  for (std::size_t i = 0; i < kClosingBytes && i < tmpl.size(); ++i) t[i] = tmpl[i];
  t[1] = '/';
  PutDigit(t[5], number);
  return t;
}

// Whether a text is a well-formed field tag ("[" + four characters + "]") or section template
// ("[[" + four characters + "]"); every template above is checked at build time (Tegi.cpp),
// every field tag with the file's tables (Sections.cpp).
constexpr bool IsFieldTag(std::string_view tag) {
  if (tag.size() != kOpeningBytes || tag.front() != '[' || tag.back() != ']') return false;
  for (char c : tag.substr(1, 4)) {
    if (c == '[' || c == ']' || c == '/' || static_cast<unsigned char>(c) <= ' ') return false;
  }
  return true;
}
constexpr bool IsSectionTemplate(std::string_view tmpl) {
  return tmpl.size() == kClosingBytes && tmpl[0] == '[' && IsFieldTag(tmpl.substr(1));
}

}  // namespace kvor::Tegi
