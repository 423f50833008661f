/*
 * Checks how the global Settings reach the form and that the tables behind this are complete. The
 * Display tests change a setting, let ShowSettings fill a FormState and read back texts, item
 * indexes and enabled states; ShowSeries does the same for one chosen series. The DisplayTables
 * tests need no form: they walk the bindings of nine pages and compare them with the field lists,
 * the limits and the layouts. The Display fixture resets Settings before and after each of its
 * tests, because they all change the same object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "configfile/Loadfromfile.h"
#include "settings/Def_global.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

using C = Control;

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToDefaults();
    Settings.MQT = BuiltInMqtStartValues();
  }
  void TearDown() override { ResetToDefaults(); }
};

struct Case {
  const char* what;
  std::function<void()> set;
  C control;
  const char* text;   // expected text
  int index;          // expected item index for lists (ignored for edits: use kEdit)
};
// Differs from -1, which is a real expectation: the list has no item selected.
constexpr int kEdit = -2;

TEST_F(Display, ConversionsThatMatter) {
  // A scaled number keeps its sign even when the whole part is zero: heof -5 is "-0,5". A list
  // whose values start at 1 shows coun 5 as item 4, and a value outside the list leaves it empty
  // with index -1. An output list packs two fields as doty + 2 * dooc, so doty 0 with dooc 1 is
  // item 2. pdso decides the decimals of pdus: 750 is "75,0" for source 3 but "7,50" for source 8.
  const Case cases[] = {
      {"coun 0 shows nothing", [] { Settings.TCH.coun = 0; }, C::ComboBox9, "", -1},
      {"coun 5", [] { Settings.TCH.coun = 5; }, C::ComboBox9, "5", 4},
      {"fsno 1 is item 0", [] { Settings.FST.fsno = 1; }, C::ComboBox11, "1", 0},
      {"chku K", [] { Settings.TCH.chku = 8; }, C::ComboBox4, "K", 8},
      {"chku beyond the items", [] { Settings.TCH.chku = 9; }, C::ComboBox4, "", -1},
      {"fstk 995", [] { Settings.FST.fstk = 995; }, C::Edit14, "99,5", kEdit},
      {"fstk 0", [] { Settings.FST.fstk = 0; }, C::Edit14, "0,0", kEdit},
      {"fsp1 15000", [] { Settings.FST.fsp1 = 15000; }, C::Edit18, "150,00", kEdit},
      {"fsp1 5", [] { Settings.FST.fsp1 = 5; }, C::Edit18, "0,05", kEdit},
      {"hemf 1085", [] { Settings.HEA.hemf = 1085; }, C::Edit21, "1,085", kEdit},
      {"hemf 7", [] { Settings.HEA.hemf = 7; }, C::Edit21, "0,007", kEdit},
      {"heof -15", [] { Settings.HEA.heof = -15; }, C::Edit22, "-1,5", kEdit},
      {"heof -5", [] { Settings.HEA.heof = -5; }, C::Edit22, "-0,5", kEdit},
      {"psot -9", [] { Settings.PSK.psot = -9; }, C::Edit43, "-0,9", kEdit},
      {"heno 1", [] { Settings.HEA.heno = 1; }, C::ComboBox16, "Вкл.", 1},
      {"heno 7", [] { Settings.HEA.heno = 7; }, C::ComboBox16, "Вкл.", 1},
      {"hetu 9 is П", [] { Settings.HEA.hetu = 9; }, C::ComboBox15, "\u041F", 8},
      {"hedu 0", [] { Settings.HEA.hedu = 0; }, C::ComboBox13, "", -1},
      {"rom1 default", [] {}, C::Edit2, "280000000000001E", kEdit},
      {"rom8 with leading zeros", [] { Settings.TCH.rom8 = 0x1E; }, C::Edit9, "000000000000001E",
       kEdit},
      {"rom3 high digits", [] { Settings.TCH.rom3 = 0xFEDCBA9876543210ULL; }, C::Edit4,
       "FEDCBA9876543210", kEdit},
      {"name of six letters, no zero", [] { std::memcpy(Settings.TCH.nma1.data(), "\xD0\xE0\xE4\xE8\xE0\xF2", 6); },
       C::Edit10, "Радиат", kEdit},
      {"name up to a zero byte", [] { std::memcpy(Settings.TCH.nma2.data(), "AB\0CDE", 6); },
       C::Edit11, "AB", kEdit},
      {"pdso 3, pdus 750", [] { Settings.PID.pdso = 3; Settings.PID.pdus = 750; }, C::Edit47, "75,0", kEdit},
      {"pdso 8, pdus 750", [] { Settings.PID.pdso = 8; Settings.PID.pdus = 750; }, C::Edit47, "7,50", kEdit},
      {"pdso -1 is a temperature source", [] { Settings.PID.pdso = -1; Settings.PID.pdse = 4; }, C::Edit54, "0,4", kEdit},
      {"pdso 12 is no temperature source", [] { Settings.PID.pdso = 12; Settings.PID.pdse = 4; }, C::Edit54, "0,04", kEdit},
      {"pdso Т1", [] { Settings.PID.pdso = 0; }, C::ComboBox35, "\u04221", 0},
      {"output 2 оНЗ", [] { Settings.DO[1].doty = 1; Settings.DO[1].dooc = 1; }, C::ComboBox29, "оНЗ", 3},
      {"output 1 оНР", [] { Settings.DO[0].doty = 0; Settings.DO[0].dooc = 1; }, C::ComboBox27, "оНР", 2},
      {"dost output 2", [] { Settings.DO[1].dost = 2; }, C::ComboBox38, "Замкнут", 2},
      {"dity input 3", [] { Settings.DI[2].dity = 1; }, C::ComboBox32, "НЗ", 1},
      {"mqpt 12345", [] {}, C::Edit76, "12345", kEdit},
      {"mqpt 0", [] { Settings.MQT.mqpt = 0; }, C::Edit76, "0", kEdit},
      {"mqlw without a zero byte", [] { std::memcpy(Settings.MQT.mqlw.data(), "ABCDEFGHIJKLMN", 14); },
       C::Edit73, "ABCDEFGHIJKLMN", kEdit},
      {"mqsr", [] { Settings.MQT.mqsr = {}; std::memcpy(Settings.MQT.mqsr.data(), "mqtt.lan", 8); },
       C::Edit75, "mqtt.lan", kEdit},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The fixture resets only once per test, so each row resets again, or the previous row's
    // change would still be in force.
    ResetToDefaults();
    Settings.MQT = BuiltInMqtStartValues();
    k.set();
    // A new form per row, so that a text left by an earlier row can't satisfy this one.
    FormState f;
    ShowSettings(f);
    EXPECT_EQ(f.Text(k.control), k.text);
    if (k.index != kEdit) {
      EXPECT_EQ(f.ItemIndex(k.control), k.index);
    }
  }
}

TEST_F(Display, DecimalSeparatorComesFromTheLocale) {
  Settings.FST.fstk = 995;
  Settings.HEA.heof = -15;
  FormState f(".");
  ShowSettings(f);
  EXPECT_EQ(f.Text(C::Edit14), "99.5");
  EXPECT_EQ(f.Text(C::Edit22), "-1.5");
  // The separator is a string, not a single char: U+066B takes two bytes in UTF-8.
  EXPECT_EQ(FormatScaled(123456, 3, "\u066B"), "123\u066B456");
  EXPECT_EQ(FormatScaled(-65000, 2, ","), "-650,00");
}

TEST_F(Display, EndConditionPicksTheValueShownInEdit63) {
  struct EndCase { int omeo; const char* item; const char* text; };
  // omeo picks both the list item and the field whose value Edit63 shows, with the decimals of
  // that field: the count "200" is whole, the temperature "92,1" has one decimal. Values outside 0
  // to 5 leave both controls empty.
  const EndCase cases[] = {
      {0, "Кол-во отборов", "200"}, {1, "Время, мин", "60"}, {2, "Темп.куба", "92,1"},
      {3, "Темп. царги", "96,5"},   {4, "Дискр.вход", "2"},  {5, "Относ. объему %", "8"},
      {6, "", ""},                  {-1, "", ""},
  };
  for (const EndCase& k : cases) {
    SCOPED_TRACE(k.omeo);
    ResetToDefaults();
    Settings.OT[0].omeo = k.omeo;
    Settings.OT[0].opdi = 2;
    FormState f;
    ShowSettings(f);
    EXPECT_EQ(f.Text(C::ComboBox23), k.item);
    EXPECT_EQ(f.Text(C::Edit63), k.text);
  }
}

TEST_F(Display, HeatingStepAboveOffEnablesTheOtherList) {
  struct HeatCase { int onva; bool enabled; const char* text; };
  // "П" (9) from a file leaves ComboBox24 enabled; only "х" disables it.
  const HeatCase cases[] = {{9, true, "\u041F"}, {0, false, "\u0445"}, {3, true, "3"},
                            {10, true, ""}};
  for (const HeatCase& k : cases) {
    SCOPED_TRACE(k.onva);
    ResetToDefaults();
    Settings.OT[0].onva = static_cast<std::uint8_t>(k.onva);
    FormState f;
    // Starts in the opposite state, so the check below passes only if ShowSettings sets it,
    // whether to enabled or to disabled.
    f.SetEnabled(C::ComboBox24, !k.enabled);
    ShowSettings(f);
    EXPECT_EQ(f.Text(C::ComboBox25), k.text);
    EXPECT_EQ(f.Enabled(C::ComboBox24), k.enabled);
  }
}

TEST_F(Display, ShowSeriesShowsTheChosenSeriesOnly) {
  // Index 2 is the third series. With omeo 3, Edit63 has to show opcg, 1000 as "100,0".
  Settings.OT[2].oper = 77;
  Settings.OT[2].obes = 333;
  Settings.OT[2].omeo = 3;
  Settings.OT[2].opcg = 1000;
  Settings.OT[2].oton = 450;
  FormState f;
  ShowSettings(f);
  EXPECT_EQ(f.Text(C::Edit23), "11");  // series 1 on show
  // Takes the series as an argument and doesn't move ComboBox19, while ShowSettings reads the
  // series from that list. The form can therefore show a series other than the selected one until
  // the list is set.
  ShowSeries(f, 2);
  EXPECT_EQ(f.Text(C::Edit23), "77");
  EXPECT_EQ(f.Text(C::Edit24), "33,3");
  EXPECT_EQ(f.Text(C::ComboBox23), "Темп. царги");
  EXPECT_EQ(f.Text(C::Edit63), "100,0");
  EXPECT_EQ(f.Text(C::Edit33), "45,0");
  EXPECT_EQ(f.ItemIndex(C::ComboBox19), 0);  // the selector stays
  // ShowSettings follows the selector.
  f.SetItemIndex(C::ComboBox19, 2);
  ShowSettings(f);
  EXPECT_EQ(f.Text(C::Edit23), "77");
}

TEST_F(Display, LeavesTheControlsNoFieldFeeds) {
  FormState f;
  f.SetText(C::Label104, "\"р\"");
  f.SetText(C::Label108, "Улица, C >");
  f.SetHint(C::ComboBox26, "Температура куба");
  f.SetText(C::Edit64, "7");
  f.SetChecked(C::CheckBox1, true);
  // The controls filled above have no settings field behind them; if ShowSettings wrote to them, a
  // refresh would wipe what the user typed into the calculator, such as Edit64.
  ShowSettings(f);
  EXPECT_EQ(f.Text(C::Label104), "\"р\"");
  EXPECT_EQ(f.Text(C::Label108), "Улица, C >");
  EXPECT_EQ(f.Hint(C::ComboBox26), "Температура куба");
  EXPECT_EQ(f.Text(C::Edit64), "7");
  EXPECT_TRUE(f.Checked(C::CheckBox1));
}

// Every settings field has exactly one control, except the six end-condition values that
// share Edit63 and dooc that shares ComboBox27/ComboBox29 with doty.
TEST(DisplayTables, EveryFieldHasExactlyOneControl) {
  using Key = std::tuple<Group, int, std::string>;
  // A multiset, so that a field bound twice differs from a field bound once; a set would hide the
  // double.
  std::multiset<Key> bound;
  std::set<Control> controls;
  for (int page = 0; page < 9; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      EXPECT_TRUE(controls.insert(b.control).second) << ControlName(b.control);
      // This binding stands for a choice among fields; the fields themselves are counted from
      // EndConditionBindings below.
      if (b.conversion == Conversion::EndCondition) continue;
      // A negative record is no index. It counts as record 0, the same key that the loop over the
      // groups builds for a single record.
      bound.insert({b.field.group, b.record < 0 ? 0 : b.record, b.field.tag});
      // One output list shows both doty and dooc but is bound to doty only, so the key for dooc is
      // added here.
      if (b.conversion == Conversion::OutputType) bound.insert({Group::DO, b.record, "dooc"});
      if (b.field.group == Group::OT) {
        EXPECT_EQ(b.record, kSeriesOnShow) << b.field.tag;
      }
    }
  }
  for (const FieldBinding& b : EndConditionBindings()) {
    EXPECT_EQ(b.control, Control::Edit63);
    bound.insert({b.field.group, 0, b.field.tag});
  }
  std::multiset<Key> fields;
  for (int g = 0; g < kGroupCount; ++g) {
    const auto group = static_cast<Group>(g);
    const int records = group == Group::OT ? 1 : RecordCount(group);  // one series on show
    for (int r = 0; r < records; ++r) {
      for (const FieldRef& f : FieldsOf(group)) fields.insert({group, r, f.tag});
    }
  }
  // Fails both for a field without a control and for a binding to a field that its group doesn't
  // list.
  EXPECT_EQ(bound, fields);
}

TEST(DisplayTables, ScaledBindingsCarryDecimalsAndLimits) {
  for (int page = 0; page < 9; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      SCOPED_TRACE(ControlName(b.control));
      const bool number = b.conversion == Conversion::Integer || b.conversion == Conversion::Scaled;
      // Typed numbers have limits; for the other conversions limits() is null, so it has to be
      // checked before it is dereferenced.
      EXPECT_EQ(b.limits() != nullptr, number);
      if (b.conversion == Conversion::Scaled) {
        EXPECT_GE(b.decimals(), 1);
        EXPECT_LE(b.decimals(), 3);
      } else {
        EXPECT_EQ(b.decimals(), 0);
      }
    }
  }
  EXPECT_EQ(FindBinding(Control::Edit21)->decimals(), 3);
  EXPECT_EQ(FindBinding(Control::Edit18)->decimals(), 2);
  EXPECT_EQ(*FindBinding(Control::Edit22)->limits(), Limits::heof);
  EXPECT_EQ(FindBinding(Control::Edit63)->conversion, Conversion::EndCondition);
  // The series selector and the calculator's input hold no setting, so the lookup gives null.
  EXPECT_EQ(FindBinding(Control::ComboBox19), nullptr);
  EXPECT_EQ(FindBinding(Control::Edit64), nullptr);
  EXPECT_EQ(EndConditionBinding(2)->field.tag, std::string("optk"));
  // End conditions run from 0 to 5; the first value past them has no binding.
  EXPECT_EQ(EndConditionBinding(6), nullptr);
}

// The range of a list or flag field is the values that its control gives: a field and its list
// can't drift apart unnoticed (a ninth item without a wider range, or the other way round).
TEST(DisplayTables, ListRangesAreTheValuesOfTheirLists) {
  int lists = 0;
  for (int page = 0; page < 9; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      SCOPED_TRACE(std::string(ControlName(b.control)) + " " + b.field.tag);
      const auto items = static_cast<std::int32_t>(LayoutOf(b.control).items.size());
      std::optional<Range> given;
      switch (b.conversion) {
        // With nine items, Index gives the range 0 to 8 and IndexPlusOne gives 1 to 9.
        case Conversion::Index: given = Range{0, items - 1}; break;
        case Conversion::IndexPlusOne: given = Range{1, items}; break;
        case Conversion::FlagIndex:
          ASSERT_EQ(items, 2);
          given = Range{0, 1};
          break;
        case Conversion::Check: given = Range{0, 1}; break;
        case Conversion::OutputType: {
          // Four items: the two bits doty and dooc.
          ASSERT_EQ(items, 4);
          given = Range{0, 1};
          // dooc has no binding of its own, so its range is checked here; that of doty is checked
          // after the switch like the others.
          EXPECT_EQ(KVOR_FIELD(DoOutput, dooc).range, given);
          break;
        }
        default: continue;
      }
      ++lists;
      EXPECT_EQ(b.field.range, given);
    }
  }
  // Catches bindings that drop out through the default branch unnoticed. Adding or removing a list
  // or check box bound to a field changes this number.
  EXPECT_EQ(lists, 39);
}

}  // namespace
}  // namespace kvor
