/*
 * Exercises the pressure calculator: two points of pressure and voltage go into four edits, a
 * straight line is laid through them, and pressures read off that line come out as texts with two
 * decimals. Button7Click writes its results to Edit41 and Edit42, Button8Click writes the same
 * results to Edit45 and Edit46. The fixture starts each test with the design inputs and a decimal
 * comma, and resets the global Settings afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "configfile/Loadfromfile.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Pressure_calibration.h"
#include "ui_test_support.h"

namespace kvor {
namespace {

using C = Control;

class Calculator : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings = ControllerSettings{};
    Settings.MQT = BuiltInMqtStartValues();
    FormCreate(form);
    form.SetActivePage(6);
  }
  void TearDown() override { ResetToDefaults(); }

  // The arguments go point by point, P1 U1 P2 U2, so the edit numbers don't run in order: Edit66
  // is P2 and Edit67 is U1.
  void Inputs(const char* p1, const char* u1, const char* p2, const char* u2) {
    form.SetText(C::Edit64, p1);
    form.SetText(C::Edit67, u1);
    form.SetText(C::Edit66, p2);
    form.SetText(C::Edit68, u2);
  }
  // All four outputs in one string, so that one comparison shows both what a button wrote and that
  // it left the other pair alone.
  std::string Outputs() const {
    return form.Text(C::Edit41) + " " + form.Text(C::Edit42) + " " + form.Text(C::Edit45) + " " +
           form.Text(C::Edit46);
  }

  FormState form;
  ScriptedDialogs dialogs;
};

TEST_F(Calculator, DesignInputs) {
  // The design inputs put 10 at 4.7 V and 0 at 0.2 V. At 3.3 V the line gives (3.3 - 0.2) * 10 /
  // 4.5 = 6.8889; the low value lies on the same line at 0.4125 V, (0.4125 - 0.2) * 10 / 4.5 =
  // 0.4722.
  const CalibrationResult r = ReadCalibrationInputs(form);
  ASSERT_TRUE(r.Computed());
  EXPECT_NEAR(r.high, 6.888889f, 1e-6f);
  EXPECT_NEAR(r.low, 0.472222f, 1e-6f);

  // Marker values in the second pair prove that Button7Click doesn't touch it.
  form.SetText(C::Edit45, "1,00");
  form.SetText(C::Edit46, "2,00");
  Button7Click(form, dialogs);
  EXPECT_EQ(Outputs(), "6,89 0,47 1,00 2,00");
  Button8Click(form, dialogs);
  EXPECT_EQ(Outputs(), "6,89 0,47 6,89 0,47");
  EXPECT_EQ(form.ErrorSoundCount(), 0);
  EXPECT_TRUE(dialogs.errors.empty());

  // The next validation takes them, in hundredths.
  EXPECT_EQ(Edit_to_data_PRS(form), C::None);
  EXPECT_EQ(Settings.PSK.pshi, 689);
  EXPECT_EQ(Settings.PSK.pslo, 47);
  EXPECT_EQ(Settings.PSA.pshi, 689);
}

TEST_F(Calculator, TheLocalesSeparator) {
  form.SetDecimalSeparator(".");
  Inputs("10", "4.7", "0", "0.2");
  Button7Click(form, dialogs);
  EXPECT_EQ(form.Text(C::Edit41), "6.89");
  EXPECT_EQ(form.Text(C::Edit42), "0.47");
  Inputs("10", "6", "0", "0.2");
  Button7Click(form, dialogs);
  EXPECT_EQ(form.Text(C::Edit67), "5.500");
}

TEST_F(Calculator, InputsAreLimitedAndTheLimitIsWrittenBack) {
  struct Case {
    const char* p1; const char* u1; const char* p2; const char* u2;
    const char* shown;     // the four inputs afterwards: P1 U1 P2 U2
    const char* outputs;   // Edit41 Edit42
  };
  // In the first row 700 is limited to 650, so the high output is 3.1 * 650 / 4.5 = 447.78. In the
  // fourth row the pressure falls as the voltage rises, 650 - 447.78 = 202.22, so the first output
  // can be the smaller one. Inputs within the limits keep their text as typed.
  const Case cases[] = {
      {"700", "4,700", "0,00", "0,200", "650 4,700 0,00 0,200", "447,78 30,69"},
      {"10,00", "4,700", "0,00", "-1", "10,00 4,700 0,00 0", "7,02 0,88"},
      {"10,00", "6", "0,00", "0,200", "10,00 5,500 0,00 0,200", "5,85 0,40"},
      {"-3", "4,700", "1e3", "0,200", "0 4,700 650 0,200", "202,22 619,31"},
      {"650", "5,5", "0", "0", "650 5,5 0 0", "390,00 48,75"},  // limits themselves stay
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.p1) + " " + k.u1 + " " + k.p2 + " " + k.u2);
    Inputs(k.p1, k.u1, k.p2, k.u2);
    Button7Click(form, dialogs);
    EXPECT_EQ(form.Text(C::Edit64) + " " + form.Text(C::Edit67) + " " + form.Text(C::Edit66) + " " +
                  form.Text(C::Edit68),
              k.shown);
    EXPECT_EQ(form.Text(C::Edit41) + " " + form.Text(C::Edit42), k.outputs);
  }
  EXPECT_EQ(form.ErrorSoundCount(), 0);
}

TEST_F(Calculator, ATextThatIsNoNumberStopsTheLaterInputs) {
  const std::string before = Outputs();
  // P1 and both voltages are outside their limits too, so the edits show afterwards which inputs
  // were reached before "abc" stopped the reading.
  Inputs("700", "9", "abc", "-4");
  Button7Click(form, dialogs);
  EXPECT_EQ(form.Text(C::Edit64), "650");  // read before: limited
  EXPECT_EQ(form.Focused(), C::Edit66);
  EXPECT_EQ(form.ErrorSoundCount(), 1);
  EXPECT_EQ(form.Text(C::Edit67), "9");    // U1 and U2 not read
  EXPECT_EQ(form.Text(C::Edit68), "-4");
  EXPECT_EQ(Outputs(), before);
  EXPECT_TRUE(dialogs.errors.empty());

  // Order P1, P2, U1, U2: U1 is read before U2.
  Inputs("1", "x", "2", "y");
  Button8Click(form, dialogs);
  EXPECT_EQ(form.Focused(), C::Edit67);
  EXPECT_EQ(Outputs(), before);
}

TEST_F(Calculator, PointsAtOneVoltageAreRefusedWithAMessage) {
  const std::string before = Outputs();
  Inputs("10", "2", "0", "2");
  Button7Click(form, dialogs);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], kSameVoltageMessage);
  // Both above the limit: equal after limiting.
  Inputs("10", "7", "0", "8");
  Button8Click(form, dialogs);
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(form.Text(C::Edit67), "5,500");
  EXPECT_EQ(form.Text(C::Edit68), "5,500");
  EXPECT_EQ(Outputs(), before);
  EXPECT_EQ(form.ErrorSoundCount(), 0);
}

TEST_F(Calculator, NoInfinityReachesAnEdit) {
  const std::string before = Outputs();
  // Two voltages so close that the line is steeper than any single-precision number.
  Inputs("650", "1e-37", "0", "0");
  // The voltages differ, so this isn't the equal-voltage case; 650 * 3.3 / 1e-37 is about 2e40,
  // beyond the single-precision maximum of about 3.4e38.
  Button7Click(form, dialogs);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], kOutOfRangeMessage);
  EXPECT_EQ(Outputs(), before);
  EXPECT_TRUE(std::isinf(PressureAtVoltage(1e-37f, 0.0f, 650.0f, 0.0f, 3.3f)));
}

TEST_F(Calculator, PressureAtVoltageKeepsItsOrderOfOperations) {
  // Product and quotient in single precision would give 57.644165 here.
  EXPECT_EQ(PressureAtVoltage(3.961f, 5.129f, 271.06f, 648.17f, 3.3f), 57.6441956f);
  // The line runs through both points.
  EXPECT_EQ(PressureAtVoltage(4.7f, 0.2f, 10.0f, 0.0f, 4.7f), 10.0f);
  EXPECT_EQ(PressureAtVoltage(4.7f, 0.2f, 10.0f, 0.0f, 0.2f), 0.0f);
}

TEST_F(Calculator, Hundredths) {
  struct Case { float value; const char* text; };
  // -0.001 rounds to zero and loses its minus sign. 0.125 is exact in binary and so a true tie; it
  // goes away from zero to 0,13, where rounding half to even would give 0,12.
  const Case cases[] = {
      {6.888889f, "6,89"}, {0.472222f, "0,47"}, {0.0f, "0,00"},   {-0.001f, "0,00"},
      {-1.234f, "-1,23"},  {650.0f, "650,00"},  {0.125f, "0,13"}, {-0.125f, "-0,13"}, {0.375f, "0,38"},
      {1e30f, "1000000015047466219876688855040,00"},
  };
  for (const Case& k : cases) EXPECT_EQ(FormatHundredths(k.value, ","), k.text) << k.value;
}

TEST_F(Calculator, ResetButtonRestoresTheDesignTexts) {
  Inputs("1", "2", "3", "4");
  form.SetText(C::Edit41, "1,23");
  Button1Click(form);
  EXPECT_EQ(form.Text(C::Edit64), "10,00");
  EXPECT_EQ(form.Text(C::Edit66), "0,00");
  EXPECT_EQ(form.Text(C::Edit67), "4,700");
  EXPECT_EQ(form.Text(C::Edit68), "0,200");
  EXPECT_EQ(form.Text(C::Edit41), "1,23");
}

// In a locale with a decimal point the design texts are written with it, so that the calculator
// reads its own inputs: at start-up and after "R".
TEST_F(Calculator, DesignInputsFollowTheLocalesSeparator) {
  form.SetDecimalSeparator(".");
  // SetUp ran FormCreate while the separator was still a comma, so it has to run again to write
  // the texts with a point.
  FormCreate(form);
  EXPECT_EQ(form.Text(C::Edit64), "10.00");
  EXPECT_EQ(form.Text(C::Edit67), "4.700");
  form.SetText(C::Edit41, "");
  form.SetText(C::Edit42, "");
  Button7Click(form, dialogs);
  EXPECT_EQ(form.ErrorSoundCount(), 0);
  EXPECT_EQ(form.Text(C::Edit41), "6.89");
  EXPECT_EQ(form.Text(C::Edit42), "0.47");
  Inputs("1", "2", "3", "4");
  Button1Click(form);
  EXPECT_EQ(form.Text(C::Edit66), "0.00");
  EXPECT_EQ(form.Text(C::Edit68), "0.200");
}

}  // namespace
}  // namespace kvor
