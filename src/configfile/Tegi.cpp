#include "configfile/Tegi.h"

// The tag texts and their rules are compile-time constants; what can go wrong with them is
// caught here, at build time, rather than in a file that another program cannot read.

namespace kvor::Tegi {

namespace {

constexpr bool Same(const OpeningTag& t, std::string_view s) { return std::string_view(t.data(), t.size()) == s; }
constexpr bool Same(const ClosingTag& t, std::string_view s) { return std::string_view(t.data(), t.size()) == s; }

constexpr const char* kTemplates[] = {KTCH, KFST, KHEA, KDIS, KOTx, KDOx, KDIx, KPER, KPSK, KPSA, KPID, KMQT};

constexpr bool AllTemplatesWellFormed() {
  for (const char* t : kTemplates) {
    if (!IsSectionTemplate(t)) return false;
  }
  return true;
}

}  // namespace

static_assert(AllTemplatesWellFormed());
static_assert(Same(SectionOpening(KTCH), "[KTCH]") && Same(SectionClosing(KTCH), "[/KTCH]"));
static_assert(Same(SectionOpening(KOTx, 5), "[KOT5]") && Same(SectionClosing(KOTx, 5), "[/KOT5]"));
static_assert(Same(SectionOpening(KDIx, 3), "[KDI3]") && Same(SectionClosing(KDOx, 2), "[/KDO2]"));
static_assert(Same(FieldTag("rom1"), "[rom1]") && Same(ClosingOf(FieldTag("heu8")), "[/heu8]"));
// A field's 'x' is a letter of its name, never a template's.
static_assert(Same(FieldTag("psfx"), "[psfx]") && Same(ClosingOf(FieldTag("pdmx")), "[/pdmx]"));
static_assert(IsFieldTag("[abcd]") && !IsFieldTag("[abc]") && !IsFieldTag("[/abc]"));

}  // namespace kvor::Tegi
