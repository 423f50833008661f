// The window's actions in the real Win32 window: the cases written once for any window
// (window_cases.h), acted out on its controls with the messages a user's mouse produces (a
// click on the tab, on the button, on the item of the opened list), and what only the real
// window has: the tooltip of the result picture, the real common dialogs and message boxes
// answered from a timer, the series selector's keys and wheel, a file dropped onto the window.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/hid_common.h"
#include "settings/Def_global.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"
#include "ui/Pressure_calibration.h"
#include "win32_harness.h"

namespace kvor {
namespace {

using C = Control;
using namespace win32;

// Settings as at program start, the window as the program creates it (with the decimal
// separator of the Russian settings), shown and active.
class Win32Actions : public ::testing::Test {
 protected:
  Win32Actions() {
    Settings = ControllerSettings{};
    Settings.MQT = BuiltInMqtStartValues();
    window = std::make_unique<TForm1>(",");
    window->Show();
    SetForegroundWindow(window->Handle());
    Pump(*window);
    harness = std::make_unique<Win32WindowUnderTest>(*window);
  }
  ~Win32Actions() override {
    harness->CloseOpenList();
    // Every scripted answer was asked for.
    EXPECT_TRUE(harness->Dialogs().openAnswers.empty());
    EXPECT_TRUE(harness->Dialogs().saveAnswers.empty());
    EXPECT_TRUE(harness->Dialogs().yesNoAnswers.empty());
    EXPECT_TRUE(harness->Sender().answers.empty());
    harness.reset();
    window.reset();
    ResetToDefaults();
  }

  HWND W(C c) const { return window->Window(c); }

  std::unique_ptr<TForm1> window;
  std::unique_ptr<Win32WindowUnderTest> harness;
};

#define KVOR_WINDOW_CASE(name) \
  TEST_F(Win32Actions, name) { window_cases::name(*harness); }

KVOR_WINDOW_CASES(KVOR_WINDOW_CASE)

}  // namespace
}  // namespace kvor
