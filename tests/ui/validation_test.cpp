/*
 * Checks the way from what a user types to the stored settings, on the in-memory window. A fixture
 * test starts from the defaults shown by FormCreate, changes texts, list indices or check boxes,
 * runs the validator of one tab or of all tabs, and compares the refusal, the stored fields and
 * sometimes the tab, focus, sound and balloon. The validators write to the program-wide Settings
 * unless given others, so stored values that a rule depends on are set after the reset and before
 * the validator runs. The last test compares the validators' step tables with the display's
 * bindings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "settings/Limits.h"
#include "ui_test_support.h"

namespace kvor {
namespace {

using C = Control;
using Field = std::function<std::int64_t()>;

std::uint64_t ValidId(std::uint8_t family, std::uint64_t serial) { return ValidSensorId(family, serial); }
std::string Hex(std::uint64_t id) { return HexId(id); }

// Fields are copied into vectors so that EXPECT_EQ compares their contents and prints them on a
// failure; comparing the pointers would compare addresses.
std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) { return {p, p + n}; }
// Taking int lets one list mix characters and code page bytes such as 0xD3, which wouldn't fit a
// signed char without narrowing; each is cut to its low byte.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// The window after FormCreate: every control shows the defaults.
class Validation : public ::testing::Test {
 protected:
  // Settings outlives a single test, so it is put back before FormCreate displays it; in the other
  // order the controls would show what the previous test left. The Wi-Fi and MQTT part gets its
  // start values by an assignment of its own.
  void SetUp() override {
    Settings = ControllerSettings{};
    Settings.MQT = BuiltInMqtStartValues();
    FormCreate(form);
  }
  void TearDown() override { ResetToDefaults(); }

  OtSeries& Shown() { return Settings.OT[static_cast<std::size_t>(form.ItemIndex(C::ComboBox19))]; }

  FormState form;
};

// ----- numbers ----------------------------------------------------------------------------

TEST_F(Validation, NumbersAreScaledExactlyClampedAndTruncated) {
  // `field` reads its setting when it is called, after the validator has run; a plain value in the
  // table would be the one from before. It returns 64 bits, so unsigned and signed fields of
  // different widths are compared by value.
  struct Case {
    C edit;
    const char* text;
    int page;
    Field field;
    std::int64_t stored;
  };
  // The text is scaled, cut toward zero and held to the field's range. "0,29" in hundredths must
  // give 29: in binary floating point 0.29 * 100 can fall just below 29 and be cut to 28. "99,95"
  // in tenths is 999.5 and gives 999, "-1,55" gives -15 and not -16. Exponents far beyond a
  // floating-point type still end at a bound: "1E39" gives 1500, "7e-99999" gives 0.
  const Case cases[] = {
      {C::Edit48, "0,29", 7, [] { return Settings.PID.pdkp; }, 29},
      {C::Edit48, "0,53", 7, [] { return Settings.PID.pdkp; }, 53},
      {C::Edit48, "99,99", 7, [] { return Settings.PID.pdkp; }, 9999},
      {C::Edit14, "99,95", 1, [] { return Settings.FST.fstk; }, 999},
      {C::Edit14, "200", 1, [] { return Settings.FST.fstk; }, 1500},
      {C::Edit14, "-5", 1, [] { return Settings.FST.fstk; }, 0},
      {C::Edit14, "150", 1, [] { return Settings.FST.fstk; }, 1500},  // a bound stays
      {C::Edit14, "150,01", 1, [] { return Settings.FST.fstk; }, 1500},
      {C::Edit14, "0", 1, [] { return Settings.FST.fstk; }, 0},
      {C::Edit14, " +12,5 ", 1, [] { return Settings.FST.fstk; }, 125},
      {C::Edit14, ",5", 1, [] { return Settings.FST.fstk; }, 5},
      {C::Edit14, ",", 1, [] { return Settings.FST.fstk; }, 0},
      {C::Edit14, "12,", 1, [] { return Settings.FST.fstk; }, 120},
      {C::Edit14, "1,25e1", 1, [] { return Settings.FST.fstk; }, 125},
      {C::Edit14, "1E39", 1, [] { return Settings.FST.fstk; }, 1500},
      {C::Edit14, "1e999999999999999999999", 1, [] { return Settings.FST.fstk; }, 1500},
      {C::Edit14, "-1E39", 1, [] { return Settings.FST.fstk; }, 0},
      {C::Edit14, "7e-99999", 1, [] { return Settings.FST.fstk; }, 0},
      {C::Edit17, "1e2", 1, [] { return Settings.FST.fsui; }, 99},
      {C::Edit1, "0,9", 1, [] { return Settings.FST.fsti; }, 1},  // below the minimum
      {C::Edit1, "998,9", 1, [] { return Settings.FST.fsti; }, 998},
      {C::Edit21, "0,251", 2, [] { return Settings.HEA.hemf; }, 251},
      {C::Edit21, "1,0859", 2, [] { return Settings.HEA.hemf; }, 1085},
      {C::Edit22, "-15", 2, [] { return Settings.HEA.heof; }, -150},
      {C::Edit22, "-20", 2, [] { return Settings.HEA.heof; }, -150},
      {C::Edit22, "-1,55", 2, [] { return Settings.HEA.heof; }, -15},  // toward zero
      {C::Edit22, "14,99", 2, [] { return Settings.HEA.heof; }, 149},
      {C::Edit43, "-0,95", 6, [] { return Settings.PSK.psot; }, -9},
      {C::Edit43, "-0,05", 6, [] { return Settings.PSK.psot; }, 0},
      {C::Edit43, "-0,85", 6, [] { return Settings.PSK.psot; }, -8},
      {C::Edit41, "650", 6, [] { return Settings.PSK.pshi; }, 65000},
      {C::Edit41, "0,07", 6, [] { return Settings.PSK.pshi; }, 7},
      {C::Edit23, "3600,5", 4, [] { return Settings.OT[0].oper; }, 3600},
      {C::Edit39, "2001", 5, [] { return Settings.PER.prfc; }, 2000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(ControlName(k.edit)) + " \"" + k.text + "\"");
    Settings.MQT = BuiltInMqtStartValues();  // nothing left from the case before
    FormCreate(form);
    // Typed after FormCreate, which would otherwise overwrite it; the other controls of the tab
    // hold displayed defaults, so the case's own text is the one under test.
    form.SetText(k.edit, k.text);
    EXPECT_EQ(ValidatePage(form, k.page), C::None);
    EXPECT_EQ(k.field(), k.stored);
  }
  // The two's complement of the signed fields, in their widths.
  form.SetText(C::Edit22, "-15");
  // -15 in tenths is -150, and 65536 - 150 = 65386 = 0xFF6A in 16 bits. -0,9 is -9, and 256 - 9 =
  // 247 = 0xF7 in 8 bits.
  form.SetText(C::Edit43, "-0,9");
  ASSERT_EQ(Edit_to_data_HEA(form), C::None);
  ASSERT_EQ(Edit_to_data_PRS(form), C::None);
  std::uint8_t heof[2], psot[1];
  std::memcpy(heof, &Settings.HEA.heof, 2);
  std::memcpy(psot, &Settings.PSK.psot, 1);
  // The bytes are put together low byte first, the order in which a little-endian machine keeps
  // them in memory.
  EXPECT_EQ(heof[0] | heof[1] << 8, 0xFF6A);
  EXPECT_EQ(psot[0], 0xF7);
}

TEST_F(Validation, TextsThatAreNoNumbersAreRefusedAndKeepTheField) {
  // The separator is a comma here, so "95.0" is refused like a text with letters. A space between
  // digits, a second comma, an exponent without digits, hexadecimal notation and digits that
  // aren't ASCII are no numbers either, though "1,25e1" and spaces around a number are accepted in
  // the test above.
  const char* refused[] = {"", " ", "+", "-", "95.0", "1.234,5", "1 000", "12a", "1e", "e5",
                           ",,", "1,2,3", "1e+", "--1", "0x10", "١٢"};
  for (const char* text : refused) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    FormCreate(form);
    // A value that the refused text can't produce, stored after FormCreate: if it is still there
    // afterwards, the validator didn't touch the field, neither with a 0 nor with a default.
    Settings.FST.fstc = 777;
    form.SetText(C::Edit15, text);
    EXPECT_EQ(Edit_to_data_FST(form), C::Edit15);
    EXPECT_EQ(Settings.FST.fstc, 777);
  }
  // Only the locale's separator counts.
  form.SetDecimalSeparator(".");
  // The other controls of the tab still hold texts written with a comma. Showing the settings
  // again writes them with the new separator; without that a control ahead of Edit15 would be
  // refused first.
  ShowSettings(form);
  form.SetText(C::Edit15, "95.5");
  EXPECT_EQ(Edit_to_data_FST(form), C::None);
  EXPECT_EQ(Settings.FST.fstc, 955);
  form.SetText(C::Edit15, "95,5");
  EXPECT_EQ(Edit_to_data_FST(form), C::Edit15);
}

// Showing a stored value and taking it again changes nothing, for every value of a field of
// each scale (and of the signed fields), through the real display and validators.
TEST_F(Validation, EveryShownValueIsTakenBackUnchanged) {
  // `range` is in stored units, not in those on the screen: a step of 1 is 0.01, 0.1 or 0.001 of
  // what is shown. `show` fills the controls of the tab `page`, which ValidatePage then takes
  // back.
  struct Case {
    const char* what;
    std::function<void(std::int64_t)> set;
    Field get;
    Range range;
    void (*show)(Controls&, const ControllerSettings&);
    int page;
  };
  const Case cases[] = {
      {"0.01: PSK pshi", [](std::int64_t v) { Settings.PSK.pshi = static_cast<std::uint16_t>(v); },
       [] { return Settings.PSK.pshi; }, Limits::PSK::pshi, ShowPressure, 6},
      {"0.1: fstk", [](std::int64_t v) { Settings.FST.fstk = static_cast<std::uint16_t>(v); },
       [] { return Settings.FST.fstk; }, Limits::fstk, ShowStopSetpoints, 1},
      {"0.001: hemf", [](std::int64_t v) { Settings.HEA.hemf = static_cast<std::uint16_t>(v); },
       [] { return Settings.HEA.hemf; }, Limits::hemf, ShowHeater, 2},
      {"signed 0.1: heof", [](std::int64_t v) { Settings.HEA.heof = static_cast<std::int16_t>(v); },
       [] { return Settings.HEA.heof; }, Limits::heof, ShowHeater, 2},
      {"signed 0.1: psot", [](std::int64_t v) { Settings.PSK.psot = static_cast<std::int8_t>(v); },
       [] { return Settings.PSK.psot; }, Limits::psot, ShowPressure, 6},
  };
  // Both separators are tried because the display writes the separator and the validator reads it:
  // the two must agree on it.
  for (const char* separator : {",", "."}) {
    form.SetDecimalSeparator(separator);
    // Puts the new separator into the texts of the whole window, so that what the loop below
    // doesn't show again on its own is readable too.
    ShowSettings(form);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + " with \"" + separator + "\"");
      int changed = 0;
      // Both ends of the range are included. The counter is wider than the fields, so the step
      // past the maximum ends the loop and doesn't wrap around.
      for (std::int64_t v = k.range.min; v <= k.range.max; ++v) {
        k.set(v);
        k.show(form, Settings);
        ASSERT_EQ(ValidatePage(form, k.page), C::None);
        // Counts every value that came back changed but prints the first three; a fault in the
        // scale could otherwise print tens of thousands of lines. `changed` grows only on a
        // mismatch, because && skips its right side otherwise.
        if (k.get() != v && ++changed <= 3) ADD_FAILURE() << v << " came back as " << k.get();
      }
      EXPECT_EQ(changed, 0);
    }
  }
}

// ----- the dispatcher ---------------------------------------------------------------------

TEST_F(Validation, AllTabsTakenWithoutASignal) {
  // The open tab is 3 while the focus is given to a control of tab 1. A successful run must leave
  // both alone, so neither may be moved just to read a tab.
  form.SetActivePage(3);
  form.SetFocus(C::Edit14);
  form.SetText(C::Edit14, "50");
  EXPECT_TRUE(Edit_to_data_all(form));
  EXPECT_EQ(Settings.FST.fstk, 500);
  EXPECT_EQ(form.ActivePage(), 3);
  EXPECT_EQ(form.Focused(), C::Edit14);
  EXPECT_EQ(form.ErrorSoundCount(), 0);
}

TEST_F(Validation, TheFirstRefusalOpensItsTabAndTheEarlierOnesStayTaken) {
  form.SetText(C::Edit10, "Улица");                // tab 0
  form.SetText(C::Edit3, "280000000000001E");
  const std::uint64_t id = ValidId(0x28, 0xABCDEF);
  form.SetText(C::Edit5, Hex(id));
  form.SetText(C::Edit14, "60,5");                 // tab 1, before the refusal
  form.SetText(C::Edit15, "95.0");                 // refused with a comma
  form.SetText(C::Edit16, "12");                   // after it: not taken
  form.SetText(C::Edit19, "50");                   // a later tab: not taken
  // Kept before the run, since the expectation is that these fields don't change, whatever their
  // defaults are.
  const std::uint16_t fstd = Settings.FST.fstd, hete = Settings.HEA.hete;
  ASSERT_EQ(form.ActivePage(), 0);

  // The tabs are taken in order and the first refusal ends the run: tab 0 and the part of tab 1
  // ahead of Edit15 are stored, Edit16 and tab 2 are not. Nothing is rolled back.
  EXPECT_FALSE(Edit_to_data_all(form));
  EXPECT_EQ(form.ActivePage(), 1);
  EXPECT_EQ(form.Focused(), C::Edit15);
  EXPECT_EQ(form.ErrorSoundCount(), 1);
  // "Улица" in code page 1251 takes five bytes; the sixth is a space, which fills the name up to
  // its width.
  EXPECT_EQ(Bytes(Settings.TCH.nma1.data(), 6), Bytes({0xD3, 0xEB, 0xE8, 0xF6, 0xE0, 0x20}));
  EXPECT_EQ(Settings.TCH.rom4, id);
  EXPECT_EQ(Settings.FST.fstk, 605);
  EXPECT_EQ(Settings.FST.fstd, fstd);
  EXPECT_EQ(Settings.HEA.hete, hete);
}

// ValidateAll only reports: the tab and the refusal, with its reason, and no signal.
TEST_F(Validation, ValidateAllNamesTheTabAndTheReasonWithoutASignal) {
  // Tab 5 is refused while tab 0 is open, so a validator that moved the window to the refusal
  // would show up in the checks of the page and the balloon below.
  form.SetText(C::Edit39, "много");
  const PageRefusal refused = ValidateAll(form);
  EXPECT_EQ(refused.page, 5);
  EXPECT_EQ(refused.refusal.control, C::Edit39);
  EXPECT_EQ(refused.refusal.reason, RefusalReason::NotANumber);
  // The refusal carries the range of the field, from which the words about what is allowed are
  // made.
  EXPECT_EQ(refused.refusal.limits, Limits::prfc);
  EXPECT_EQ(form.ActivePage(), 0);
  EXPECT_EQ(form.ErrorSoundCount(), 0);
  EXPECT_FALSE(form.ShownBalloon().has_value());
  form.SetText(C::Edit39, "100");
  EXPECT_FALSE(ValidateAll(form).refusal.Refused());
}

// Display and validation work on the settings they are given; the program's stay as they are.
TEST_F(Validation, OtherSettingsAreShownAndTakenWithoutTouchingTheProgramsOwn) {
  ResetToDefaults();
  const ControllerSettings before = Settings;
  // `other` starts as a copy and then differs in three fields, so if display or validation used
  // the program's settings by mistake, the texts or the final comparison would show it.
  ControllerSettings other = Settings;
  other.FST.fstk = 1234;
  other.PID.pdso = 2;  // a temperature source: the setpoint with one decimal
  other.PID.pdus = 750;
  ShowSettings(form, other);
  // 1234 tenths read "123,4". The setpoint 750 reads "75,0" because source 2 in `other` gives one
  // decimal; with an analog source the same 750 would be hundredths.
  EXPECT_EQ(form.Text(C::Edit14), "123,4");
  EXPECT_EQ(form.Text(C::Edit47), "75,0");

  form.SetText(C::Edit14, "50");
  form.SetText(C::Edit47, "12,34");
  EXPECT_TRUE(Edit_to_data_all(form, other));
  EXPECT_EQ(other.FST.fstk, 500);
  // "12,34" in tenths is 123.4 and is cut to 123; in hundredths it would be 1234.
  EXPECT_EQ(other.PID.pdus, 123);  // in the scale of the source of `other`
  // The images of the two settings are compared, so a change in any field that the image holds is
  // noticed and not just one in the two fields typed here.
  EXPECT_EQ(WriteConfigImage(Settings), WriteConfigImage(before));
}

TEST_F(Validation, ARefusalOnALaterTabWhileTab0IsOpen) {
  form.SetText(C::Edit39, "много");
  EXPECT_FALSE(Edit_to_data_all(form));
  EXPECT_EQ(form.ActivePage(), 5);
  EXPECT_EQ(form.Focused(), C::Edit39);
  EXPECT_EQ(form.ErrorSoundCount(), 1);
}

// ----- sensor ids -------------------------------------------------------------------------

TEST_F(Validation, SensorIds) {
  struct Case {
    std::string text;
    bool taken;
    std::uint64_t stored;  // when taken
  };
  // Computed and not written out, because the check byte depends on the family code as well as the
  // serial number. The id of sixteen zeros needs no such help: the check byte of zeros is 0.
  const std::uint64_t family10 = ValidId(0x10, 0x123456789ABCULL);
  const Case cases[] = {
      {"280000000000001E", true, 0x280000000000001EULL},
      {"0000000000000000", true, 0},
      {Hex(family10), true, family10},  // any family code
      {"28FFFFFFFFFFFFFF", false, 0},    // wrong check byte
      {"280000000000001e", false, 0},    // lower case
      {"280000000000001", false, 0},     // 15 characters
      {"280000000000001E0", false, 0},   // 17
      {" 280000000000001E", false, 0},
      {"28000000000000G1", false, 0},
      {"", false, 0},
      {"28000000000000\u04101", false, 0},  // a Cyrillic А
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A value that none of the accepted texts gives, so that a refusal which wrote to the field,
    // even a 0, would be seen.
    std::uint64_t field = 0x1111;
    EXPECT_EQ(Hex_to_rom(k.text, field), k.taken);
    EXPECT_EQ(field, k.taken ? k.stored : 0x1111);
  }
}

TEST_F(Validation, EverySensorIdIsTriedAndTheLowestRefusedIsNamed) {
  const C edits[] = {C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8, C::Edit9};
  std::uint64_t* fields[] = {&Settings.TCH.rom1, &Settings.TCH.rom2, &Settings.TCH.rom3,
                             &Settings.TCH.rom4, &Settings.TCH.rom5, &Settings.TCH.rom6,
                             &Settings.TCH.rom7, &Settings.TCH.rom8};
  // Each control gets its own serial number, 100 to 107, so an id stored into a neighbour's field
  // would fail the comparison below.
  for (int i = 0; i < 8; ++i) form.SetText(edits[i], Hex(ValidId(0x28, 100 + static_cast<unsigned>(i))));
  form.SetText(C::Edit4, "28FFFFFFFFFFFFFF");  // sensor 3
  form.SetText(C::Edit7, "bad");               // sensor 6
  // Two ids are bad, and the one earlier on the tab is named. The validator must go on past it all
  // the same: sensors 4, 5, 7 and 8 are expected to be stored.
  EXPECT_EQ(Edit_to_data_TCH(form), C::Edit4);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    const bool refused = i == 2 || i == 5;
    // The refused sensors, 3 and 6, keep the default that the field held before the run.
    EXPECT_EQ(*fields[i], refused ? kDefaultRom : ValidId(0x28, 100 + static_cast<unsigned>(i)));
  }
  // One channel in use: the eighth id is still checked.
  FormCreate(form);
  // Index 0 stands for one channel, since the count stored is the index plus 1. It is stored even
  // though the tab ends with a refusal.
  form.SetItemIndex(C::ComboBox9, 0);
  form.SetText(C::Edit9, "");
  EXPECT_EQ(Edit_to_data_TCH(form), C::Edit9);
  EXPECT_EQ(Settings.TCH.coun, 1);
}

// ----- names and Wi-Fi/MQTT texts ---------------------------------------------------------

TEST_F(Validation, LocationNames) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  // Shorter names are filled with spaces to six bytes and a tab becomes a space. Ё and № have
  // bytes of their own in code page 1251, 0xA8 and 0xB9, outside the run of the other Cyrillic
  // letters.
  const Case cases[] = {
      {"Спирт", Bytes({0xD1, 0xEF, 0xE8, 0xF0, 0xF2, 0x20})},
      {"Радиат", Bytes({0xD0, 0xE0, 0xE4, 0xE8, 0xE0, 0xF2})},  // six characters, no terminator
      {"", Bytes({0x20, 0x20, 0x20, 0x20, 0x20, 0x20})},
      {"A\tB", Bytes({'A', 0x20, 'B', 0x20, 0x20, 0x20})},
      {"Ёж №1", Bytes({0xA8, 0xE6, 0x20, 0xB9, '1', 0x20})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    form.SetText(C::Edit13, k.text);
    EXPECT_EQ(Edit_to_data_TCH(form), C::None);
    EXPECT_EQ(Bytes(Settings.TCH.nma4.data(), 6), k.bytes);
    EXPECT_EQ(Settings.TCH.nma4[6], 0);  // the terminator behind the field stays
  }
}

// A name that would be stored other than typed is refused, and its field keeps its value: more
// characters than it holds, a character that code page 1251 lacks (it would become "?"), bytes
// that are no UTF-8 (kvorcfg's arguments may hold any).
TEST_F(Validation, LocationNamesThatWouldBeStoredOtherwiseAreRefused) {
  form.SetText(C::Edit13, "Спирт");
  ASSERT_EQ(Edit_to_data_TCH(form), C::None);
  // Taken from a name stored successfully and not from the default, so that a refusal which put
  // the default back would differ from it.
  const LocationName kept = Settings.TCH.nma4;
  struct Case {
    const char* text;
    RefusalReason reason;
    std::size_t position;
  };
  // The position counts characters from 1, not bytes: in "Сад" followed by an emoji the three
  // letters take six bytes, yet the position is 4. A byte that starts no valid sequence, or a
  // sequence broken off as in "a\xC3", counts as one character. Too long a text has no single
  // culprit, so its position is 0.
  const Case cases[] = {
      {"Радиатор", RefusalReason::TextTooLong, 0},
      {"Über", RefusalReason::TextCharacter, 1},
      {"Сад\xF0\x9F\x98\x80", RefusalReason::TextCharacter, 4},
      {"ab\xFF", RefusalReason::TextCharacter, 3},
      {"a\xC3", RefusalReason::TextCharacter, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    form.SetText(C::Edit13, k.text);
    const Refusal r = Edit_to_data_TCH(form);
    EXPECT_EQ(r.control, C::Edit13);
    EXPECT_EQ(r.reason, k.reason);
    EXPECT_EQ(r.position, k.position);
    EXPECT_EQ(r.characters, TextCharacters::CodePage);
    EXPECT_EQ(Settings.TCH.nma4, kept);
  }
  // The rest of the tab is taken all the same, the sensor ids too.
  form.SetText(C::Edit13, "Über");
  // The control of sensor 2 comes ahead of the name and the list of ComboBox8 is set as well, so
  // the checks below show that a refused name stops neither.
  form.SetText(C::Edit3, HexId(ValidSensorId(0x28, 0x4242)));
  form.SetItemIndex(C::ComboBox8, 5);
  EXPECT_EQ(Edit_to_data_TCH(form), C::Edit13);
  EXPECT_EQ(Settings.TCH.rom2, ValidSensorId(0x28, 0x4242));
  EXPECT_EQ(Settings.TCH.cha4, 5);
}

TEST_F(Validation, WifiAndMqttTexts) {
  // `stored` is compared for refused texts too: these fields differ from the others in that what
  // can be stored of a refused text is stored.
  struct Case {
    C edit;
    std::string text;
    bool taken;
    std::uint8_t* field;
    std::size_t width;
    std::vector<std::uint8_t> stored;  // the whole field afterwards
  };
  // Builds the expected field: `head`, then zeros up to the tail, then `tail`, the bytes at the
  // end that the validator mustn't write. For "home" in 14 bytes these are 4 letters, 9 zeros and
  // one 0x55.
  auto zeros = [](std::size_t n, std::vector<std::uint8_t> head, std::vector<std::uint8_t> tail = {}) {
    head.resize(n - tail.size(), 0);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<std::uint8_t> thirteen(13);
  // The letters A to M, the 13 characters that remain of the texts of 14 in the table.
  for (int i = 0; i < 13; ++i) thirteen[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + i);
  std::vector<std::uint8_t> twentyEight(28, 'x');
  const Case cases[] = {
      {C::Edit73, "home", true, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({'h', 'o', 'm', 'e'}), {0x55})},
      {C::Edit73, "", true, Settings.MQT.mqlw.data(), 14, zeros(14, {}, {0x55})},
      {C::Edit73, " z", true, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({' ', 'z'}), {0x55})},
      // Refused, and still stored.
      {C::Edit73, "Сеть", false, Settings.MQT.mqlw.data(), 14,
       zeros(14, Bytes({0xD1, 0xE5, 0xF2, 0xFC}), {0x55})},
      {C::Edit73, "a~b", false, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({'a', '~', 'b'}), {0x55})},
      {C::Edit73, "{", false, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({'{'}), {0x55})},
      // A character that code page 1251 lacks is no Latin letter either.
      {C::Edit73, "café", false, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({'c', 'a', 'f', '?'}), {0x55})},
      // 14 characters are refused (the 14th would be dropped); 13 are stored, the 14th byte is
      // left as it was.
      {C::Edit74, "ABCDEFGHIJKLMN", false, Settings.MQT.mqpw.data(), 14, zeros(14, thirteen, {0x55})},
      {C::Edit77, "ABCDEFGHIJKLMЖ", false, Settings.MQT.mqlm.data(), 14, zeros(14, thirteen, {0x55})},
      {C::Edit77, "ABCDEFGHIJKLM", true, Settings.MQT.mqlm.data(), 14, zeros(14, thirteen, {0x55})},
      {C::Edit78, "pass", true, Settings.MQT.mqpm.data(), 14, zeros(14, Bytes({'p', 'a', 's', 's'}), {0x55})},
      {C::Edit75, std::string(30, 'x'), false, Settings.MQT.mqsr.data(), 30, zeros(30, twentyEight, {0x55, 0x55})},
      {C::Edit75, std::string(28, 'x'), true, Settings.MQT.mqsr.data(), 30, zeros(30, twentyEight, {0x55, 0x55})},
      // No UTF-8.
      {C::Edit73, "ab\xFF", false, Settings.MQT.mqlw.data(), 14, zeros(14, Bytes({'a', 'b', '?'}), {0x55})},
      {C::Edit75, "broker.lan", true, Settings.MQT.mqsr.data(), 30,
       zeros(30, Bytes({'b', 'r', 'o', 'k', 'e', 'r', '.', 'l', 'a', 'n'}), {0x55, 0x55})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(ControlName(k.edit)) + " \"" + k.text + "\"");
    Settings.MQT = BuiltInMqtStartValues();  // nothing left from the case before
    FormCreate(form);
    // The fill comes after FormCreate and before the validator. Zeros found afterwards were
    // therefore written by the validator, and a 0x55 shows a byte it left alone.
    std::memset(k.field, 0x55, k.width);  // what was there before
    form.SetText(k.edit, k.text);
    EXPECT_EQ(Edit_to_data_MQT(form), k.taken ? C::None : k.edit);
    // The whole width is compared, so a longer text from before can't remain behind a shorter one
    // unnoticed, nor can a write into the reserved end.
    EXPECT_EQ(Bytes(k.field, k.width), k.stored);
  }
  // A refusal stops the tab: the port behind it is not taken.
  FormCreate(form);
  form.SetText(C::Edit73, "Сеть");
  form.SetText(C::Edit76, "1");
  EXPECT_EQ(Edit_to_data_MQT(form), C::Edit73);
  // "1" was a valid port, so only the refusal ahead of it explains that the start value is still
  // there.
  EXPECT_EQ(Settings.MQT.mqpt, BuiltInMqtStartValues().mqpt);
}

TEST_F(Validation, Ports) {
  struct Case {
    const char* text;
    bool taken;
    std::uint16_t stored;
  };
  // The port is read more strictly than the scaled numbers: a space ahead of it, a fraction or an
  // exponent is refused, and a value outside 0..65535 isn't moved to the nearest bound. Cut to 16
  // bits, 65536 would be 0 and -65537 would be 65535, both of which look like usable ports.
  const Case cases[] = {
      {"1883", true, 1883},   {"65535", true, 65535}, {"+80", true, 80},  {"0", true, 0},
      // Beyond the field: refused, not stored as another port (70000 as 4464).
      {"70000", false, 0},    {"-1", false, 0},       {"65536", false, 0},
      {"99999999999999999999999", false, 0},         {"-65537", false, 0},
      {"12a", false, 0},      {"", false, 0},        {"-", false, 0},
      {" 80", false, 0},      {"8,0", false, 0},     {"1e3", false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A port that no case stores, so that a refusal is seen to keep what was there.
    Settings.MQT.mqpt = 4242;
    form.SetText(C::Edit76, k.text);
    EXPECT_EQ(Edit_to_data_MQT(form), k.taken ? C::None : C::Edit76);
    EXPECT_EQ(Settings.MQT.mqpt, k.taken ? k.stored : 4242);
  }
}

// ----- lists and check boxes --------------------------------------------------------------

TEST_F(Validation, NoSelectionGivesAllBitsSetAtTheFieldsWidth) {
  // An index of -1 means that nothing is selected. It isn't refused: the run succeeds, and each
  // field holds -1 as far as its width and its rule allow.
  form.SetItemIndex(C::ComboBox1, -1);
  form.SetItemIndex(C::ComboBox11, -1);
  form.SetItemIndex(C::ComboBox14, -1);
  form.SetItemIndex(C::ComboBox27, -1);
  EXPECT_TRUE(Edit_to_data_all(form));
  EXPECT_EQ(Settings.TCH.chde, 0xFF);     // one byte
  EXPECT_EQ(Settings.FST.fsno, 0);        // index + 1
  EXPECT_EQ(Settings.HEA.hevn, -1);       // 32 bits, all set
  EXPECT_EQ(Settings.DO[0].doty, 1);      // both bits of -1
  EXPECT_EQ(Settings.DO[0].dooc, 1);
}

// The editable lists take only their items: a typed text that is none, or none at all, would be
// stored as no choice (coun 0, psnk all bits set).
TEST_F(Validation, AnEditableListsTextMustBeOneOfItsItems) {
  const struct {
    C list;
    const char* text;
    int page;
    RefusalReason reason;
  } cases[] = {
      {C::ComboBox9, "9", 0, RefusalReason::NotAnItem},
      {C::ComboBox9, "", 0, RefusalReason::Empty},
      {C::ComboBox9, " 5", 0, RefusalReason::NotAnItem},
      {C::ComboBox33, "x", 6, RefusalReason::NotAnItem},  // a Latin x, the item is Cyrillic
      {C::ComboBox33, "", 6, RefusalReason::Empty},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(ControlName(k.list)) + " \"" + k.text + "\"");
    FormCreate(form);
    // Taken before the validator runs; both lists' fields are compared for each case, so a refusal
    // in one is also seen to leave the other alone.
    const ControllerSettings before = Settings;
    form.SetText(k.list, k.text);
    const Refusal r = ValidatePage(form, k.page);
    EXPECT_EQ(r.control, k.list);
    EXPECT_EQ(r.reason, k.reason);
    // The refusal brings the items of the list along, which the words about what is allowed then
    // name.
    EXPECT_EQ(r.items, form.Items(k.list));
    EXPECT_EQ(Settings.TCH.coun, before.TCH.coun);
    EXPECT_EQ(Settings.PSK.psnk, before.PSK.psnk);
  }
  FormCreate(form);
  form.SetText(C::ComboBox9, "5");
  // The Cyrillic letter, written as an escape because it looks the same as the Latin x refused
  // above. It is the first item, hence 0 below.
  form.SetText(C::ComboBox33, "\u0445");
  EXPECT_TRUE(Edit_to_data_all(form));
  EXPECT_EQ(Settings.TCH.coun, 5);
  EXPECT_EQ(Settings.PSK.psnk, 0);
}

TEST_F(Validation, ListsAndCheckBoxes) {
  form.SetItemIndex(C::ComboBox9, 4);
  form.SetItemIndex(C::ComboBox4, 8);     // "K"
  form.SetItemIndex(C::ComboBox13, 8);    // "П"
  form.SetItemIndex(C::ComboBox16, 1);
  form.SetItemIndex(C::ComboBox29, 2);    // "оНР"
  form.SetItemIndex(C::ComboBox27, 1);    // "НЗ"
  form.SetItemIndex(C::ComboBox38, 2);
  form.SetChecked(C::CheckBox3, true);
  form.SetChecked(C::CheckBox5, false);
  form.SetItemIndex(C::ComboBox32, 1);
  EXPECT_TRUE(Edit_to_data_all(form));
  // Some fields store the index and others the index plus 1: index 4 gives coun 5 and ComboBox13's
  // index 8 gives hedu 9, while ComboBox4's index 8 stays 8 in chku.
  EXPECT_EQ(Settings.TCH.coun, 5);
  EXPECT_EQ(Settings.TCH.chku, 8);
  EXPECT_EQ(Settings.HEA.hedu, 9);
  EXPECT_EQ(Settings.HEA.heno, 1);
  // One list index is split into two fields, its lowest bit into doty and the next into dooc:
  // index 2 (binary 10) gives 0 and 1, index 1 (binary 01) gives 1 and 0. That is why no
  // selection, -1, sets both.
  EXPECT_EQ(Settings.DO[1].doty, 0);
  EXPECT_EQ(Settings.DO[1].dooc, 1);
  EXPECT_EQ(Settings.DO[0].doty, 1);
  EXPECT_EQ(Settings.DO[0].dooc, 0);
  EXPECT_EQ(Settings.DO[1].dost, 2);
  EXPECT_EQ(Settings.PER.pron, 1);
  EXPECT_EQ(Settings.PSA.psty, 0);
  EXPECT_EQ(Settings.DI[2].dity, 1);
}

// ----- the take-off series ----------------------------------------------------------------

TEST_F(Validation, OnlyTheSeriesNamedIsWritten) {
  form.SetText(C::Edit23, "77");
  const OtSeries before = Settings.OT[0];
  // The series is named by the caller and not by the selector in the window, so the typed text can
  // go to series 5 while series 0 keeps its values.
  EXPECT_EQ(Edit_to_data_OT(form, 5), C::None);
  EXPECT_EQ(Settings.OT[5].oper, 77);
  EXPECT_EQ(std::memcmp(&Settings.OT[0], &before, sizeof before), 0);
  // An index that names no series takes nothing.
  form.SetText(C::Edit23, "not a number");
  // The text would be refused if it were read. No refusal for 8 or -1 shows that the index is
  // checked first, before an element outside the eight series could be written.
  EXPECT_EQ(Edit_to_data_OT(form, 8), C::None);
  EXPECT_EQ(Edit_to_data_OT(form, -1), C::None);
}

TEST_F(Validation, SeriesRules) {
  // `type` may change the stored settings as well as the controls, because some rules compare what
  // is typed with what is stored. `refused` is None where the tab is expected to be taken, and
  // `check` looks at the fields afterwards.
  struct Case {
    const char* what;
    std::function<void(FormState&)> type;
    C refused;
    std::function<void()> check;
  };
  // The stop is compared with the start stored before, then the start with the stop just stored.
  // With ostc 15, a stop "2,0" passes and is stored as 20; a start "2,0" is then not below 20 and
  // is refused, leaving ospc 20 and ostc 15. The comparison uses stored units: "1,55" becomes 15
  // and isn't above 15, and "99" is first held to 350. The minimum speed differs: "3,05" is above
  // "3" although both would be stored as 30. Switch-off isn't refused but lowered: 450 against 400
  // becomes 399.
  const Case cases[] = {
      {"minimum speed above the initial speed",
       [](FormState& f) { f.SetText(C::Edit24, "3,0"); f.SetText(C::Edit25, "3,5"); }, C::Edit25,
       [] { EXPECT_EQ(Settings.OT[0].obes, 30); }},
      {"minimum speed equal to the initial speed", [](FormState& f) { f.SetText(C::Edit24, "3,0"); f.SetText(C::Edit25, "3,0"); },
       C::None, [] { EXPECT_EQ(Settings.OT[0].omis, 30); }},
      {"minimum speed compared exactly with the initial speed", [](FormState& f) { f.SetText(C::Edit24, "3"); f.SetText(C::Edit25, "3,05"); },
       C::Edit25, [] {}},
      {"stop compared with the stored start",
       [](FormState& f) { Settings.OT[0].ostc = 15; f.SetText(C::Edit27, "1,0"); f.SetText(C::Edit28, "0,5"); },
       C::Edit27, [] { EXPECT_EQ(Settings.OT[0].ostc, 15); }},
      {"stop above the stored start only before truncation",
       [](FormState& f) { Settings.OT[0].ostc = 15; f.SetText(C::Edit27, "1,55"); f.SetText(C::Edit28, "0,5"); },
       C::Edit27, [] {}},
      {"stop above the start, then a start not below the stop just stored",
       [](FormState& f) { Settings.OT[0].ostc = 15; f.SetText(C::Edit27, "2,0"); f.SetText(C::Edit28, "2,0"); },
       C::Edit28, [] { EXPECT_EQ(Settings.OT[0].ospc, 20); EXPECT_EQ(Settings.OT[0].ostc, 15); }},
      {"stop above the start and start below the stop",
       [](FormState& f) { Settings.OT[0].ostc = 15; f.SetText(C::Edit27, "1,6"); f.SetText(C::Edit28, "1,59"); },
       C::None, [] { EXPECT_EQ(Settings.OT[0].ospc, 16); EXPECT_EQ(Settings.OT[0].ostc, 15); }},
      {"difference stop compared with the stored start",
       [](FormState& f) { Settings.OT[0].ostd = 15; f.SetText(C::Edit29, "1,5"); f.SetText(C::Edit30, "0,5"); },
       C::Edit29, [] { EXPECT_EQ(Settings.OT[0].ostd, 15); }},
      {"difference start not below the stop just stored",
       [](FormState& f) { Settings.OT[0].ostd = 5; f.SetText(C::Edit29, "3"); f.SetText(C::Edit30, "3"); },
       C::Edit30, [] { EXPECT_EQ(Settings.OT[0].ospd, 30); }},
      {"stop compared with the start after clamping",
       [](FormState& f) { Settings.OT[0].ostc = 350; f.SetText(C::Edit27, "99"); }, C::Edit27, [] {}},
      {"switch-off kept below switch-on",
       [](FormState& f) { f.SetText(C::Edit33, "40,0"); f.SetText(C::Edit34, "45,0"); }, C::None,
       [] { EXPECT_EQ(Settings.OT[0].oton, 400); EXPECT_EQ(Settings.OT[0].otof, 399); }},
      {"switch-off already below switch-on", [](FormState& f) { f.SetText(C::Edit33, "40,0"); f.SetText(C::Edit34, "39,9"); },
       C::None, [] { EXPECT_EQ(Settings.OT[0].otof, 399); }},
      // Switch-on at the bottom of its range leaves no room below it: the switch-off stays
      // inside its own range (1..1250), as a file reads it back, not at 0.
      {"switch-off kept below switch-on within its range", [](FormState& f) { f.SetText(C::Edit33, "0"); f.SetText(C::Edit34, "0"); },
       C::None, [] { EXPECT_EQ(Settings.OT[0].oton, 1); EXPECT_EQ(Settings.OT[0].otof, 1); }},
      {"onvo follows onva \"х\"",
       [](FormState& f) { f.SetItemIndex(C::ComboBox25, 0); f.SetItemIndex(C::ComboBox24, 4); }, C::None,
       [] { EXPECT_EQ(Settings.OT[0].onva, 0); EXPECT_EQ(Settings.OT[0].onvo, 0); }},
      {"onvo by its list otherwise",
       [](FormState& f) { f.SetItemIndex(C::ComboBox25, 3); f.SetItemIndex(C::ComboBox24, 4); }, C::None,
       [] { EXPECT_EQ(Settings.OT[0].onva, 3); EXPECT_EQ(Settings.OT[0].onvo, 4); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ResetToDefaults();
    FormCreate(form);
    // Runs after FormCreate on purpose of order: a stored start changed here isn't shown in its
    // control, so the rule is seen to use the stored value and not the text on the screen.
    k.type(form);
    EXPECT_EQ(Edit_to_data_OT(form, 0), k.refused);
    k.check();
  }
}

TEST_F(Validation, ComboBox24ShowsItsFirstItemWhenOnvaIsZero) {
  form.SetItemIndex(C::ComboBox25, 0);
  form.SetItemIndex(C::ComboBox24, 6);
  EXPECT_EQ(Edit_to_data_OT(form, 0), C::None);
  // The rule corrects the list in the window too, not just the stored onvo, so the screen and the
  // settings agree after the validation.
  EXPECT_EQ(form.ItemIndex(C::ComboBox24), 0);
}

TEST_F(Validation, ASeriesRefusalKeepsWhatCameBefore) {
  form.SetText(C::Edit24, "10");     // step 9: taken
  form.SetText(C::Edit25, "20");     // step 10: refused, above the initial speed
  form.SetText(C::Edit26, "5");      // step 11: not taken
  const std::uint16_t odos = Settings.OT[0].odos;
  EXPECT_EQ(Edit_to_data_OT(form, 0), C::Edit25);
  // Steps are stored one at a time, so the initial speed of "10" remains as 100 tenths although
  // the series as a whole was refused.
  EXPECT_EQ(Settings.OT[0].obes, 100);
  EXPECT_EQ(Settings.OT[0].odos, odos);
}

// One control serves several fields; the list beside it decides which field takes the number, and
// with it the scale and the range.
TEST_F(Validation, TheEndConditionFieldFollowsComboBox23) {
  struct Case {
    int index;
    const char* text;
    std::uint16_t OtSeries::*field;  // nullptr: no field written
    std::int64_t stored;
  };
  // Index 2 is read in tenths, so "75,5" gives 755; the others are whole numbers. Values outside
  // the range go to its nearest end: "10000" gives 9999, "0" gives 1, and for index 5 "5" gives 8
  // and "120" gives 99.
  const Case cases[] = {
      {0, "12", &OtSeries::opct, 12},
      {1, "10000", &OtSeries::optm, 9999},
      {2, "75,5", &OtSeries::optk, 755},
      {3, "0", &OtSeries::opcg, 1},
      {5, "5", &OtSeries::opsd, 8},
      {5, "120", &OtSeries::opsd, 99},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.index) + " " + k.text);
    ResetToDefaults();
    FormCreate(form);
    const OtSeries before = Settings.OT[0];
    form.SetItemIndex(C::ComboBox23, k.index);
    form.SetText(C::Edit63, k.text);
    EXPECT_EQ(Edit_to_data_OT(form, 0), C::None);
    // Starts from the series before the run and changes just the field of this condition, so a
    // number written to a second field as well would fail the loop below.
    OtSeries expected = before;
    expected.omeo = k.index;
    expected.*k.field = static_cast<std::uint16_t>(k.stored);
    // The other five condition fields keep their values.
    for (auto f : {&OtSeries::opct, &OtSeries::optm, &OtSeries::optk, &OtSeries::opcg, &OtSeries::opsd}) {
      EXPECT_EQ(Settings.OT[0].*f, expected.*f);
    }
    EXPECT_EQ(Settings.OT[0].opdi, before.opdi);
  }
  // Index 4: the discrete input 1 to 3.
  form.SetItemIndex(C::ComboBox23, 4);
  // Held to the highest input, 3, in the same way as the other conditions are held to their
  // ranges.
  form.SetText(C::Edit63, "7");
  EXPECT_EQ(Edit_to_data_OT(form, 0), C::None);
  EXPECT_EQ(Settings.OT[0].opdi, 3);
  // A text that is no number is refused whatever the condition, none included.
  for (int index : {0, 4, -1}) {
    form.SetItemIndex(C::ComboBox23, index);
    form.SetText(C::Edit63, "abc");
    EXPECT_EQ(Edit_to_data_OT(form, 0), C::Edit63) << index;
  }
  // No condition: a number is taken into none of the fields.
  const OtSeries before = Settings.OT[0];
  form.SetItemIndex(C::ComboBox23, -1);
  form.SetText(C::Edit63, "3");
  EXPECT_EQ(Edit_to_data_OT(form, 0), C::None);
  EXPECT_EQ(Settings.OT[0].omeo, -1);
  EXPECT_EQ(Settings.OT[0].opdi, before.opdi);
  EXPECT_EQ(Settings.OT[0].opct, before.opct);
}

// ----- discrete outputs and PID -----------------------------------------------------------

TEST_F(Validation, SwitchOffTemperaturesOfTheOutputsStayBelowSwitchOn) {
  // Switch-off may be at most one tenth below switch-on: with 400 stored for switch-on, 450
  // becomes 399, and an equal pair of 200 becomes 200 and 199. The typed values are corrected and
  // not refused.
  form.SetText(C::Edit35, "40,0");
  form.SetText(C::Edit36, "45,0");
  form.SetText(C::Edit37, "20");
  form.SetText(C::Edit38, "20");
  EXPECT_EQ(Edit_to_data_DIO(form), C::None);
  EXPECT_EQ(Settings.DO[0].dotf, 399);
  EXPECT_EQ(Settings.DO[1].dotf, 199);
  form.SetText(C::Edit37, "0,1");
  form.SetText(C::Edit38, "0");
  EXPECT_EQ(Edit_to_data_DIO(form), C::None);
  EXPECT_EQ(Settings.DO[1].dotn, 1);
  EXPECT_EQ(Settings.DO[1].dotf, 1);  // within its range, not 0
}

TEST_F(Validation, PidScaleAndRangeFollowTheSource) {
  struct Case {
    int source;
    const char* setpoint;
    const char* sensitivity;
    std::uint16_t pdus, pdse;
  };
  // An analog source counts in hundredths, up to 65000, and a temperature source in tenths, from 1
  // to 1250. The same "12,34" is thus 1234 or 123, and the sensitivity follows the same scale:
  // "1,23" is 123 or 12.
  const Case cases[] = {
      {8, "12,34", "1,23", 1234, 123},   // "Ain1": hundredths
      {9, "650", "9,99", 65000, 999},
      {0, "12,34", "1,23", 123, 12},     // "Т1": tenths
      {7, "0", "99,9", 1, 999},          // temperature range 0.1 .. 125.0
      {7, "200", "0", 1250, 0},
      {-1, "12,34", "1,23", 123, 12},    // no source counts as a temperature source
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    // The source is chosen in the same run as the two numbers. They must be scaled by the source
    // just selected and not by the one stored by the case before, which is why analog and
    // temperature cases follow each other without a reset.
    form.SetItemIndex(C::ComboBox35, k.source);
    form.SetText(C::Edit47, k.setpoint);
    form.SetText(C::Edit54, k.sensitivity);
    EXPECT_EQ(Edit_to_data_PID(form), C::None);
    // No selection is stored as -1 and still lets the two numbers be taken.
    EXPECT_EQ(Settings.PID.pdso, k.source);
    EXPECT_EQ(Settings.PID.pdus, k.pdus);
    EXPECT_EQ(Settings.PID.pdse, k.pdse);
  }
}

TEST_F(Validation, RuleEKeepsTheMinimumPowerBelowTheMaximum) {
  struct Case {
    const char* max;
    const char* min;
    int pdmx, pdmn;
  };
  // Both numbers are first cut and held to their own ranges, then the minimum is lowered to one
  // below the maximum if it isn't below it already. "50" and "80" give 50 and 49. "5" as the
  // maximum is raised to 6, which leaves 5 for the minimum, so the pair can't cross even at the
  // bottom.
  const Case cases[] = {
      {"50", "80", 50, 49}, {"5", "5", 6, 5},     {"100", "99,9", 100, 99},
      {"100", "100", 100, 99}, {"50", "3", 50, 5}, {"3", "200", 6, 5},
      {"60", "59", 60, 59},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.max) + " / " + k.min);
    form.SetText(C::Edit52, k.max);
    form.SetText(C::Edit53, k.min);
    EXPECT_EQ(Edit_to_data_PID(form), C::None);
    EXPECT_EQ(Settings.PID.pdmx, k.pdmx);
    EXPECT_EQ(Settings.PID.pdmn, k.pdmn);
  }
}

}  // namespace
}  // namespace kvor

namespace kvor {
namespace {

// ----- what a refusal says --------------------------------------------------------------------

// Each kind of refusal, from the validator of its tab, in the words of the balloon and kvorcfg.
TEST_F(Validation, ARefusalSaysWhyAndWhatIsAllowed) {
  struct Case {
    const char* name;
    // Applied to a newly created window, so each case needs to name just the controls, and
    // sometimes the stored values, that lead to its refusal.
    std::function<void(FormState&)> type;  // what the user typed
    int page;
    C control;
    RefusalReason reason;
    const char* why;
    const char* allowed;
  };
  // The range is written with the decimals of its field: "0,0" for tenths, "0,01" for hundredths,
  // none for whole numbers. A character is quoted when it can be shown and given by its code when
  // it can't, as the tab U+0009; a letter outside code page 1251 gets both. For the two password
  // fields only the place is told, counted from 1.
  const Case cases[] = {
      {"no number", [](FormState& f) { f.SetText(C::Edit14, "тепло"); }, 1, C::Edit14,
       RefusalReason::NotANumber, "Не число", "Допустимо от 0,0 до 150,0"},
      {"the other separator", [](FormState& f) { f.SetText(C::Edit18, "95.5"); }, 1, C::Edit18,
       RefusalReason::OtherSeparator, "Не число: дробную часть отделяет «,»",
       "Допустимо от 0,01 до 650,00"},
      {"an empty integer field", [](FormState& f) { f.SetText(C::Edit1, ""); }, 1, C::Edit1,
       RefusalReason::Empty, "Пусто", "Допустимо от 1 до 999"},
      {"an integer field", [](FormState& f) { f.SetText(C::Edit1, "два"); }, 1, C::Edit1,
       RefusalReason::NotANumber, "Не число", "Допустимо от 1 до 999"},
      {"a signed field", [](FormState& f) { f.SetText(C::Edit22, "-"); }, 2, C::Edit22,
       RefusalReason::NotANumber, "Не число", "Допустимо от -15,0 до 15,0"},
      {"sensor id, 15 characters", [](FormState& f) { f.SetText(C::Edit3, "280000000000001"); }, 0,
       C::Edit3, RefusalReason::SensorIdLength, "Неверный номер датчика: нужно 16 знаков",
       "16 знаков 0..9, A..F; последние два — контрольный байт"},
      {"sensor id, lower case", [](FormState& f) { f.SetText(C::Edit3, "280000000000001e"); }, 0,
       C::Edit3, RefusalReason::SensorIdCharacter, "Неверный номер датчика: знак «e»",
       "16 знаков 0..9, A..F; последние два — контрольный байт"},
      {"sensor id, Cyrillic", [](FormState& f) { f.SetText(C::Edit3, "28000000000000Д1"); }, 0,
       C::Edit3, RefusalReason::SensorIdCharacter, "Неверный номер датчика: знак «Д»",
       "16 знаков 0..9, A..F; последние два — контрольный байт"},
      {"sensor id, check byte", [](FormState& f) { f.SetText(C::Edit3, "28FFFFFFFFFFFFFF"); }, 0,
       C::Edit3, RefusalReason::SensorIdCheckByte, "Неверный номер датчика: контрольный байт",
       "16 знаков 0..9, A..F; последние два — контрольный байт"},
      {"Wi-Fi name", [](FormState& f) { f.SetText(C::Edit73, "Дача"); }, 8, C::Edit73,
       RefusalReason::TextCharacter, "Недопустимый символ «Д»", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 13 символов"},
      {"server", [](FormState& f) { f.SetText(C::Edit75, "mqtt~host"); }, 8, C::Edit75,
       RefusalReason::TextCharacter, "Недопустимый символ «~»", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 28 символов"},
      {"a tab", [](FormState& f) { f.SetText(C::Edit75, "mqtt\thost"); }, 8, C::Edit75,
       RefusalReason::TextCharacter, "Недопустимый символ U+0009", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 28 символов"},
      {"no UTF-8", [](FormState& f) { f.SetText(C::Edit73, "net\xFF"); }, 8, C::Edit73,
       RefusalReason::TextCharacter, "Недопустимый байт 0xFF (текст не в UTF-8)", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 13 символов"},
      {"too long", [](FormState& f) { f.SetText(C::Edit73, "fourteen-chars"); }, 8, C::Edit73,
       RefusalReason::TextTooLong, "Длиннее 13 символов", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 13 символов"},
      // A password's characters are not repeated, only their places.
      {"Wi-Fi password", [](FormState& f) { f.SetText(C::Edit74, "пароль"); }, 8, C::Edit74,
       RefusalReason::TextCharacter, "Недопустимый 1-й символ", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 13 символов"},
      {"MQTT password", [](FormState& f) { f.SetText(C::Edit78, "abc\xFF"); }, 8, C::Edit78,
       RefusalReason::TextCharacter, "Недопустимый 4-й символ", "Допустимы латинские буквы, цифры, пробел и знаки !\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 13 символов"},
      {"place name", [](FormState& f) { f.SetText(C::Edit10, "Café\u2116\u03A9"); }, 0, C::Edit10,
       RefusalReason::TextCharacter, "Недопустимый символ «é» (U+00E9)",
       "Допустимы русские и латинские буквы, цифры, пробел и знаки — не больше 6 символов"},
      {"port", [](FormState& f) { f.SetText(C::Edit76, "18 83"); }, 8, C::Edit76,
       RefusalReason::NotAWholeNumber, "Не целое число", "Допустимо от 0 до 65535"},
      {"port beyond the field", [](FormState& f) { f.SetText(C::Edit76, "70000"); }, 8, C::Edit76,
       RefusalReason::OutOfRange, "Вне диапазона", "Допустимо от 0 до 65535"},
      {"an editable list", [](FormState& f) { f.SetText(C::ComboBox9, "9"); }, 0, C::ComboBox9,
       RefusalReason::NotAnItem, "Нет в списке", "Допустимо: 1, 2, 3, 4, 5, 6, 7, 8"},
      {"an editable list of words", [](FormState& f) { f.SetText(C::ComboBox33, ""); }, 6, C::ComboBox33,
       RefusalReason::Empty, "Пусто", "Допустимо: «\u0445», «вкл+Атм.давл.», «вкл.»"},
      {"minimum speed above the initial", [](FormState& f) {
         // The initial speed comes earlier on the tab and is already stored when the minimum speed
         // is checked, so the words quote 3,0 both as the reason and as the upper end of what is
         // allowed.
         f.SetText(C::Edit24, "3,0");
         f.SetText(C::Edit25, "3,5");
       }, 4, C::Edit25, RefusalReason::AboveInitialSpeed, "Больше начальной скорости (3,0)",
       "Допустимо от 0,1 до 3,0"},
      {"stop not above the stored start", [](FormState& f) {
         // 15 tenths is the start "1,5". The lowest stop allowed is one step above it, 1,6, and
         // not the lower end of the field's own range.
         Settings.OT[0].ostc = 15;
         f.SetText(C::Edit27, "1,0");
       }, 4, C::Edit27, RefusalReason::NotAboveStart, "Стоп должен быть больше пуска (1,5)",
       "Допустимо от 1,6 до 35,0"},
      {"start not below the stop", [](FormState& f) {
         // The stop 2,0 is above the stored start 1,5 and is taken. The start of 2,0 is then
         // compared with it, so the highest start allowed is one step below, 1,9.
         Settings.OT[0].ostc = 15;
         f.SetText(C::Edit27, "2,0");
         f.SetText(C::Edit28, "2,0");
       }, 4, C::Edit28, RefusalReason::NotBelowStop, "Пуск должен быть меньше стопа (2,0)",
       "Допустимо от 0,0 до 1,9"},
      {"the end condition's value", [](FormState& f) {
         // The condition decides the range in the words: index 2 brings that of a temperature, in
         // tenths.
         f.SetItemIndex(C::ComboBox23, 2);  // "Темп.куба"
         f.SetText(C::Edit63, "x");
       }, 4, C::Edit63, RefusalReason::NotANumber, "Не число", "Допустимо от 0,1 до 125,0"},
      {"no end condition", [](FormState& f) {
         // Without a condition no field is meant, so there is no range to name and the second text
         // is empty, though the reason is still given.
         f.SetItemIndex(C::ComboBox23, -1);
         f.SetText(C::Edit63, "x");
       }, 4, C::Edit63, RefusalReason::NotANumber, "Не число", ""},
      {"PID setpoint of an analog source", [](FormState& f) {
         // The analog source gives the range two decimals and 650,00 as its end; a temperature
         // source would give tenths.
         f.SetItemIndex(C::ComboBox35, 8);  // "Ain1"
         f.SetText(C::Edit47, "?");
       }, 7, C::Edit47, RefusalReason::NotANumber, "Не число", "Допустимо от 0,00 до 650,00"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Settings = ControllerSettings{};  // as at start, Wi-Fi/MQTT included
    Settings.MQT = BuiltInMqtStartValues();
    // A window of its own for each case instead of the fixture's, so no text, index or balloon of
    // the case before can decide which control is refused first.
    FormState f;
    FormCreate(f);
    k.type(f);
    const Refusal r = ValidatePage(f, k.page);
    EXPECT_EQ(r.control, k.control);
    EXPECT_EQ(r.reason, k.reason);
    // The separator is passed in, because the refusal holds numbers and a reason but no finished
    // text.
    EXPECT_EQ(RefusalReasonText(r, ","), k.why);
    EXPECT_EQ(RefusalAllowedText(r, ","), k.allowed);
  }
}

TEST_F(Validation, TheWordsOfARefusalTakeTheUsersSeparator) {
  // With a point as the user's separator the roles turn round: "95,5", accepted elsewhere in these
  // tests, is now the text with the wrong separator.
  FormState points(".");
  FormCreate(points);
  points.SetText(C::Edit14, "95,5");
  const Refusal r = Edit_to_data_FST(points);
  EXPECT_EQ(RefusalReasonText(r, "."), "Не число: дробную часть отделяет «.»");
  EXPECT_EQ(RefusalAllowedText(r, "."), "Допустимо от 0.0 до 150.0");
  // The two parts are joined by a full stop and a space. When nothing is allowed to be named, as
  // below, the reason stands alone without the full stop.
  EXPECT_EQ(RefusalLine(RefusalReasonText(r, "."), RefusalAllowedText(r, ".")),
            "Не число: дробную часть отделяет «.». Допустимо от 0.0 до 150.0");
  EXPECT_EQ(RefusalLine("Не число", ""), "Не число");
}

// The validation of all tabs shows the balloon at the control it refused, with its words.
TEST_F(Validation, TheRefusalOfAllTabsIsShownInABalloonAtItsControl) {
  form.SetText(C::Edit39, "много");
  EXPECT_FALSE(Edit_to_data_all(form));
  ASSERT_TRUE(form.ShownBalloon().has_value());
  // The balloon splits the refusal: the reason is its title and the allowed range its text. Edit39
  // is on tab 5, so it also shows that the balloon goes to the refused control and not to the tab
  // that was open.
  EXPECT_EQ(form.ShownBalloon()->at, C::Edit39);
  EXPECT_EQ(form.ShownBalloon()->kind, BalloonKind::Refusal);
  EXPECT_EQ(form.ShownBalloon()->title, "Не число");
  EXPECT_EQ(form.ShownBalloon()->text, "Допустимо от 1 до 2000");
}

}  // namespace
}  // namespace kvor

namespace kvor {
namespace {

// The checklist of a new field can't be followed half-way: a control that the display binds
// to a field and that no step of its tab takes would drop every typed value unseen, and one
// taken twice would apply its rule twice.
TEST(ValidationTables, EveryBoundControlIsTakenExactlyOnceByItsTab) {
  for (int page = 0; page < kPageCount; ++page) {
    const std::vector<Control> steps = ValidationSteps(page);
    std::map<Control, int> taken;
    // Counted and not just collected, because a control that two steps take must be noticed as
    // well as one that none takes.
    for (Control c : steps) ++taken[c];
    for (const FieldBinding& b : PageBindings(page)) {
      // A control with no step isn't in the map yet; operator[] adds it with 0, so it fails here
      // as a count of 0 instead of 1.
      EXPECT_EQ(taken[b.control], 1) << ControlName(b.control) << " (" << b.field.tag << ") on tab " << page
                                     << ": its step in the tab's step table in Edit_to_data.cpp";
    }
    // The other direction: a step whose control is bound to no field, or belongs to another tab,
    // would pass the loop above, which looks only at the bindings.
    for (Control c : steps) {
      const FieldBinding* b = FindBinding(c);
      EXPECT_TRUE(b != nullptr && PageOf(c) == page) << ControlName(c) << " is taken on tab " << page
                                                     << " but bound to no field there";
    }
  }
  // kPageCount is one past the last tab; a page outside the table gives no steps instead of
  // reading beyond it.
  EXPECT_TRUE(ValidationSteps(kPageCount).empty());
}

}  // namespace
}  // namespace kvor
