// The pressure calibration calculator of the pressure tab: two points of a sensor's line
// (pressure and output voltage, twice) give the two pressures that the controller is set up
// with, at 3.3 V (full scale of the converter) and at 0.4125 V (reading 512 of 4096).
//
// It only writes edits: Edit41/Edit42 for the still sensor, Edit45/Edit46 for the additional
// one. The settings take the values at the next validation.
#pragma once

#include <string>
#include <string_view>

#include "ui/Controls.h"

namespace kvor {

// The two voltages at which the controller wants the pressure.
inline constexpr float kFullScaleVolts = 3.3f;
inline constexpr float kReading512Volts = 0.4125f;

// The outcome of reading the four inputs.
struct CalibrationResult {
  Control unreadable = Control::None;  // the first input whose text is no number
  bool sameVoltage = false;            // U1 = U2: no line runs through the two points
  bool outOfRange = false;             // the points are so close that a pressure isn't finite
  float high = 0.0f;                   // pressure at kFullScaleVolts, when computed
  float low = 0.0f;                    // pressure at kReading512Volts, when computed

  bool Computed() const { return unreadable == Control::None && !sameVoltage && !outOfRange; }
};

// Reads P1 (Edit64), P2 (Edit66), U1 (Edit67), U2 (Edit68) in this order, each limited (0 to
// 650 kPa, 0 to 5.5 V; the limit's text is written back into the edit), and computes the two
// pressures. Stops at the first input that is no number: the later ones are neither read nor
// limited.
CalibrationResult ReadCalibrationInputs(Controls& c);

// The pressure at voltage u on the line through (u1, p1) and (u2, p2). u1 must differ from u2.
float PressureAtVoltage(float u1, float u2, float p1, float p2, float u);

// "0.00" with the locale's separator, rounded to the nearest hundredth (half away from zero).
std::string FormatHundredths(float value, std::string_view separator);

// The text of the message box that refuses two points at one voltage.
inline constexpr const char* kSameVoltageMessage =
    "Напряжения двух точек равны: расчёт невозможен.";
inline constexpr const char* kOutOfRangeMessage =
    "Напряжения двух точек почти равны: расчёт невозможен.";

// The title of the balloon that tells of a result limited to its field's range.
inline constexpr const char* kLimitedTitle = "Результат ограничен";

// "Расчет для Дкуб": into Edit41 and Edit42. "Расчет для Ддоп": into Edit45 and Edit46.
// An unreadable input gets the focus and the error sound; two points at one voltage are
// refused in a message box. In both cases no output changes. A pressure beyond its field's
// range is written as the range's bound, and a balloon at the edit says so and to what.
void Button7Click(Controls& c, WindowDialogs& dialogs);
void Button8Click(Controls& c, WindowDialogs& dialogs);
// "R": the four inputs get their design texts again.
void Button1Click(Controls& c);
// The four inputs' design texts (10,00 kPa at 4,700 V and 0,00 kPa at 0,200 V) written with the
// window's decimal separator, so that the calculator can read its own inputs in any locale.
void ShowCalibrationDesignInputs(Controls& c);

}  // namespace kvor
