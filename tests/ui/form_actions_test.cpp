// The window's actions over FormState: the user's actions call the handlers the way the window
// does, the sender and the dialogs answer from scripts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/Sender_to_kvor.h"
#include "record/sent_result.h"
#include "settings/Def_global.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui/Pressure_calibration.h"
#include "ui/ValueState.h"
#include "window_cases.h"

namespace kvor {
namespace {

using C = Control;

class FormWindow final : public Scripted<WindowUnderTest> {
 public:
  FormWindow() {
    sender_.window = &form_;
    send_.SetLink(&sender_);
  }

  Controls& Form() override { return form_; }
  int ErrorSounds() const override { return form_.ErrorSoundCount(); }
  std::optional<Balloon> ShownBalloon() const override { return BalloonOf(form_.ShownBalloon()); }
  std::string Shown(Control c) const override { return form_.Text(c); }
  std::string ShownHint(Control c) const override { return form_.Hint(c); }
  void Settle() override {}

  void Click(Control button) override {
    Act([&] { ClickButton(button); });
  }
  void ClickButton(Control button) {
    switch (button) {
      case C::Button1: Button1Click(form_); break;
      case C::Button3: Button3Click(form_, dialogs_); break;
      case C::Button4: Button4Click(form_, dialogs_); break;
      case C::Button5: Button5Click(form_, dialogs_, send_); break;
      case C::Button6: Button6Click(form_); break;
      case C::Button7: Button7Click(form_, dialogs_); break;
      case C::Button8: Button8Click(form_, dialogs_); break;
      case C::CheckBox1:
        form_.SetChecked(button, !form_.Checked(button));
        CheckBox1Click(form_);
        break;
      default: throw std::invalid_argument(ControlName(button));
    }
  }
  // A click on a tab changes the page, and runs the tab change handler, only when the page was
  // not open already.
  void ClickTab(int page) override {
    Act([&] { OpenPage(page); });
  }
  // The user opens the list's page (a tab change of his), picks the item, and the list's change
  // handler runs, as in the windows.
  void Pick(Control list, int index) override {
    Act([&] {
      if (const int page = PageOf(list); page >= 0) OpenPage(page);
      if (form_.ItemIndex(list) == index) return;  // the window's lists report changes only
      form_.SetItemIndex(list, index);
      if (const ListHandler handler = ListChangeHandler(list)) handler(form_);
    });
  }
  void OpenList(Control list) override {
    if (list != C::ComboBox19) throw std::invalid_argument(ControlName(list));
    Act([&] { ComboBox19DropDown(form_); });
  }
  bool Close() override { return MayReplaceValues(form_, dialogs_); }
  std::vector<MenuEntry> ContextMenu(Control at) override {
    std::vector<MenuEntry> entries;
    for (const ValueChoice& choice : ValueChoices(form_, at)) entries.push_back({choice.label, choice.enabled});
    return entries;
  }
  void ChooseFromContextMenu(Control at, std::string_view label) override {
    for (const ValueChoice& choice : ValueChoices(form_, at)) {
      if (choice.label.rfind(label, 0) == 0) {
        ASSERT_TRUE(choice.enabled) << choice.label;
        TakeValueChoice(form_, at, choice);
        return;
      }
    }
    ADD_FAILURE() << "no entry " << label << " for " << ControlName(at);
  }
  void Timer1Elapses() override {
    if (form_.Timer1Running()) Timer1Timer(form_);
  }
  void Type(Control c, std::string_view text) override {
    Act([&] {
      form_.SetFocus(c);
      form_.SetText(c, TypedText(c, text));
    });
  }
  // The keys as the window's keyboard table has them (Layout.h); the keys of the tabs as both
  // windows take them.
  void PressKeys(std::string_view keys) override {
    if (keys == "Enter") return;  // no button is the default
    const struct {
      std::string_view keys;
      int step;
    } tabKeys[] = {{"Ctrl+Tab", 1}, {"Ctrl+PgDn", 1}, {"Ctrl+Shift+Tab", -1}, {"Ctrl+PgUp", -1}};
    for (const auto& k : tabKeys) {
      if (keys == k.keys) {
        Act([&] { OpenPage((form_.ActivePage() + k.step + kPageCount) % kPageCount); });
        return;
      }
    }
    Control target = C::None;
    if (keys.starts_with("Ctrl+") && keys.size() == 6) {
      for (const CtrlShortcut& k : CtrlShortcuts()) {
        if (k.key == keys[5]) target = k.button;
      }
    } else if (keys.starts_with("Alt+")) {
      target = AcceleratorControl(keys.substr(4));
    }
    if (target == C::None) throw std::invalid_argument(std::string(keys));
    if (LayoutOf(target).kind == ControlKind::RadioButton) {
      form_.SetChecked(target, true);
    } else {
      Click(target);
    }
  }
  // The two lists whose hint names the channel they show.
  void MouseEnters(Control c) override {
    Act([&] {
      if (c == C::ComboBox26) ComboBox26MouseEnter(form_);
      if (c == C::ComboBox28) ComboBox28MouseEnter(form_);
    });
  }
  void MouseLeaves(Control) override {}
  void GiveFiles(const std::vector<std::filesystem::path>& files) override {
    Act([&] { OpenGivenFiles(form_, dialogs_, send_, files); });
  }
  void Drop(const std::filesystem::path& file) override {
    Act([&] { OpenGivenFile(form_, dialogs_, send_, file); });
  }

 private:
  // What the user does, then the title and the marks, as the window shows them after it.
  template <class Action> void Act(Action&& action) {
    action();
    ShowValueState(form_);
  }
  void OpenPage(int page) {
    if (page == form_.ActivePage()) return;
    form_.SetActivePage(page);
    PageControl1Change(form_);
  }

  FormState form_;
  RunAtOnce atOnce_;
  WindowSend send_{atOnce_};
};

class Actions : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = ControllerSettings{};
    Settings.MQT = BuiltInMqtStartValues();
    FormCreate(window.Form());
  }
  void TearDown() override {
    ExpectEveryScriptedAnswerTaken(window);
    ResetToDefaults();
  }

  OwnRecordOfSends record;
  FormWindow window;
};

#define KVOR_WINDOW_CASE(name) \
  TEST_F(Actions, name) { window_cases::name(window); }

KVOR_WINDOW_CASES(KVOR_WINDOW_CASE)

// The window reads the record as it comes up: what the controller holds shows in its line at
// once, and an entry that can't be read is said in one message.
TEST_F(Actions, TheRecordReadAtStartShowsInTheLineAndWhatItSkippedIsSaid) {
  Controls& f = window.Form();
  const SendResult sent = SentResult(Settings, {SendMode::AllGroups, 0, false}, {"/dev/hidraw4", "<KVOR> ", ""});
  ASSERT_TRUE(WriteSendEntry(EntryOfResult(sent, Settings, "kvorcfg 1.07"), record.Folder()).written);
  const std::string damaged = record.Folder() + "/20200101-000000-000-0bad.ksend";
  WriteFileBytes(damaged, {'K', 'V', 'O', 'R', '\n'});
  RunAtOnce background;
  ReadTheRecordOfSends(f, window.Dialogs(), background);
  ASSERT_NE(LastController(), nullptr);
  EXPECT_EQ(LastController()->device.path, "/dev/hidraw4");
  EXPECT_EQ(f.Text(C::Label119), SentAtText(LastController()->lastSend));
  ASSERT_EQ(window.Dialogs().errors.size(), 1u);
  EXPECT_NE(window.Dialogs().errors[0].find("20200101-000000-000-0bad.ksend"), std::string::npos)
      << window.Dialogs().errors[0];
}

}  // namespace
}  // namespace kvor
