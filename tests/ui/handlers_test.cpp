/*
 * Runs the window's event handlers against a FormState and the global Settings. The fixture brings
 * both to their start values and runs FormCreate; a test then puts a control into the state a
 * user's action would leave and calls the handler itself, in that order, because the handler gets
 * only the form and reads the rest from it. Results are read back from the controls and, where a
 * handler stores something, from Settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "settings/Def_global.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Edit_to_data.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

using C = Control;

// A window just created: FormCreate has run.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings is global and outlives a test, so it is rebuilt here and not inherited from the
    // test before. This has to precede FormCreate, which brings the window to its run state.
    Settings = ControllerSettings{};  // as at program start
    Settings.MQT = BuiltInMqtStartValues();
    FormCreate(form);
  }
  // Runs after each test, even a failed one, so that writes to the global settings, such as those
  // of the end condition test, don't reach later tests.
  void TearDown() override { ResetToDefaults(); }

  // What the window does when the user picks an item.
  void Pick(C list, int index, void (*handler)(Controls&)) {
    // The index goes in first: the handler has no parameter for it and looks it up in the form.
    form.SetItemIndex(list, index);
    handler(form);
  }

  FormState form;
};

TEST_F(Window, StartUpState) {
  EXPECT_EQ(form.Caption(), "КВОР конфигуратор 1.07");
  EXPECT_EQ(form.ActivePage(), 0);
  EXPECT_EQ(form.Items(C::ComboBox19), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(form.Text(C::ComboBox19), "1");
  EXPECT_EQ(form.ShownPicture(), Picture::None);
  EXPECT_EQ(form.Text(C::Label118), "");
  EXPECT_FALSE(form.Timer1Running());

  // The defaults, as the user sees them.
  struct Shown { C control; const char* text; };
  const Shown shown[] = {
      {C::ComboBox9, "1"},        {C::ComboBox1, "1"},          {C::ComboBox4, "4"},
      {C::ComboBox8, "8"},        {C::Edit2, "280000000000001E"}, {C::Edit9, "280000000000001E"},
      {C::Edit10, "Радиат"},      {C::Edit11, "Улица "},        {C::Edit13, "Спирт "},
      {C::Edit14, "99,1"},        {C::Edit16, "75,0"},          {C::ComboBox10, "3"},
      {C::Edit1, "72"},           {C::ComboBox11, "5"},         {C::Edit17, "1"},
      {C::Edit18, "6,50"},        {C::Edit72, "150,0"},         {C::Edit55, "30,0"},
      {C::Edit62, "250,0"},       {C::ComboBox12, "x"},         {C::ComboBox13, "5"},
      {C::ComboBox14, "Температура царга верх, С"}, {C::ComboBox15, "7"},
      {C::Edit19, "74,0"},        {C::Edit20, "2000"},          {C::ComboBox16, "Выкл."},
      {C::Edit21, "1,085"},       {C::Edit22, "0,0"},           {C::ComboBox17, "Бел/Черн"},
      {C::ComboBox18, "Инвер. миг."}, {C::ComboBox20, "Выкл."}, {C::Edit31, "0"},
      {C::ComboBox22, "пост.врем."}, {C::Edit23, "11"},         {C::Edit24, "50,0"},
      {C::Edit25, "5,0"},         {C::Edit26, "1,0"},           {C::Edit32, "55"},
      {C::ComboBox21, "Царга низ"}, {C::Edit27, "0,3"},         {C::Edit30, "0,1"},
      {C::ComboBox23, "Время, мин"}, {C::Edit63, "60"},         {C::ComboBox24, "\u0445"},
      {C::ComboBox25, "\u0445"},  {C::Edit33, "40,0"},          {C::Edit34, "30,0"},
      {C::ComboBox26, "1"},       {C::ComboBox28, "2"},         {C::ComboBox27, "НР"},
      {C::ComboBox29, "НР"},      {C::Edit35, "40,0"},          {C::Edit38, "40,0"},
      {C::ComboBox37, "Разомкнут"}, {C::ComboBox38, "Разомкнут"}, {C::Edit39, "150"},
      {C::Edit40, "250"},         {C::ComboBox30, "НР"},        {C::ComboBox34, "\u0445"},
      {C::Edit41, "6,89"},        {C::Edit42, "0,47"},          {C::ComboBox33, "\u0445"},
      {C::Edit43, "0,0"},         {C::Edit44, "4,00"},          {C::Edit45, "6,89"},
      {C::Edit46, "0,47"},        {C::ComboBox35, "Ain1"},      {C::Edit47, "1,00"},
      {C::Edit48, "90,00"},       {C::Edit49, "1,00"},          {C::Edit50, "20,00"},
      {C::Edit51, "1"},           {C::Edit52, "100"},           {C::Edit53, "5"},
      {C::Edit54, "0,04"},        {C::ComboBox36, "Угол"},      {C::Edit73, "zilgc_rq"},
      {C::Edit74, "qzk_rvt"},     {C::Edit76, "12345"},         {C::Edit77, "aaivt_wmih"},
      {C::Edit78, "dflo_nwyx"},
  };
  for (const Shown& s : shown) EXPECT_EQ(form.Text(s.control), s.text) << ControlName(s.control);
  EXPECT_FALSE(form.Checked(C::CheckBox3));
  EXPECT_FALSE(form.Checked(C::CheckBox5));
  // Follows from ComboBox25 standing at its first item: that choice disables the list beside it,
  // as the heating step test shows in detail.
  EXPECT_FALSE(form.Enabled(C::ComboBox24));

  // No settings control keeps its empty design state.
  for (int page = 0; page < kPageCount; ++page) {
    // Walks the bindings of each page, so a bound control missing from the table above is still
    // checked for having been filled.
    for (const FieldBinding& b : PageBindings(page)) {
      const ControlKind kind = LayoutOf(b.control).kind;
      if (kind == ControlKind::List || kind == ControlKind::Combo) {
        // The index is tested, not the text, because a combo can hold a text that selects no item.
        EXPECT_GE(form.ItemIndex(b.control), 0) << ControlName(b.control);
      } else if (kind != ControlKind::CheckBox) {
        EXPECT_FALSE(form.Text(b.control).empty()) << ControlName(b.control);
      }
    }
  }
  // What no field feeds keeps its design state.
  EXPECT_FALSE(form.Checked(C::CheckBox1));
  EXPECT_TRUE(form.Checked(C::RadioButton1));
  EXPECT_EQ(form.Text(C::Label104), "\"з\"");
  EXPECT_EQ(form.Text(C::Label107), "\"р\"");
  EXPECT_EQ(form.Text(C::Label108), "ADD1, С >");
  EXPECT_EQ(form.Hint(C::ComboBox26), "нет");
  EXPECT_EQ(form.Hint(C::ComboBox28), "нет");
  EXPECT_EQ(form.Text(C::Edit64), "10,00");
  EXPECT_EQ(form.Text(C::Edit68), "0,200");
}

TEST_F(Window, ResetSeriesSelectorRebuildsTheList) {
  const std::vector<std::string> junk = {"x"};
  form.SetItems(C::ComboBox19, junk);
  // SetItems leaves nothing selected, so the index 0 expected below shows that the function
  // selects the first item after refilling the list.
  ResetSeriesSelector(form);
  EXPECT_EQ(form.Items(C::ComboBox19).size(), 8u);
  EXPECT_EQ(form.Items(C::ComboBox19).back(), "8");
  EXPECT_EQ(form.ItemIndex(C::ComboBox19), 0);
}

TEST_F(Window, OutputTypeRuleAndLabels) {
  struct Case {
    C changed;
    int own, other;            // indexes before: the changed box, then the other box
    int otherAfter;            // the other box after the handler
    const char* on;            // label beside the switch-on temperature of the changed output
    const char* off;
  };
  // Both boxes hold "НР", "НЗ", "оНР", "оНЗ" as 0 to 3. The changed box keeps its choice; the
  // other gives way only when one is "оНР" and the other "оНЗ", and then drops to its plain form,
  // two indexes lower: 3 becomes 1, 2 becomes 0. The labels depend on the changed box alone: an
  // even index gives "з" for on and "р" for off, an odd one the reverse.
  const Case cases[] = {
      // "оНР" on output 1 while output 2 is "оНЗ": output 2 falls back to "НЗ".
      {C::ComboBox27, 2, 3, 1, "\"з\"", "\"р\""},
      {C::ComboBox27, 3, 2, 0, "\"р\"", "\"з\""},
      {C::ComboBox27, 1, 3, 3, "\"р\"", "\"з\""},
      {C::ComboBox27, 0, 2, 2, "\"з\"", "\"р\""},
      {C::ComboBox29, 1, 0, 0, "\"р\"", "\"з\""},  // "НЗ" on output 2
      {C::ComboBox29, 3, 2, 0, "\"р\"", "\"з\""},
      {C::ComboBox29, 2, 1, 1, "\"з\"", "\"р\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(ControlName(k.changed)) + " " + std::to_string(k.own));
    const bool first = k.changed == C::ComboBox27;
    const C other = first ? C::ComboBox29 : C::ComboBox27;
    // Set without running the other box's handler, so that the forbidden pair exists when the
    // handler under test starts.
    form.SetItemIndex(other, k.other);
    Pick(k.changed, k.own, first ? ComboBox27Change : ComboBox29Change);
    EXPECT_EQ(form.ItemIndex(k.changed), k.own);
    EXPECT_EQ(form.ItemIndex(other), k.otherAfter);
    // Labels 104 and 105 belong to the output of ComboBox27, 106 and 107 to that of ComboBox29.
    EXPECT_EQ(form.Text(first ? C::Label104 : C::Label106), k.on);
    EXPECT_EQ(form.Text(first ? C::Label105 : C::Label107), k.off);
  }
}

TEST_F(Window, NoHeatStateListsRunTheOutputTypeRule) {
  for (C box : {C::ComboBox37, C::ComboBox38}) {
    form.SetItemIndex(C::ComboBox27, 3);
    form.SetItemIndex(C::ComboBox29, 2);
    // The picked index 2 must not count as an output type. The handler goes by ComboBox27, which
    // is at 3: ComboBox29 falls from 2 to 0 and the labels read "р" and "з". Taking the 2 as the
    // type would have given "з" first.
    Pick(box, 2, ComboBox27Change);
    EXPECT_EQ(form.ItemIndex(C::ComboBox29), 0) << ControlName(box);
    EXPECT_EQ(form.Text(C::Label104), "\"р\"");
    EXPECT_EQ(form.Text(C::Label105), "\"з\"");
  }
}

TEST_F(Window, HeatingStepAboveOffAndTheListBeside) {
  form.SetItemIndex(C::ComboBox24, 4);
  // Both ends of the list, 0 and 9, reset ComboBox24 to its first item and disable it. The
  // numbered steps tried, 3 and 8, enable it and leave its selection alone, so the 4 chosen above
  // is lost for good, while the 5 set later survives the change to 8.
  Pick(C::ComboBox25, 9, ComboBox25Change);  // "П"
  EXPECT_EQ(form.Text(C::ComboBox24), "\u0445");
  EXPECT_FALSE(form.Enabled(C::ComboBox24));
  Pick(C::ComboBox25, 3, ComboBox25Change);  // "3"
  EXPECT_TRUE(form.Enabled(C::ComboBox24));
  EXPECT_EQ(form.Text(C::ComboBox24), "\u0445");
  form.SetItemIndex(C::ComboBox24, 5);
  Pick(C::ComboBox25, 8, ComboBox25Change);
  EXPECT_EQ(form.ItemIndex(C::ComboBox24), 5);
  Pick(C::ComboBox25, 0, ComboBox25Change);  // "х"
  EXPECT_EQ(form.ItemIndex(C::ComboBox24), 0);
  EXPECT_FALSE(form.Enabled(C::ComboBox24));
}

TEST_F(Window, ChannelHints) {
  // A channel is the index selected in the hinted list. The hint names the place whose box has the
  // same index, and "нет" means that no box has it.
  struct Case {
    const char* what;
    std::vector<std::pair<C, int>> boxes;  // place boxes set before
    C hinted;
    int channel;
    const char* hint;
  };
  // In "still first", ComboBox4 moves onto channel 1, which by default names the column's upper
  // point (see that row), and ComboBox4's name wins. In "no box on the channel", ComboBox8 leaves
  // index 7, its default, and nothing else is there. Index 8 in ComboBox1 is "K", so channel 0
  // loses its place. In the last row both indexes are -1, and this equality must not count as a
  // match.
  const Case cases[] = {
      // ComboBox3 ("Царга Низ") and ComboBox5 both on channel 3: the column point comes first.
      {"two boxes on one channel", {{C::ComboBox3, 2}, {C::ComboBox5, 2}}, C::ComboBox26, 2,
       "Температура низа царги"},
      {"still first", {{C::ComboBox4, 1}}, C::ComboBox28, 1, "Температура куба"},
      {"dephlegmator", {}, C::ComboBox26, 0, "Температура дефлегматора"},
      {"upper point", {}, C::ComboBox26, 1, "Температура верха царги"},
      {"extra place: its stored name", {}, C::ComboBox28, 4, "Радиат"},
      {"fourth extra place", {}, C::ComboBox28, 7, "Спирт "},
      {"no box on the channel", {{C::ComboBox8, 0}}, C::ComboBox26, 7, "нет"},
      {"K is no channel", {{C::ComboBox1, 8}}, C::ComboBox26, 0, "нет"},
      {"nothing selected matches nothing", {{C::ComboBox5, -1}}, C::ComboBox26, -1, "нет"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a new form, since the previous one has moved boxes and set a hint.
    // FormCreate has to run again to bring back the default channels that the rows build on.
    form = FormState();
    FormCreate(form);
    for (const auto& [box, index] : k.boxes) form.SetItemIndex(box, index);
    form.SetItemIndex(k.hinted, k.channel);
    // A name typed but not taken yet doesn't show.
    form.SetText(C::Edit10, "Новое");
    if (k.hinted == C::ComboBox26) ComboBox26MouseEnter(form); else ComboBox28MouseEnter(form);
    EXPECT_EQ(form.Hint(k.hinted), k.hint);
    // The hint of the list not pointed at has to keep its design text.
    EXPECT_EQ(form.Hint(k.hinted == C::ComboBox26 ? C::ComboBox28 : C::ComboBox26), "нет");
  }
}

TEST_F(Window, EndConditionIsStoredAtOnceAndItsValueShown) {
  // Stored in tenths: 755 must show as "75,5" once the condition at index 2 is chosen.
  Settings.OT[2].optk = 755;
  // Index 2 is the series shown as "3" and is stored in OT[2]. ShowSeries brings it into the
  // controls before its condition is changed. The lambda captures nothing, so it converts to the
  // plain function pointer that Pick takes.
  Pick(C::ComboBox19, 2, [](Controls& c) { ShowSeries(c, c.ItemIndex(C::ComboBox19)); });
  Pick(C::ComboBox23, 1, ComboBox23Change);  // "Время, мин"
  form.SetText(C::Edit63, "123");          // typed for the old condition, dropped
  Pick(C::ComboBox23, 2, ComboBox23Change);  // "Темп.куба"
  EXPECT_EQ(form.Text(C::Edit63), "75,5");
  EXPECT_EQ(Settings.OT[2].omeo, 2);
  // The time limit still holds 60 and not the typed 123: changing the condition stores the new
  // condition but takes nothing from the edit.
  EXPECT_EQ(Settings.OT[2].optm, 60);
  EXPECT_EQ(Settings.OT[1].omeo, 1);  // other series untouched
  EXPECT_EQ(Settings.OT[3].omeo, 1);

  form.SetDecimalSeparator(".");
  // Each condition picked here brings up a stored value of its own. The separator is applied when
  // the text is made, so 96.5 gets the point, while the whole numbers 200 and 8 below have none.
  Pick(C::ComboBox23, 3, ComboBox23Change);
  EXPECT_EQ(form.Text(C::Edit63), "96.5");
  Pick(C::ComboBox23, 0, ComboBox23Change);
  EXPECT_EQ(form.Text(C::Edit63), "200");
  Pick(C::ComboBox23, 5, ComboBox23Change);
  EXPECT_EQ(form.Text(C::Edit63), "8");
  EXPECT_EQ(Settings.OT[2].omeo, 5);
}

TEST_F(Window, OpeningTabOneNamesTheExtraStopPoints) {
  // Typed into the edit only, not stored. The label must pick it up all the same, because this
  // handler reads the edits, unlike the channel hints, which use the stored name.
  form.SetText(C::Edit10, "Улица");
  form.SetActivePage(2);
  PageControl1Change(form);  // another tab: nothing changes
  EXPECT_EQ(form.Text(C::Label108), "ADD1, \u0421 >");
  form.SetActivePage(1);
  PageControl1Change(form);
  EXPECT_EQ(form.Text(C::Label108), "Улица, C >");
  // strlen and substr both count bytes, so the cut falls right behind the Cyrillic name although
  // its letters take more than one byte each.
  EXPECT_EQ(form.Text(C::Label108).substr(std::strlen("Улица")), ", \x43 >");  // Latin C
  EXPECT_EQ(form.Text(C::Label109), "Улица , C >");  // the edit's text as it is
  EXPECT_EQ(form.Text(C::Label110), "Водавх, C >");
  EXPECT_EQ(form.Text(C::Label111), "Спирт , C >");
}

TEST_F(Window, VoltmeterNotice) {
  // The check state is set before the click handler runs, as a real click would leave it: checked
  // shows the notice, unchecked empties the label.
  form.SetChecked(C::CheckBox1, true);
  CheckBox1Click(form);
  EXPECT_EQ(form.Text(C::Label118), "Коэф.вольт-ра");
  form.SetChecked(C::CheckBox1, false);
  CheckBox1Click(form);
  EXPECT_EQ(form.Text(C::Label118), "");
}

TEST_F(Window, TimerClearsThePictureAndStops) {
  form.ShowPicture(Picture::Failure);
  form.StartTimer1();
  // One tick does both jobs, so the timer works as a one-shot: it has to be started again for each
  // picture.
  Timer1Timer(form);
  EXPECT_EQ(form.ShownPicture(), Picture::None);
  EXPECT_FALSE(form.Timer1Running());
  form.StartTimer1();
  Timer1Timer(form);  // no picture shown: only the timer stops
  EXPECT_EQ(form.ShownPicture(), Picture::None);
  EXPECT_FALSE(form.Timer1Running());
}

TEST_F(Window, ErrorSignalFocusesSoundsAndSaysWhyInABalloon) {
  form.SetActivePage(5);
  // "много" can't be read as a number, which gives the title "Не число". The balloon text comes
  // from the range passed in, written with the given comma and one decimal: 0,1 to 125,0.
  ErrorSignal(form, NumberRefusal(C::Edit36, "много", ",", Limits::dotf, 1));
  EXPECT_EQ(form.Focused(), C::Edit36);
  EXPECT_EQ(form.ErrorSoundCount(), 1);
  EXPECT_EQ(form.ActivePage(), 5);
  // Has to be an ASSERT, since the lines below dereference the optional and must not run when it
  // is empty.
  ASSERT_TRUE(form.ShownBalloon().has_value());
  EXPECT_EQ(form.ShownBalloon()->at, C::Edit36);
  EXPECT_EQ(form.ShownBalloon()->kind, BalloonKind::Refusal);
  EXPECT_EQ(form.ShownBalloon()->title, "Не число");
  EXPECT_EQ(form.ShownBalloon()->text, "Допустимо от 0,1 до 125,0");
}

}  // namespace
}  // namespace kvor
