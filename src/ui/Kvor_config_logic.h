// Kvor_config_logic: the main window's handlers that need no toolkit, written against
// Controls. The window TForm1 (unit Kvor_config) calls them from its events: each one only
// for the user's own action (a pick, a click, a tab chosen, the mouse entering a box), never
// for a change the program makes.
#pragma once

#include <string>

#include "ui/Controls.h"
#include "ui/Edit_to_data.h"

namespace kvor {

// ComboBox19 gets the items "1".."8" anew and shows series 1 (item 0).
void ResetSeriesSelector(Controls& c);

// Timer1 elapsed: the result picture (and its hint) goes, the timer stops.
void Timer1Timer(Controls& c);

// The user brought a tab to the front. On tab 1 the captions of the extra stop points take the
// place names as they stand in Edit10..Edit13.
void PageControl1Change(Controls& c);

// CheckBox1 ("Отправлять") clicked: the voltmeter notice in Label118.
void CheckBox1Click(Controls& c);

// ComboBox23 ("Закончить отбор") changed: stores the condition into omeo of the series on show
// at once and shows that condition's value in Edit63.
void ComboBox23Change(Controls& c);

// ComboBox25 changed: "х" and "П" leave no choice in ComboBox24 (set to "х", disabled).
void ComboBox25Change(Controls& c);

// The place to which channel `channel` (0..7) is bound on tab 0: the first of ComboBox4,
// ComboBox3, ComboBox2, ComboBox1, ComboBox5..ComboBox8 that selects it, named by the fixed
// texts or the stored names nma1..nma4; "нет" when none does.
std::string ChannelPlaceText(const Controls& c, int channel);
// The mouse entered ComboBox26 / ComboBox28: the hint tells where their channel is bound.
void ComboBox26MouseEnter(Controls& c);
void ComboBox28MouseEnter(Controls& c);

// Output 1's type (ComboBox27) changed, or its state without heating (ComboBox37, ComboBox38):
// only one output may be of an "о" type; then Label104/Label105 follow ComboBox27.
void ComboBox27Change(Controls& c);
// Output 2's type (ComboBox29) changed: the mirror, with Label106/Label107.
void ComboBox29Change(Controls& c);

// The contact-state labels of output 1 (Label104, Label105 from ComboBox27) or output 2
// (Label106, Label107 from ComboBox29): "з" (closes) beside the switch-on temperature for
// "НР" and "оНР", "р" (opens) there otherwise.
void ShowContactLabels(Controls& c, int output);

}  // namespace kvor
