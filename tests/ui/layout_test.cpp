// The window's layout against an expectation written out on its own (ExpectedLayout.h): every
// control with its kind, parent, max length, items and the text beside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ExpectedLayout.h"
#include "ui/FormState.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

using namespace expected;

// Turns a kind into the letter that the expectation table uses for it. A new kind needs a case
// here as well as its letter in the table.
char KindLetter(ControlKind k) {
  switch (k) {
    case ControlKind::Edit: return 'e';
    case ControlKind::MaskedEdit: return 'm';
    case ControlKind::List: return 'l';
    case ControlKind::Combo: return 'c';
    case ControlKind::CheckBox: return 'x';
    case ControlKind::RadioButton: return 'r';
    case ControlKind::PushButton: return 'b';
    case ControlKind::Label: return 'L';
    case ControlKind::Panel: return 'P';
    case ControlKind::Page: return 'T';
    case ControlKind::Picture: return 'i';
    case ControlKind::TabControl: return 't';
  }
  // Reached only by a value that is none of the enumerators; it also keeps the function from
  // ending without a return value.
  return '?';
}

TEST(Layout, EveryControlHasItsKindParentItemsMaxLengthAndText) {
  const FormState form;
  std::set<std::string> seen;
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    seen.insert(e.name);
    const std::optional<Control> id = ControlByName(e.name);
    // The id is dereferenced below, and so is the row pointer, hence ASSERT for both: an unknown
    // name ends the test here.
    ASSERT_TRUE(id.has_value());
    const ControlSpec* s = FindLayout(*id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(KindLetter(s->kind), e.kind);
    // Parents are compared by name. ControlName gives "" for Control::None, so a control without a
    // parent is expected with an empty string.
    EXPECT_STREQ(ControlName(s->parent), e.parent);
    EXPECT_EQ(s->maxLength, e.maxLength);
    // Only lists and combos have items; the table keeps them in one string, which Split takes
    // apart. For any other kind both the table and the layout must have none.
    if (e.kind == 'l' || e.kind == 'c') {
      EXPECT_EQ(form.Items(*id), Split(e.items));
    } else {
      EXPECT_STREQ(e.items, "");
      EXPECT_TRUE(s->items.empty());
    }
    EXPECT_STREQ(TextBeside(*id), e.beside);
  }
  // Nothing more: every named control of the enum is expected, and has exactly one row.
  EXPECT_EQ(seen.size(), std::size(kExpected));
  EXPECT_EQ(static_cast<int>(seen.size()), kControlCount);
  std::set<Control> rows;
  for (const ControlSpec& s : WindowLayout()) {
    // Rows without an id are allowed, and there may be several, so they don't take part in the
    // uniqueness check. For the others, insert reports false in second when an id has a second
    // row.
    if (s.id != Control::None) {
      EXPECT_TRUE(rows.insert(s.id).second) << ControlName(s.id);
    }
  }
  EXPECT_EQ(static_cast<int>(rows.size()), kControlCount);
}

TEST(Layout, CaptionsHintsAndDesignTexts) {
  for (const ExpectedText& r : kExpectedTexts) {
    SCOPED_TRACE(ControlName(r.c));
    EXPECT_STREQ(LayoutOf(r.c).text, r.text);
    EXPECT_STREQ(LayoutOf(r.c).hint, r.hint);
  }
}

TEST(Layout, GivenPlacesAndFonts) {
  struct Row { Control c; Place p; };
  // A place is x, y, width, height, measured from the parent's corner. That is why several panels
  // can have the same origin, such as 3, 3 for Panel1, Panel8 and Panel11.
  const Row rows[] = {
      {Control::PageControl1, {8, 8, 655, 361}}, {Control::Panel6, {672, 8, 128, 346}},
      {Control::Button3, {24, 23, 81, 25}},      {Control::Button4, {24, 99, 81, 25}},
      {Control::Image1, {40, 166, 41, 37}},      {Control::RadioButton1, {8, 232, 113, 17}},
      {Control::RadioButton2, {7, 255, 113, 17}}, {Control::Button5, {24, 280, 81, 25}},
      {Control::Panel11, {3, 3, 254, 320}},      {Control::Panel12, {272, 3, 257, 320}},
      {Control::Panel16, {0, 3, 644, 118}},      {Control::Panel17, {3, 127, 290, 99}},
      {Control::Panel18, {299, 127, 345, 99}},   {Control::Panel15, {3, 232, 641, 89}},
      {Control::Panel19, {3, 29, 646, 105}},     {Control::Panel20, {3, 140, 646, 93}},
      {Control::Panel21, {181, 5, 177, 81}},     {Control::Panel22, {364, 5, 195, 81}},
      {Control::Panel23, {3, 239, 294, 84}},     {Control::Panel24, {303, 239, 346, 84}},
      {Control::Panel1, {3, 3, 238, 153}},       {Control::Panel2, {247, 3, 238, 153}},
      {Control::Panel3, {3, 162, 238, 63}},      {Control::Panel4, {247, 162, 238, 63}},
      {Control::Panel5, {3, 231, 238, 92}},      {Control::Panel7, {247, 231, 238, 92}},
      {Control::Panel8, {3, 3, 367, 201}},       {Control::Panel9, {3, 210, 367, 117}},
      {Control::Panel10, {376, 3, 268, 324}},    {Control::Panel13, {16, 13, 497, 76}},
      {Control::Panel14, {16, 112, 497, 161}},
  };
  for (const Row& r : rows) EXPECT_EQ(LayoutOf(r.c).place, r.p) << ControlName(r.c);
  // Only the position of this label is fixed here; its size is left to the general checks on
  // parents and overlaps.
  EXPECT_EQ(LayoutOf(Control::Label118).place.x, 16);
  EXPECT_EQ(LayoutOf(Control::Label118).place.y, 311);
  // Given widths inside the pages.
  // The sensor ids' boxes take 16 of the widest hexadecimal digit in Tahoma's free look-alikes.
  EXPECT_EQ(LayoutOf(Control::Edit2).place.width, 140);
  EXPECT_EQ(LayoutOf(Control::Edit55).place.width, 46);
  EXPECT_EQ(LayoutOf(Control::ComboBox14).place.width, 225);
  EXPECT_EQ(LayoutOf(Control::ComboBox23).place.width, 145);
  EXPECT_EQ(LayoutOf(Control::Edit63).place.width, 121);
  EXPECT_EQ(LayoutOf(Control::Edit75).place.width, 233);
  EXPECT_EQ(LayoutOf(Control::Button6).place.width, 17);
  EXPECT_EQ(LayoutOf(Control::Button6).place.height, 13);

  // The same as the window's base font except for the last flag, which makes it red.
  const FontSpec timesBoldRed{FontFace::TimesNewRoman, 15, true, false, true};
  for (Control c : {Control::Label118, Control::Edit41, Control::Edit45}) {
    EXPECT_EQ(LayoutOf(c).font, timesBoldRed) << ControlName(c);
  }
  EXPECT_EQ(WindowFrame().baseFont, (FontSpec{FontFace::TimesNewRoman, 15, true, false, false}));
  // "Номер отбора" is red too; the texts and edits of page 0 are Tahoma.
  for (const ControlSpec& s : WindowLayout()) {
    // The label is found through its buddy, the control it belongs to, so the check works without
    // an id for the label.
    if (s.kind == ControlKind::Label && s.buddy == Control::ComboBox19) {
      EXPECT_EQ(s.font, timesBoldRed);
    }
    if (s.kind == ControlKind::Edit && PageOf(s.id) == 0) {
      EXPECT_EQ(s.font.face, FontFace::Tahoma) << ControlName(s.id);
    }
  }
}

// Places are inside their parents and siblings don't overlap, so that nothing hides another.
TEST(Layout, ControlsLieInsideTheirParentsWithoutOverlapping) {
  const std::span<const ControlSpec> rows = WindowLayout();
  // The room a parent offers. Without a parent row it is the window's client area; for a page it
  // is the fixed client size of pages, not the page's own place; for anything else it is the width
  // and height of the place.
  auto size = [](const ControlSpec* parent) -> std::pair<int, int> {
    if (parent == nullptr) return {WindowFrame().clientWidth, WindowFrame().clientHeight};
    if (parent->kind == ControlKind::Page) return {kPageClientWidth, kPageClientHeight};
    return {parent->place.width, parent->place.height};
  };
  for (const ControlSpec& s : rows) {
    // Pages fill the tab control and lie on top of one another, so neither this check nor the
    // overlap check below applies to them.
    if (s.kind == ControlKind::Page) continue;
    const auto [w, h] = size(FindLayout(s.parent));
    // The text is added because a row without an id has an empty name and couldn't be identified
    // in a failure message.
    const std::string what = std::string(ControlName(s.id)) + " " + s.text;
    EXPECT_GE(s.place.x, 0) << what;
    EXPECT_GE(s.place.y, 0) << what;
    EXPECT_GT(s.place.width, 0) << what;
    EXPECT_GT(s.place.height, 0) << what;
    EXPECT_LE(s.place.x + s.place.width, w) << what;
    // The tab control's given height reaches 2 pixels below the client area.
    const int allowance = s.id == Control::PageControl1 ? 2 : 0;
    EXPECT_LE(s.place.y + s.place.height, h + allowance) << what;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a row with itself.
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      const ControlSpec& a = rows[i];
      const ControlSpec& b = rows[j];
      if (a.parent != b.parent || a.kind == ControlKind::Page) continue;
      // Two rectangles are apart when one ends at or before the start of the other in x or in y;
      // edges that touch are allowed. For the places of Button3 and Button4, 23 + 25 = 48 is not
      // above 99, so the third condition holds although their columns coincide.
      const bool apart = a.place.x + a.place.width <= b.place.x ||
                         b.place.x + b.place.width <= a.place.x ||
                         a.place.y + a.place.height <= b.place.y ||
                         b.place.y + b.place.height <= a.place.y;
      EXPECT_TRUE(apart) << ControlName(a.id) << " '" << a.text << "' and " << ControlName(b.id)
                         << " '" << b.text << "'";
    }
  }
}

TEST(Layout, PagesAndTheirIndexes) {
  const char* names[] = {"Tab_ChanelT", "Tab_FStop", "Tab_Heater", "Tab_Disp", "Tab_Otbr",
                         "Tab_Discr",   "Tab_Press", "Tab_PID",    "TabSheet1"};
  // The position in this array is the page index used by the form's active page and by the
  // bindings, so reordering the tabs changes what those numbers mean.
  for (int i = 0; i < kPageCount; ++i) {
    EXPECT_STREQ(ControlName(PageControl(i)), names[i]);
    EXPECT_EQ(PageIndex(PageControl(i)), i);
  }
  // Index 9 is one past the last page and gives Control::None; in the other direction, a control
  // that is no page gives -1.
  EXPECT_EQ(PageControl(9), Control::None);
  EXPECT_EQ(PageIndex(Control::Panel6), -1);
  // Through nested panels, and not at all for the side panel.
  EXPECT_EQ(PageOf(Control::Edit14), 1);
  EXPECT_EQ(PageOf(Control::Edit27), 4);
  EXPECT_EQ(PageOf(Control::Edit76), 8);
  EXPECT_EQ(PageOf(Control::Button5), -1);
}

TEST(Layout, NamesLookUpBothWays) {
  // Relies on the enumerators running from 0 without gaps. Control::None must lie outside this
  // range, because its name is "" and looking up "" finds nothing.
  for (int i = 0; i < kControlCount; ++i) {
    const auto c = static_cast<Control>(i);
    EXPECT_EQ(ControlByName(ControlName(c)), c);
  }
  EXPECT_EQ(ControlByName("Edit65"), std::nullopt);  // the window has none
  // The lookup is case-sensitive.
  EXPECT_EQ(ControlByName("edit14"), std::nullopt);
  EXPECT_EQ(ControlByName(""), std::nullopt);
  EXPECT_STREQ(ControlName(Control::None), "");
}

TEST(Layout, FrameAndComponentsWithoutPlace) {
  const FrameSpec& f = WindowFrame();
  EXPECT_STREQ(f.designCaption, "КВОР конфигуратор xxx");
  EXPECT_STREQ(f.runCaption, "КВОР конфигуратор 1.07");
  EXPECT_EQ(f.clientWidth, 818);
  EXPECT_EQ(f.clientHeight, 367);
  // The page a new FormState starts on; FormCreate then switches to page 0.
  EXPECT_EQ(f.designPage, 4);
  // Descriptions and patterns alternate, separated by bars: two pairs here, the first for the
  // files with the default suffix.
  EXPECT_STREQ(f.dialogFilter, "Файл конфигурации КВОР|*.kcfg|Все|*.*");
  EXPECT_STREQ(f.defaultSuffix, "kcfg");
  EXPECT_EQ(f.timerInterval, 5000);
  EXPECT_EQ(f.pictureSize, 16);
}

}  // namespace
}  // namespace kvor
