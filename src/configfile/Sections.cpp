#include "configfile/Sections.h"

#include <array>
#include <stdexcept>

#include "configfile/Tegi.h"
#include "settings/Limits.h"

namespace kvor {

namespace {

// Row builders: the field, the rule, and the range that the rule checks, taken from the
// field's catalogue row. The width of a field is its size; Low() narrows the fields held as
// 32-bit integers to the low-order byte(s) that stand in the file.
constexpr FileField Row(const FieldRef& f, Accept rule, Range range = {0, 0}) { return {f, f.size, rule, range}; }
constexpr FileField Clamp(const FieldRef& f) { return Row(f, Accept::Clamp, *f.range); }
// Clamped into 0 up to the field's maximum.
constexpr FileField ClampUpToMax(const FieldRef& f) { return Row(f, Accept::Clamp, f.range->UpToMax()); }
constexpr FileField OnlyIf(const FieldRef& f) { return Row(f, Accept::OnlyIf, *f.range); }
// Taken only if at most the field's maximum.
constexpr FileField AtMost(const FieldRef& f) { return Row(f, Accept::OnlyIf, f.range->UpToMax()); }
constexpr FileField FirstByteAtMost(const FieldRef& f) { return Row(f, Accept::FirstByteOnlyIf, f.range->UpToMax()); }
constexpr FileField FirstByte(const FieldRef& f) { return Row(f, Accept::FirstByte); }
constexpr FileField Take(const FieldRef& f) { return Row(f, Accept::Unchecked); }
constexpr FileField RomId(const FieldRef& f) { return Row(f, Accept::RomId); }
constexpr FileField Low(std::uint8_t bytes, FileField row) {
  row.width = bytes;
  return row;
}

#include "settings/FieldTableMacros.h"

namespace G = Tegi;

constexpr FileField kTch[] = {
    RomId(T(rom1)), RomId(T(rom2)), RomId(T(rom3)), RomId(T(rom4)),
    RomId(T(rom5)), RomId(T(rom6)), RomId(T(rom7)), RomId(T(rom8)),
    OnlyIf(T(coun)),
    AtMost(T(chku)), AtMost(T(chni)), AtMost(T(chve)), AtMost(T(chde)),
    AtMost(T(cha1)), AtMost(T(cha2)), AtMost(T(cha3)), AtMost(T(cha4)),
    // Copied; then control bytes become spaces (TidyNames).
    Take(T(nma1)), Take(T(nma2)), Take(T(nma3)), Take(T(nma4)),
};

constexpr FileField kFst[] = {
    Clamp(F(fstk)), Clamp(F(fstc)), Clamp(F(fstd)),
    AtMost(F(fsdi)), AtMost(F(fsno)),
    Clamp(F(fsti)), Clamp(F(fsui)), Clamp(F(fsp1)),
    Clamp(F(fsa1)), Clamp(F(fsa2)), Clamp(F(fsa3)), Clamp(F(fsa4)),
};

constexpr FileField kHea[] = {
    Clamp(H(heu1)), Clamp(H(heu2)), Clamp(H(heu3)), Clamp(H(heu4)),
    Clamp(H(heu5)), Clamp(H(heu6)), Clamp(H(heu7)), Clamp(H(heu8)),
    AtMost(H(hedi)), OnlyIf(H(hedu)), Low(1, AtMost(H(hevn))),
    Clamp(H(hete)), OnlyIf(H(hetu)), Clamp(H(hepw)), AtMost(H(heno)),
    Clamp(H(hemf)), Clamp(H(heof)),
};

constexpr FileField kDis[] = {AtMost(D(dico)), Low(1, AtMost(D(dicu)))};

constexpr FileField kOt[] = {
    FirstByteAtMost(O(otkf)), Clamp(O(otst)), Low(1, AtMost(O(otsm))), ClampUpToMax(O(oper)),
    Clamp(O(obes)), Clamp(O(omis)), Clamp(O(odos)), Clamp(O(osrv)),
    FirstByteAtMost(O(ocvn)),
    Clamp(O(ospc)), Clamp(O(ostc)), Clamp(O(ospd)), Clamp(O(ostd)),
    Low(1, AtMost(O(omeo))),
    Clamp(O(optk)), Clamp(O(opcg)), Clamp(O(opct)), Clamp(O(optm)), Clamp(O(opsd)),
    OnlyIf(O(opdi)), Take(O(onva)), Take(O(onvo)),
    Clamp(O(oton)), Clamp(O(otof)),
};

constexpr FileField kDo[] = {
    FirstByte(Q(doch)), FirstByte(Q(doty)), FirstByte(Q(dooc)), Low(2, FirstByte(Q(dost))),
    Clamp(Q(dotn)), Clamp(Q(dotf)),
};

constexpr FileField kDi[] = {Take(KVOR_FIELD(DiInput, dity))};

constexpr FileField kPer[] = {
    Take(KVOR_FIELD(PerGroup, pron)), Clamp(KVOR_FIELD(PerGroup, prfc)), Clamp(KVOR_FIELD(PerGroup, prfp)),
};

constexpr FileField kPsk[] = {
    Low(1, Take(KVOR_FIELD(PskGroup, pst1))), Clamp(KVOR_FIELD(PskGroup, pshi)),
    Clamp(KVOR_FIELD(PskGroup, pslo)),        Low(1, Take(KVOR_FIELD(PskGroup, psnk))),
    Clamp(KVOR_FIELD(PskGroup, psot)),        Clamp(KVOR_FIELD(PskGroup, psfx)),
};

constexpr FileField kPsa[] = {
    Take(KVOR_FIELD(PsaGroup, psty)), Clamp(KVOR_FIELD(PsaGroup, pshi)), Clamp(KVOR_FIELD(PsaGroup, pslo)),
};

// Read in this order: the setpoint and the sensitivity follow the source read before them, and
// the minimum power the maximum.
constexpr FileField kPid[] = {
    Low(1, Take(P(pdso))),
    Row(P(pdus), Accept::PidSetpoint),
    Clamp(P(pdkp)), Clamp(P(pdki)), Clamp(P(pdkd)), Clamp(P(pdpd)), Clamp(P(pdmx)),
    Row(P(pdmn), Accept::PidMinPower, *P(pdmn).range),
    Row(P(pdse), Accept::PidSensitivity),
    Take(P(pdmd)),
};

constexpr FileField kMqt[] = {
    Take(M(mqlw)), Take(M(mqpw)), Take(M(mqlm)), Take(M(mqpm)), Take(M(mqsr)), Take(M(mqpt)),
};

#include "settings/FieldTableMacrosEnd.h"

// Names are shown and sent as they are: no control characters or zero bytes inside.
void TidyNames(void* record) {
  auto& tch = *static_cast<TchGroup*>(record);
  for (LocationName* name : {&tch.nma1, &tch.nma2, &tch.nma3, &tch.nma4}) {
    for (std::size_t i = 0; i < kNameBytes; ++i) {
      if ((*name)[i] <= 0x20) (*name)[i] = 0x20;
    }
  }
}

// A maximum read without a minimum must not end up at or below the default minimum either;
// otherwise the settings would break the rule and change when saved and opened again.
void KeepPowersApart(void* record) { KeepMinimumPowerBelowMaximum(*static_cast<PidGroup*>(record)); }

constexpr FileSection kSections[kGroupCount] = {
    {G::KTCH, Group::TCH, kTch, TidyNames}, {G::KFST, Group::FST, kFst, nullptr},
    {G::KHEA, Group::HEA, kHea, nullptr},   {G::KDIS, Group::DIS, kDis, nullptr},
    {G::KOTx, Group::OT, kOt, nullptr},     {G::KDOx, Group::DO, kDo, nullptr},
    {G::KDIx, Group::DI, kDi, nullptr},     {G::KPER, Group::PER, kPer, nullptr},
    {G::KPSK, Group::PSK, kPsk, nullptr},   {G::KPSA, Group::PSA, kPsa, nullptr},
    {G::KPID, Group::PID, kPid, KeepPowersApart}, {G::KMQT, Group::MQT, kMqt, nullptr},
};

// The one order of the sections in a file, in which the writer writes them and the reader
// reads them.
constexpr std::array<SectionRef, kSectionCount> kFileOrder = {{
    {Group::TCH, 0}, {Group::FST, 0}, {Group::HEA, 0}, {Group::DIS, 0},
    {Group::OT, 1},  {Group::OT, 2},  {Group::OT, 3},  {Group::OT, 4},
    {Group::OT, 5},  {Group::OT, 6},  {Group::OT, 7},  {Group::OT, 8},
    {Group::DO, 1},  {Group::DO, 2},  {Group::DI, 1},  {Group::DI, 2}, {Group::DI, 3},
    {Group::PER, 0}, {Group::PSK, 0}, {Group::PSA, 0}, {Group::PID, 0}, {Group::MQT, 0},
}};

// ----- build-time checks of the tables -----

// The tag of every field is four letters that make a well-formed tag.
constexpr bool TagIsSound(const FileField& r) {
  const Tegi::OpeningTag t = FieldTag(r);
  return std::string_view(r.field.tag).size() == 4 && Tegi::IsFieldTag(std::string_view(t.data(), t.size()));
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
      if (r.field.group != s.group || !TagIsSound(r) || !WidthFits(r)) return false;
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
// The two lengths appear in the compiler's message when they differ: kFileBytes in Sections.h
// is the first, what the tables give the second.
template <std::size_t Declared, std::size_t FromTables> constexpr bool FileLengthMatches() {
  static_assert(Declared == FromTables, "kFileBytes (first number) is not what the tables give (second)");
  return true;
}
static_assert(FileLengthMatches<kFileBytes, BytesOfFile()>());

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

void* SectionRecord(ControllerSettings& s, const SectionRef& section) {
  return RecordOf(s, section.group, section.number > 0 ? section.number - 1 : 0);
}
const void* SectionRecord(const ControllerSettings& s, const SectionRef& section) {
  return RecordOf(s, section.group, section.number > 0 ? section.number - 1 : 0);
}

}  // namespace kvor
