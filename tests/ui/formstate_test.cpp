/*
 * Pins down the in-memory model of the window's controls on its own, with no event handler
 * involved: what a fresh FormState holds, and what its setters do with values a control can't
 * take. Each test builds its own FormState, so nothing carries over between tests. An index or
 * page out of range is absorbed quietly, while a call on the wrong kind of control throws
 * std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/FormState.h"

namespace kvor {
namespace {

using C = Control;

TEST(FormState, StartsInTheDesignState) {
  const FormState f;
  EXPECT_EQ(f.Caption(), "КВОР конфигуратор xxx");
  EXPECT_EQ(f.ActivePage(), 4);
  EXPECT_EQ(f.ItemIndex(C::ComboBox19), 0);
  EXPECT_EQ(f.Text(C::ComboBox19), "1");
  EXPECT_EQ(f.ItemIndex(C::ComboBox23), -1);
  EXPECT_EQ(f.Text(C::Edit14), "");
  EXPECT_TRUE(f.Checked(C::RadioButton1));
  EXPECT_FALSE(f.Checked(C::RadioButton2));
  EXPECT_FALSE(f.Checked(C::CheckBox1));
  EXPECT_EQ(f.Text(C::Edit64), "10,00");
  EXPECT_EQ(f.Text(C::Label108), "ADD1, С >");
  EXPECT_EQ(f.Hint(C::ComboBox26), "нет");
  EXPECT_EQ(f.ShownPicture(), Picture::None);
  EXPECT_FALSE(f.Timer1Running());
  EXPECT_EQ(f.Focused(), C::None);
  EXPECT_TRUE(f.Enabled(C::ComboBox24));
  EXPECT_EQ(f.DecimalSeparator(), ",");
  // The separator belongs to the object and comes from the constructor, with the comma as the
  // default.
  EXPECT_EQ(FormState(".").DecimalSeparator(), ".");
}

TEST(FormState, ListIndexOutsideTheItemsSelectsNothing) {
  FormState f;
  struct Case { int index; int expected; const char* text; };
  // The list has four items, so 3 is the last valid index and 4 must clear the selection, not
  // clamp to 3. All rows run on one form: the final 0 shows that a cleared list can be selected
  // again.
  const Case cases[] = {{3, 3, "оНЗ"}, {4, -1, ""}, {-1, -1, ""}, {-7, -1, ""}, {0, 0, "НР"}};
  for (const Case& k : cases) {
    f.SetItemIndex(C::ComboBox27, k.index);
    EXPECT_EQ(f.ItemIndex(C::ComboBox27), k.expected) << k.index;
    EXPECT_EQ(f.Text(C::ComboBox27), k.text) << k.index;
  }
}

TEST(FormState, TextOfListsAndCombos) {
  FormState f;
  // A list can only show its items.
  f.SetText(C::ComboBox17, "Кр/Бел");
  EXPECT_EQ(f.ItemIndex(C::ComboBox17), 7);
  f.SetText(C::ComboBox17, "Кр/Син");
  // A text matching no item drops the earlier selection, 7, instead of keeping it.
  EXPECT_EQ(f.ItemIndex(C::ComboBox17), -1);
  EXPECT_EQ(f.Text(C::ComboBox17), "");
  // A combo keeps any text; only an item's exact text selects the item.
  f.SetText(C::ComboBox9, "5");
  EXPECT_EQ(f.ItemIndex(C::ComboBox9), 4);
  f.SetText(C::ComboBox9, "5 ");
  EXPECT_EQ(f.ItemIndex(C::ComboBox9), -1);
  EXPECT_EQ(f.Text(C::ComboBox9), "5 ");
  f.SetItemIndex(C::ComboBox9, 2);
  EXPECT_EQ(f.Text(C::ComboBox9), "3");
  // Texts set by the program are not cut to the max length.
  f.SetText(C::Edit1, "123456");
  EXPECT_EQ(f.Text(C::Edit1), "123456");
}

TEST(FormState, NewItemsLeaveNothingSelected) {
  FormState f;
  const std::vector<std::string> items = {"a", "b"};
  f.SetItems(C::ComboBox19, items);
  EXPECT_EQ(f.Items(C::ComboBox19), items);
  // Index 0 was selected before and would be valid in the new list too, but replacing the items
  // still clears it. Callers have to select again.
  EXPECT_EQ(f.ItemIndex(C::ComboBox19), -1);
  EXPECT_EQ(f.Text(C::ComboBox19), "");
}

TEST(FormState, RadioButtonsOfThePanelAreOneGroup) {
  FormState f;
  f.SetChecked(C::RadioButton2, true);
  EXPECT_TRUE(f.Checked(C::RadioButton2));
  EXPECT_FALSE(f.Checked(C::RadioButton1));
  f.SetChecked(C::RadioButton1, true);
  EXPECT_FALSE(f.Checked(C::RadioButton2));
  // Check boxes are independent.
  f.SetChecked(C::CheckBox1, true);
  f.SetChecked(C::CheckBox3, true);
  EXPECT_TRUE(f.Checked(C::CheckBox1));
}

TEST(FormState, CallsThatDontFitTheControlAreRefused) {
  FormState f;
  EXPECT_THROW(f.SetItemIndex(C::Edit14, 0), std::invalid_argument);
  EXPECT_THROW((void)f.Items(C::Label104), std::invalid_argument);
  EXPECT_THROW(f.SetChecked(C::ComboBox1, true), std::invalid_argument);
  EXPECT_THROW(f.SetFocus(C::Label118), std::invalid_argument);
  EXPECT_THROW(f.SetFocus(C::Panel6), std::invalid_argument);
  EXPECT_THROW((void)f.Text(C::Panel11), std::invalid_argument);
  EXPECT_THROW((void)f.Text(C::None), std::invalid_argument);
}

TEST(FormState, PagesOutsideTheTabControlAreIgnored) {
  FormState f;
  f.SetActivePage(8);
  EXPECT_EQ(f.ActivePage(), 8);
  f.SetActivePage(9);
  // Neither refused page clamps or throws, so page 8, the last one, stays active.
  f.SetActivePage(-1);
  EXPECT_EQ(f.ActivePage(), 8);
}

}  // namespace
}  // namespace kvor
