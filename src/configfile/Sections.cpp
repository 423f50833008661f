#include "configfile/Sections.h"

#include <array>
#include <stdexcept>

#include "configfile/Tegi.h"

namespace kvor {

namespace {

// Row builders. The width of a field is its descriptor's size; Low() narrows the fields held as
// 32-bit integers to the low-order byte(s) that stand in the file.
constexpr FileField Row(const char* tag, FieldRef f, Accept rule, Range range = {0, 0}) {
  return {tag, 0, f, f.size, rule, range};
}
constexpr FileField Clamp(const char* tag, FieldRef f, Range range) { return Row(tag, f, Accept::Clamp, range); }
constexpr FileField OnlyIf(const char* tag, FieldRef f, Range range) { return Row(tag, f, Accept::OnlyIf, range); }
constexpr FileField Take(const char* tag, FieldRef f) { return Row(tag, f, Accept::Unchecked); }
constexpr FileField Low(std::uint8_t bytes, FileField row) {
  row.width = bytes;
  return row;
}
// A row of a template tag (romx, heux) with its digit.
constexpr FileField Numbered(std::uint8_t digit, FileField row) {
  row.digit = digit;
  return row;
}

#include "settings/FieldTableMacros.h"

namespace L = Limits;
namespace G = Tegi;

constexpr FileField kTch[] = {
    Numbered(1, Row(G::romx, T(rom1), Accept::RomId)), Numbered(2, Row(G::romx, T(rom2), Accept::RomId)),
    Numbered(3, Row(G::romx, T(rom3), Accept::RomId)), Numbered(4, Row(G::romx, T(rom4), Accept::RomId)),
    Numbered(5, Row(G::romx, T(rom5), Accept::RomId)), Numbered(6, Row(G::romx, T(rom6), Accept::RomId)),
    Numbered(7, Row(G::romx, T(rom7), Accept::RomId)), Numbered(8, Row(G::romx, T(rom8), Accept::RomId)),
    OnlyIf(G::coun, T(coun), L::coun),
    OnlyIf(G::chku, T(chku), L::chku.UpToMax()),
    OnlyIf(G::chni, T(chni), L::chni.UpToMax()),
    OnlyIf(G::chve, T(chve), L::chve.UpToMax()),
    OnlyIf(G::chde, T(chde), L::chde.UpToMax()),
    OnlyIf(G::cha1, T(cha1), L::cha1.UpToMax()),
    OnlyIf(G::cha2, T(cha2), L::cha2.UpToMax()),
    OnlyIf(G::cha3, T(cha3), L::cha3.UpToMax()),
    OnlyIf(G::cha4, T(cha4), L::cha4.UpToMax()),
    // Copied; the reader then turns control bytes into spaces (ReadTch).
    Take(G::nma1, T(nma1)), Take(G::nma2, T(nma2)), Take(G::nma3, T(nma3)), Take(G::nma4, T(nma4)),
};

constexpr FileField kFst[] = {
    Clamp(G::fstk, F(fstk), L::fstk),
    Clamp(G::fstc, F(fstc), L::fstc),
    Clamp(G::fstd, F(fstd), L::fstd),
    OnlyIf(G::fsdi, F(fsdi), L::fsdi.UpToMax()),
    OnlyIf(G::fsno, F(fsno), L::fsno.UpToMax()),
    Clamp(G::fsti, F(fsti), L::fsti),
    Clamp(G::fsui, F(fsui), L::fsui),
    Clamp(G::fsp1, F(fsp1), L::fsp1),
    Clamp(G::fsa1, F(fsa1), L::fsa1),
    Clamp(G::fsa2, F(fsa2), L::fsa2),
    Clamp(G::fsa3, F(fsa3), L::fsa3),
    Clamp(G::fsa4, F(fsa4), L::fsa4),
};

constexpr FileField kHea[] = {
    Numbered(1, Clamp(G::heux, H(heu1), L::heux)), Numbered(2, Clamp(G::heux, H(heu2), L::heux)),
    Numbered(3, Clamp(G::heux, H(heu3), L::heux)), Numbered(4, Clamp(G::heux, H(heu4), L::heux)),
    Numbered(5, Clamp(G::heux, H(heu5), L::heux)), Numbered(6, Clamp(G::heux, H(heu6), L::heux)),
    Numbered(7, Clamp(G::heux, H(heu7), L::heux)), Numbered(8, Clamp(G::heux, H(heu8), L::heux)),
    OnlyIf(G::hedi, H(hedi), L::hedi.UpToMax()),
    OnlyIf(G::hedu, H(hedu), L::hedu),
    Low(1, OnlyIf(G::hevn, H(hevn), L::hevn.UpToMax())),
    Clamp(G::hete, H(hete), L::hete),
    OnlyIf(G::hetu, H(hetu), L::hetu),
    Clamp(G::hepw, H(hepw), L::hepw),
    OnlyIf(G::heno, H(heno), L::heno.UpToMax()),
    Clamp(G::hemf, H(hemf), L::hemf),
    Clamp(G::heof, H(heof), L::heof),
};

constexpr FileField kDis[] = {
    OnlyIf(G::dico, D(dico), L::dico.UpToMax()),
    Low(1, OnlyIf(G::dicu, D(dicu), L::dicu.UpToMax())),
};

constexpr FileField kOt[] = {
    Row(G::otkf, O(otkf), Accept::FirstByteOnlyIf, L::otkf.UpToMax()),
    Clamp(G::otst, O(otst), L::otst),
    Low(1, OnlyIf(G::otsm, O(otsm), L::otsm.UpToMax())),
    Clamp(G::oper, O(oper), L::oper.UpToMax()),
    Clamp(G::obes, O(obes), L::obes),
    Clamp(G::omis, O(omis), L::omis),
    Clamp(G::odos, O(odos), L::odos),
    Clamp(G::osrv, O(osrv), L::osrv),
    Row(G::ocvn, O(ocvn), Accept::FirstByteOnlyIf, L::ocvn.UpToMax()),
    Clamp(G::ospc, O(ospc), L::ospc),
    Clamp(G::ostc, O(ostc), L::ostc),
    Clamp(G::ospd, O(ospd), L::ospd),
    Clamp(G::ostd, O(ostd), L::ostd),
    Low(1, OnlyIf(G::omeo, O(omeo), L::omeo.UpToMax())),
    Clamp(G::optk, O(optk), L::optk),
    Clamp(G::opcg, O(opcg), L::opcg),
    Clamp(G::opct, O(opct), L::opct),
    Clamp(G::optm, O(optm), L::optm),
    Clamp(G::opsd, O(opsd), L::opsd),
    OnlyIf(G::opdi, O(opdi), L::opdi),
    Take(G::onva, O(onva)),
    Take(G::onvo, O(onvo)),
    Clamp(G::oton, O(oton), L::oton),
    Clamp(G::otof, O(otof), L::otof),
};

constexpr FileField kDo[] = {
    Row(G::doch, Q(doch), Accept::FirstByte),
    Row(G::doty, Q(doty), Accept::FirstByte),
    Row(G::dooc, Q(dooc), Accept::FirstByte),
    Low(2, Row(G::dost, Q(dost), Accept::FirstByte)),
    Clamp(G::dotn, Q(dotn), L::dotn),
    Clamp(G::dotf, Q(dotf), L::dotf),
};

constexpr FileField kDi[] = {Take(G::dity, KVOR_FIELD(DiInput, dity))};

constexpr FileField kPer[] = {
    Take(G::pron, KVOR_FIELD(PerGroup, pron)),
    Clamp(G::prfc, KVOR_FIELD(PerGroup, prfc), L::prfc),
    Clamp(G::prfp, KVOR_FIELD(PerGroup, prfp), L::prfp),
};

constexpr FileField kPsk[] = {
    Low(1, Take(G::pst1, KVOR_FIELD(PskGroup, pst1))),
    Clamp(G::pshi, KVOR_FIELD(PskGroup, pshi), L::psk_pshi),
    Clamp(G::pslo, KVOR_FIELD(PskGroup, pslo), L::psk_pslo),
    Low(1, Take(G::psnk, KVOR_FIELD(PskGroup, psnk))),
    Clamp(G::psot, KVOR_FIELD(PskGroup, psot), L::psot),
    Clamp(G::psfx, KVOR_FIELD(PskGroup, psfx), L::psfx),
};

constexpr FileField kPsa[] = {
    Take(G::psty, KVOR_FIELD(PsaGroup, psty)),
    Clamp(G::pshi, KVOR_FIELD(PsaGroup, pshi), L::psa_pshi),
    Clamp(G::pslo, KVOR_FIELD(PsaGroup, pslo), L::psa_pslo),
};

// Read in this order: the setpoint and the sensitivity follow the source read before them, and
// the minimum power the maximum.
constexpr FileField kPid[] = {
    Low(1, Take(G::pdso, P(pdso))),
    Row(G::pdus, P(pdus), Accept::PidSetpoint),
    Clamp(G::pdkp, P(pdkp), L::pdkp),
    Clamp(G::pdki, P(pdki), L::pdki),
    Clamp(G::pdkd, P(pdkd), L::pdkd),
    Clamp(G::pdpd, P(pdpd), L::pdpd),
    Clamp(G::pdmx, P(pdmx), L::pdmx),
    Row(G::pdmn, P(pdmn), Accept::PidMinPower, L::pdmn),
    Row(G::pdse, P(pdse), Accept::PidSensitivity),
    Take(G::pdmd, P(pdmd)),
};

constexpr FileField kMqt[] = {
    Take(G::mqlw, M(mqlw)), Take(G::mqpw, M(mqpw)), Take(G::mqlm, M(mqlm)),
    Take(G::mqpm, M(mqpm)), Take(G::mqsr, M(mqsr)), Take(G::mqpt, M(mqpt)),
};

#include "settings/FieldTableMacrosEnd.h"

constexpr FileSection kSections[kGroupCount] = {
    {G::KTCH, Group::TCH, kTch}, {G::KFST, Group::FST, kFst}, {G::KHEA, Group::HEA, kHea},
    {G::KDIS, Group::DIS, kDis}, {G::KOTx, Group::OT, kOt},   {G::KDOx, Group::DO, kDo},
    {G::KDIx, Group::DI, kDi},   {G::KPER, Group::PER, kPer}, {G::KPSK, Group::PSK, kPsk},
    {G::KPSA, Group::PSA, kPsa}, {G::KPID, Group::PID, kPid}, {G::KMQT, Group::MQT, kMqt},
};

constexpr std::array<SectionRef, kSectionCount> kFileOrder = {{
    {Group::TCH, 0}, {Group::FST, 0}, {Group::HEA, 0}, {Group::DIS, 0},
    {Group::OT, 1},  {Group::OT, 2},  {Group::OT, 3},  {Group::OT, 4},
    {Group::OT, 5},  {Group::OT, 6},  {Group::OT, 7},  {Group::OT, 8},
    {Group::DO, 1},  {Group::DO, 2},  {Group::DI, 1},  {Group::DI, 2}, {Group::DI, 3},
    {Group::PER, 0}, {Group::PSK, 0}, {Group::PSA, 0}, {Group::PID, 0}, {Group::MQT, 0},
}};

// ----- build-time checks of the tables -----

// The tag of a row names the row's field ("[fstk]" for fstk, "[romx]" with 3 for rom3).
constexpr bool TagNamesField(const FileField& r) {
  const Tegi::OpeningTag t = Tegi::FieldOpening(r.tag, r.digit);
  if (!Tegi::IsFieldTag(std::string_view(t.data(), t.size()))) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (r.field.tag[i] != t[i + 1]) return false;
  }
  return r.field.tag[4] == '\0';
}
// Every field gives all its bytes, except the 32-bit choice indexes, which give their low ones.
constexpr bool WidthFits(const FileField& r) {
  if (r.width == r.field.size) return true;
  return r.field.size == 4 && r.field.kind == FieldKind::Signed && r.width >= 1 && r.width < 4;
}
constexpr bool RowsSound() {
  for (int g = 0; g < kGroupCount; ++g) {
    const FileSection& s = kSections[g];
    if (static_cast<int>(s.group) != g) return false;  // indexed by group
    if (s.fields.size() > kMaxSectionFields || !Tegi::IsSectionTemplate(s.tmpl)) return false;
    for (const FileField& r : s.fields) {
      if (r.field.group != s.group || !TagNamesField(r) || !WidthFits(r)) return false;
    }
  }
  return true;
}
static_assert(RowsSound());

constexpr std::size_t BytesOfSection(const FileSection& s) {
  std::size_t n = 16;  // opening tag and CR, closing tag and two CRs
  for (const FileField& f : s.fields) n += FieldBytes(f);
  return n;
}
constexpr std::size_t BytesOfFile() {
  std::size_t n = 0;
  for (const SectionRef& r : kFileOrder) n += BytesOfSection(kSections[static_cast<int>(r.group)]);
  return n;
}
static_assert(BytesOfFile() == 5014, "every configuration file is 5014 bytes long");

}  // namespace

const FileSection& SectionOf(Group group) { return kSections[static_cast<int>(group)]; }

std::span<const SectionRef, kSectionCount> FileOrder() { return kFileOrder; }

namespace {

// Where each group's records begin in file order and how many there are: the records of a
// group stand together, numbered from 1 (a group of one record: 0).
struct GroupPlace {
  int first = -1;
  int count = 0;
};
constexpr std::array<GroupPlace, kGroupCount> kPlaces = [] {
  std::array<GroupPlace, kGroupCount> places{};
  for (std::size_t i = 0; i < kFileOrder.size(); ++i) {
    GroupPlace& p = places[static_cast<std::size_t>(kFileOrder[i].group)];
    if (p.first < 0) p.first = static_cast<int>(i);
    ++p.count;
  }
  return places;
}();

constexpr bool PlacesMatchTheOrder() {
  for (std::size_t i = 0; i < kFileOrder.size(); ++i) {
    const GroupPlace& p = kPlaces[static_cast<std::size_t>(kFileOrder[i].group)];
    const int number = kFileOrder[i].number;
    if (p.first + (p.count > 1 ? number - 1 : number) != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(PlacesMatchTheOrder(), "the records of a group stand together, numbered from 1");

}  // namespace

std::size_t FileIndex(const SectionRef& section) {
  const auto g = static_cast<std::size_t>(section.group);
  if (g < kPlaces.size()) {
    const GroupPlace& p = kPlaces[g];
    const int offset = p.count > 1 ? section.number - 1 : section.number;
    if (p.first >= 0 && offset >= 0 && offset < p.count) return static_cast<std::size_t>(p.first + offset);
  }
  throw std::out_of_range("no such section");
}

std::size_t SectionBytes(Group group) { return BytesOfSection(SectionOf(group)); }
std::size_t FileBytes() { return BytesOfFile(); }

void* SectionRecord(ControllerSettings& s, const SectionRef& section) {
  return RecordOf(s, section.group, section.number > 0 ? section.number - 1 : 0);
}
const void* SectionRecord(const ControllerSettings& s, const SectionRef& section) {
  return RecordOf(s, section.group, section.number > 0 ? section.number - 1 : 0);
}

}  // namespace kvor
