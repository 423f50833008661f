#include "ui/Kvor_config_logic.h"

#include <array>

#include "configfile/Loadfromfile.h"
#include "platform/Codepage.h"
#include "settings/Def_global.h"
#include "ui/From_data_to_edit.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

using C = Control;

constexpr const char* kCloses = "\"з\"";
constexpr const char* kOpens = "\"р\"";

// "НР" (0) and "оНР" (2) close above the switch-on temperature.
bool ClosesOnRise(int typeIndex) { return typeIndex == 0 || typeIndex == 2; }

// Output types 2 and 3 ("оНР", "оНЗ") may be chosen for one output only: the other one falls
// back to its plain type.
void KeepOneOType(Controls& c, C changed, C other) {
  const int mine = c.ItemIndex(changed);
  const int theirs = c.ItemIndex(other);
  if (mine >= 2 && theirs >= 2) c.SetItemIndex(other, theirs - 2);
}

std::string StoredName(const LocationName& name) {
  return Cp1251ToUtf8UpToZero(name.data(), kNameBytes);
}

}  // namespace


void ResetSeriesSelector(Controls& c) {
  std::array<std::string, kSeriesCount> items;
  for (int i = 0; i < kSeriesCount; ++i) items[static_cast<std::size_t>(i)] = std::to_string(i + 1);
  c.SetItems(C::ComboBox19, items);
  c.SetItemIndex(C::ComboBox19, 0);
}


void Timer1Timer(Controls& c) {
  c.ShowPicture(Picture::None);
  // The reason of a failed send goes with its picture.
  c.SetHint(C::Image1, "");
  c.HideBalloon(C::Image1);
  c.StopTimer1();
}

void PageControl1Change(Controls& c) {
  if (c.ActivePage() != PageIndex(C::Tab_FStop)) return;
  // A Latin "C" here, where the design captions have a Cyrillic one.
  c.SetText(C::Label108, c.Text(C::Edit10) + ", C >");
  c.SetText(C::Label109, c.Text(C::Edit11) + ", C >");
  c.SetText(C::Label110, c.Text(C::Edit12) + ", C >");
  c.SetText(C::Label111, c.Text(C::Edit13) + ", C >");
}

void CheckBox1Click(Controls& c) {
  c.SetText(C::Label118, c.Checked(C::CheckBox1) ? "Коэф.вольт-ра" : "");
}

void ComboBox23Change(Controls& c) {
  const int series = c.ItemIndex(C::ComboBox19);
  if (series < 0 || series >= kSeriesCount) return;
  Settings.OT[static_cast<std::size_t>(series)].omeo = c.ItemIndex(C::ComboBox23);
  // Whatever was typed for the previous condition is dropped.
  ShowEndConditionValue(c, series);
}

void ComboBox25Change(Controls& c) {
  const int index = c.ItemIndex(C::ComboBox25);
  if (index == 0 || index == 9) {
    c.SetItemIndex(C::ComboBox24, 0);
    c.SetEnabled(C::ComboBox24, false);
  } else {
    c.SetEnabled(C::ComboBox24, true);
  }
}

std::string ChannelPlaceText(const Controls& c, int channel) {
  // "K" (index 8) and no selection (-1) are no channel and match nothing.
  if (channel < 0 || channel >= kChannelCount) return "нет";
  const TchGroup& t = Settings.TCH;
  const std::array<std::pair<C, std::string>, 8> places = {{
      {C::ComboBox4, "Температура куба"},
      {C::ComboBox3, "Температура низа царги"},
      {C::ComboBox2, "Температура верха царги"},
      {C::ComboBox1, "Температура дефлегматора"},
      {C::ComboBox5, StoredName(t.nma1)},
      {C::ComboBox6, StoredName(t.nma2)},
      {C::ComboBox7, StoredName(t.nma3)},
      {C::ComboBox8, StoredName(t.nma4)},
  }};
  for (const auto& [box, text] : places) {
    if (c.ItemIndex(box) == channel) return text;
  }
  return "нет";
}

void ComboBox26MouseEnter(Controls& c) {
  c.SetHint(C::ComboBox26, ChannelPlaceText(c, c.ItemIndex(C::ComboBox26)));
}

void ComboBox28MouseEnter(Controls& c) {
  c.SetHint(C::ComboBox28, ChannelPlaceText(c, c.ItemIndex(C::ComboBox28)));
}

void ShowContactLabels(Controls& c, int output) {
  const bool first = output == 1;
  const bool closes = ClosesOnRise(c.ItemIndex(first ? C::ComboBox27 : C::ComboBox29));
  c.SetText(first ? C::Label104 : C::Label106, closes ? kCloses : kOpens);
  c.SetText(first ? C::Label105 : C::Label107, closes ? kOpens : kCloses);
}

void ComboBox27Change(Controls& c) {
  KeepOneOType(c, C::ComboBox27, C::ComboBox29);
  ShowContactLabels(c, 1);
}

void ComboBox29Change(Controls& c) {
  KeepOneOType(c, C::ComboBox29, C::ComboBox27);
  ShowContactLabels(c, 2);
}

}  // namespace kvor
