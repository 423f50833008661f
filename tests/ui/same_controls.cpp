#include "same_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/FormState.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui_test_support.h"

namespace kvor::same_controls {

using C = Control;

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
  }
}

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
  };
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
    EXPECT_THROW(call(memory), std::invalid_argument);
    EXPECT_THROW(call(window), std::invalid_argument);
  }
}

}  // namespace kvor::same_controls
