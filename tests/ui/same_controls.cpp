/*
 * Checks shared by tests of any Controls implementation: the caller passes its window, and the
 * expected behaviour comes either from an in-memory FormState or from fixed values. One check
 * sends identical calls to both objects and compares the results control by control. Another
 * changes controls from code and verifies that the side effects a user's action would have do not
 * appear in other controls or in the global Settings. Where the text on screen can differ from the
 * stored text, the caller's shown callback supplies what is displayed.
 */
#include "same_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/Def_global.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui_test_support.h"

namespace kvor::same_controls {

using C = Control;

// Walks the layout table, so a control added there is compared without a change here. The kind
// tests are needed because a getter that doesn't fit its control throws std::invalid_argument, as
// Text does for Panel6. Failures don't stop the loop, and the trace names the control for each
// one.
void ExpectSame(const Controls& window, const Controls& memory) {
  EXPECT_EQ(window.Caption(), memory.Caption());
  EXPECT_EQ(window.ActivePage(), memory.ActivePage());
  EXPECT_EQ(window.ShownPicture(), memory.ShownPicture());
  for (const ControlSpec& s : WindowLayout()) {
    if (s.id == C::None) continue;
    SCOPED_TRACE(ControlName(s.id));
    if (KindHasText(s.kind)) {
      EXPECT_EQ(window.Text(s.id), memory.Text(s.id));
    }
    if (KindHasItems(s.kind)) {
      EXPECT_EQ(window.ItemIndex(s.id), memory.ItemIndex(s.id));
      EXPECT_EQ(window.Items(s.id), memory.Items(s.id));
    }
    if (KindHasCheck(s.kind)) {
      EXPECT_EQ(window.Checked(s.id), memory.Checked(s.id));
    }
    EXPECT_EQ(window.Enabled(s.id), memory.Enabled(s.id));
    EXPECT_EQ(window.Hint(s.id), memory.Hint(s.id));
    EXPECT_EQ(window.Marked(s.id), memory.Marked(s.id));
  }
}

// The window must arrive in the state that FormCreate gives, since only the in-memory form is
// initialised here. The decimal separator is taken from the window so that both work with the same
// one.
void BehaveAsTheInMemoryWindow(Controls& window) {
  FormState memory(window.DecimalSeparator());
  FormCreate(memory);
  const std::vector<std::string> series = {"a", "b"};
  const std::function<void(Controls&)> steps[] = {
      [](Controls& c) { c.SetText(C::Edit73, "fourteen_chars"); },  // longer than typing allows
      [](Controls& c) { c.SetText(C::Edit44, "12345,67"); },
      [](Controls& c) { c.SetText(C::ComboBox17, "no such item"); },
      [](Controls& c) { c.SetText(C::ComboBox18, "Подчер."); },
      [](Controls& c) { c.SetItemIndex(C::ComboBox20, 7); },
      [](Controls& c) { c.SetText(C::ComboBox33, "вкл."); },
      [](Controls& c) { c.SetText(C::ComboBox9, "9"); },
      [](Controls& c) { c.SetItemIndex(C::ComboBox24, 9); },  // the item with empty text
      [&series](Controls& c) { c.SetItems(C::ComboBox19, series); },
      [](Controls& c) { c.SetChecked(C::RadioButton2, true); },
      [](Controls& c) { c.SetChecked(C::CheckBox5, true); },
      [](Controls& c) { c.SetEnabled(C::Edit14, false); },
      [](Controls& c) { c.SetHint(C::Edit15, kHintWithMarkup); },
      [](Controls& c) { c.SetText(C::Label108, kLabelWithMarkup); },
      [](Controls& c) { c.SetText(C::Button5, "Отправить"); },
      [](Controls& c) { c.SetText(C::Tab_Disp, "Экран"); },
      [](Controls& c) { c.SetCaption("КВОР"); },
      [](Controls& c) { c.SetActivePage(7); },
      [](Controls& c) { c.SetActivePage(12); },
      [](Controls& c) { c.ShowPicture(Picture::Failure); },
      [](Controls& c) { c.SetMarked(C::Edit14, true); },
      [](Controls& c) { c.SetMarked(C::ComboBox17, true); },
      [](Controls& c) { c.SetMarked(C::ComboBox17, false); },
  };
  // Both objects get the steps in the same order and are compared once, after the last.
  // ComboBox17, for example, is marked and then unmarked, and must end alike in both.
  for (const auto& step : steps) {
    step(memory);
    step(window);
  }
  ExpectSame(window, memory);
  // A radio button of a group can still be unchecked by the program.
  memory.SetChecked(C::RadioButton2, false);
  window.SetChecked(C::RadioButton2, false);
  ExpectSame(window, memory);

  // Calls that don't fit the control are refused, as in memory.
  const std::function<void(Controls&)> refused[] = {
      [](Controls& c) { c.SetItemIndex(C::Edit14, 0); },
      [](Controls& c) { (void)c.Checked(C::Label118); },
      [](Controls& c) { (void)c.Text(C::Panel6); },
      [](Controls& c) { c.SetFocus(C::Label118); },
      [](Controls& c) { (void)c.Hint(C::None); },
  };
  for (const auto& call : refused) {
    // The in-memory form is checked too, so the reference itself is proved to refuse the call.
    EXPECT_THROW(call(memory), std::invalid_argument);
    EXPECT_THROW(call(window), std::invalid_argument);
  }
}

// Expects a fresh window: ComboBox24 disabled, Label118 empty, Edit63 at "60". Each batch of
// changes is followed by settle, so that delayed reactions have their chance before the checks.
// Settings.OT[0].onva is overwritten and not restored here.
void ProgramChangesRaiseNoHandler(Controls& window, const std::function<void()>& settle,
                                  const ShownText& shown) {
  const ControllerSettings before = Settings;
  window.SetItemIndex(C::ComboBox25, 3);     // ComboBox24 enabled
  window.SetItemIndex(C::ComboBox29, 3);     // Label106 "р"
  window.SetItemIndex(C::ComboBox27, 3);     // ComboBox29 back to 1, Label104 "р"
  window.SetText(C::ComboBox37, "Замкнут");  // the same
  window.SetItemIndex(C::ComboBox23, 2);     // omeo stored, optk shown
  window.SetChecked(C::CheckBox1, true);     // the voltmeter notice
  window.SetText(C::Edit10, "Улица");
  window.SetActivePage(1);                   // the names of the extra stop points
  settle();
  EXPECT_FALSE(window.Enabled(C::ComboBox24));
  // Still the 3 set above; a handler run for ComboBox27 would have put it back to 1.
  EXPECT_EQ(window.ItemIndex(C::ComboBox29), 3);
  EXPECT_EQ(window.Text(C::Label104), "\"з\"");
  EXPECT_EQ(window.Text(C::Label106), "\"з\"");
  EXPECT_EQ(Settings.OT[0].omeo, before.OT[0].omeo);
  EXPECT_EQ(window.Text(C::Edit63), "60");
  EXPECT_EQ(window.Text(C::Label118), "");
  EXPECT_EQ(window.Text(C::Label108), "ADD1, \u0421 >");

  // The display neither: "П" from the settings leaves ComboBox24 enabled.
  Settings.OT[0].onva = 9;
  ShowSettings(window);
  settle();
  EXPECT_EQ(window.Text(C::ComboBox25), "\u041F");
  // It was disabled at the first check, so ShowSettings has to enable it as well.
  EXPECT_TRUE(window.Enabled(C::ComboBox24));

  // Nor the series selector and the PID source.
  const ControllerSettings onShow = Settings;
  // The 77 exists only in the edit box. A series change handled as a user's would either replace
  // it with the value of series 4 or store it in oper of series 1, so both places are checked
  // below.
  window.SetText(C::Edit23, "77");
  window.SetItemIndex(C::ComboBox19, 3);  // series 4 shown, or 77 taken into series 1
  window.SetItemIndex(C::ComboBox35, 0);  // the PID tab taken and shown again
  settle();
  EXPECT_EQ(window.Text(C::Edit23), "77");
  EXPECT_EQ(Settings.OT[0].oper, onShow.OT[0].oper);
  EXPECT_EQ(Settings.PID.pdso, onShow.PID.pdso);
  // What the controls show.
  EXPECT_EQ(shown(C::Edit23), "77");
  EXPECT_EQ(shown(C::Label108), "ADD1, \u0421 >");
  EXPECT_EQ(shown(C::ComboBox25), "\u041F");
}

// A single ampersand marks the next letter as the accelerator, so "От&править" marks "п". A
// literal ampersand has to be doubled for display, while Text still returns it single: "R&D" is
// shown as "R&&D" and read back as "R&D".
void ExpectMarkedCaptions(Controls& window, const ShownText& shown) {
  const struct {
    Control c;
    const char* marked;
  } accelerators[] = {
      {C::Button3, "&Открыть"}, {C::Button4, "&Сохранить"}, {C::Button5, "От&править"},
      {C::RadioButton1, "&Всё"}, {C::RadioButton2, "В&кладку"},
  };
  for (const auto& a : accelerators) EXPECT_EQ(shown(a.c), a.marked) << ControlName(a.c);
  window.SetText(C::CheckBox1, "R&D");
  EXPECT_EQ(shown(C::CheckBox1), "R&&D");
  EXPECT_EQ(window.Text(C::CheckBox1), "R&D");
}

}  // namespace kvor::same_controls
