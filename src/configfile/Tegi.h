// Tegi: the tag texts of the configuration file, written once and used by both the writer
// (Savetofile) and the reader (Loadfromfile), with the rules that turn them into the tags
// that stand in the file.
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

// ----- field tags -----
// The six-character opening tag; the closing tag is "[/" and its last five characters.
// "[romx]" and "[heux]" are templates: the 'x' takes the digit of the channel or heating step.
// TCH
inline constexpr char romx[] = "[romx]";
inline constexpr char coun[] = "[coun]";
inline constexpr char chku[] = "[chku]";
inline constexpr char chni[] = "[chni]";
inline constexpr char chve[] = "[chve]";
inline constexpr char chde[] = "[chde]";
inline constexpr char cha1[] = "[cha1]";
inline constexpr char cha2[] = "[cha2]";
inline constexpr char cha3[] = "[cha3]";
inline constexpr char cha4[] = "[cha4]";
inline constexpr char nma1[] = "[nma1]";
inline constexpr char nma2[] = "[nma2]";
inline constexpr char nma3[] = "[nma3]";
inline constexpr char nma4[] = "[nma4]";
// FST
inline constexpr char fstk[] = "[fstk]";
inline constexpr char fstc[] = "[fstc]";
inline constexpr char fstd[] = "[fstd]";
inline constexpr char fsdi[] = "[fsdi]";
inline constexpr char fsno[] = "[fsno]";
inline constexpr char fsti[] = "[fsti]";
inline constexpr char fsui[] = "[fsui]";
inline constexpr char fsp1[] = "[fsp1]";
inline constexpr char fsa1[] = "[fsa1]";
inline constexpr char fsa2[] = "[fsa2]";
inline constexpr char fsa3[] = "[fsa3]";
inline constexpr char fsa4[] = "[fsa4]";
// HEA
inline constexpr char heux[] = "[heux]";
inline constexpr char hedi[] = "[hedi]";
inline constexpr char hedu[] = "[hedu]";
inline constexpr char hevn[] = "[hevn]";
inline constexpr char hete[] = "[hete]";
inline constexpr char hetu[] = "[hetu]";
inline constexpr char hepw[] = "[hepw]";
inline constexpr char heno[] = "[heno]";
inline constexpr char hemf[] = "[hemf]";
inline constexpr char heof[] = "[heof]";
// DIS
inline constexpr char dico[] = "[dico]";
inline constexpr char dicu[] = "[dicu]";
// OT, in each of KOT1..KOT8
inline constexpr char otkf[] = "[otkf]";
inline constexpr char otst[] = "[otst]";
inline constexpr char otsm[] = "[otsm]";
inline constexpr char oper[] = "[oper]";
inline constexpr char obes[] = "[obes]";
inline constexpr char omis[] = "[omis]";
inline constexpr char odos[] = "[odos]";
inline constexpr char osrv[] = "[osrv]";
inline constexpr char ocvn[] = "[ocvn]";
inline constexpr char ospc[] = "[ospc]";
inline constexpr char ostc[] = "[ostc]";
inline constexpr char ospd[] = "[ospd]";
inline constexpr char ostd[] = "[ostd]";
inline constexpr char omeo[] = "[omeo]";
inline constexpr char optk[] = "[optk]";
inline constexpr char opcg[] = "[opcg]";
inline constexpr char opct[] = "[opct]";
inline constexpr char optm[] = "[optm]";
inline constexpr char opsd[] = "[opsd]";
inline constexpr char opdi[] = "[opdi]";
inline constexpr char onva[] = "[onva]";
inline constexpr char onvo[] = "[onvo]";
inline constexpr char oton[] = "[oton]";
inline constexpr char otof[] = "[otof]";
// DO, in KDO1 and KDO2
inline constexpr char doch[] = "[doch]";
inline constexpr char doty[] = "[doty]";
inline constexpr char dooc[] = "[dooc]";
inline constexpr char dost[] = "[dost]";
inline constexpr char dotn[] = "[dotn]";
inline constexpr char dotf[] = "[dotf]";
// DI, in KDI1..KDI3
inline constexpr char dity[] = "[dity]";
// PER
inline constexpr char pron[] = "[pron]";
inline constexpr char prfc[] = "[prfc]";
inline constexpr char prfp[] = "[prfp]";
// PSK; pshi and pslo stand in KPSA too
inline constexpr char pst1[] = "[pst1]";
inline constexpr char pshi[] = "[pshi]";
inline constexpr char pslo[] = "[pslo]";
inline constexpr char psnk[] = "[psnk]";
inline constexpr char psot[] = "[psot]";
inline constexpr char psfx[] = "[psfx]";
// PSA
inline constexpr char psty[] = "[psty]";
// PID
inline constexpr char pdso[] = "[pdso]";
inline constexpr char pdus[] = "[pdus]";
inline constexpr char pdkp[] = "[pdkp]";
inline constexpr char pdki[] = "[pdki]";
inline constexpr char pdkd[] = "[pdkd]";
inline constexpr char pdpd[] = "[pdpd]";
inline constexpr char pdmx[] = "[pdmx]";
inline constexpr char pdmn[] = "[pdmn]";
inline constexpr char pdse[] = "[pdse]";
inline constexpr char pdmd[] = "[pdmd]";
// MQT
inline constexpr char mqlw[] = "[mqlw]";
inline constexpr char mqpw[] = "[mqpw]";
inline constexpr char mqlm[] = "[mqlm]";
inline constexpr char mqpm[] = "[mqpm]";
inline constexpr char mqsr[] = "[mqsr]";
inline constexpr char mqpt[] = "[mqpt]";

// ----- the rules -----

inline constexpr std::size_t kOpeningBytes = 6;  // "[" + four characters + "]"
inline constexpr std::size_t kClosingBytes = 7;  // "[/" + four characters + "]"
using OpeningTag = std::array<char, kOpeningBytes>;
using ClosingTag = std::array<char, kClosingBytes>;

// The digit of a number 1..9; 0 means "no number" and leaves a template as it is.
constexpr void PutDigit(char& at, int number) {
  if (number > 0 && number <= 9 && at == 'x') at = static_cast<char>('0' + number);
}

// Opening tag of a field: the tag itself, with the digit put into a template. Only the last
// character of the four can be the template's 'x': psfx and pdmx keep theirs (no number).
constexpr OpeningTag FieldOpening(std::string_view tag, int number = 0) {
  OpeningTag t{};
  for (std::size_t i = 0; i < kOpeningBytes && i < tag.size(); ++i) t[i] = tag[i];
  PutDigit(t[4], number);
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
  return FieldOpening(tmpl.substr(1), number);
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
// ("[[" + four characters + "]"); every text above is checked at build time (Tegi.cpp).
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
