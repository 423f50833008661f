// ValueState: what the window knows about the values on screen, and what it shows of it.
//
// The values on screen are what the controls show; typing changes only them (the settings take
// them at Send and Save). They are compared with the values that the window started with, or
// that the file last opened or saved holds: the title names that file and marks it when the
// screen differs. They are compared as well with what the controller last sent to holds, as far
// as this computer knows (the record of the sends): a line under the result picture says it.
// Each value that differs from its default (the values the window starts with) is marked at its
// control, and a control's context menu offers the default, the file's and the last sent value.
//
// The windows call ShowValueState after every action of the user, typing included; the
// actions Open and Save say which file the values now are, the window's send what it sent.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/SendTypes.h"
#include "record/ControllerHolds.h"
#include "record/SendRecord.h"
#include "settings/Def_global.h"
#include "ui/Controls.h"

namespace kvor {

// The values that the window starts with (FormCreate): the defaults and the start values of
// Wi-Fi and MQTT; no file.
void RememberStartValues(const ControllerSettings& s = Settings);
// The values of `file`, just opened or saved.
void RememberFileValues(const std::filesystem::path& file, const ControllerSettings& s = Settings);
// The file whose values the window was last given; empty before the first.
const std::filesystem::path& ValuesFile();

// Every control that shows a field, in page order.
std::span<const Control> ValueControls();

// The settings that the screen stands for: Settings with what the controls show taken in, as a
// send takes them. Nothing when a control holds what the validation would refuse.
std::optional<ControllerSettings> ScreenSettings(const Controls& c);

// Whether the values on screen differ from those that the window started with or that its file
// holds (a value that the validation would refuse differs from anything).
bool ValuesChanged(const Controls& c);

// Whether values on screen are neither saved nor sent: some field differs from what the file
// (or the start values) holds, and from what the controller last sent to holds, or what that
// controller holds of it is not known.
bool ValuesUnsavedAndUnsent(const Controls& c);

// ----- what the controllers hold, as far as this computer knows ---------------------------

// The record that the window reads at start and adds its sends to: RecordFolder() unless
// another is given (the tests give their own).
void UseRecordFolder(std::string folder);
const std::string& RecordFolderInUse();
// The record as read, its warnings left to the caller; what it held before is forgotten.
void TakeSendRecord(SendRecord record);
// A send of the window's that delivered anything, whether or not its entry could be written:
// the controller holds what it delivered all the same.
void TakeSend(SendEntry entry);
// What the controller that was sent to last holds; nullptr when none was ever sent to.
const ControllerHolds* LastController();
// The window has come up: the record is read in the background, then taken (TakeSendRecord)
// and shown; what was skipped in it is said in one message.
void ReadTheRecordOfSends(Controls& c, WindowDialogs& dialogs, BackgroundWork& background);

// The line under the result picture: whether the values on screen are those the controller
// holds and when they were sent.
inline constexpr const char* kNeverSent = "Ещё не отправлялось";
inline constexpr const char* kChangedSinceSent = "Изменено после отправки";
inline constexpr const char* kNotEveryTabSent = "Отправлены не все вкладки";
// "Отправлено 25.12 в 10:14", with the year when it is not this year's.
std::string SentAtText(std::int64_t ms);
std::string SentLine(const Controls& c);
// When the device last received settings from this computer ("25.12.2024 в 10:14"), "" when
// it never did.
std::string LastReceivedText(const FoundDevice& d);

// "КВОР конфигуратор 1.07 — Куб 1.kcfg", with a leading "*" when the values have changed.
std::string WindowCaption(const std::filesystem::path& file, bool changed);

// The title, the line of what was sent (Label119), and the marks of the values that differ
// from their defaults.
void ShowValueState(Controls& c);

// One entry of a control's context menu: a value that the control could take.
struct ValueChoice {
  std::string label;    // "Значение по умолчанию: 99,1"
  bool enabled = true;  // false where the control shows that value already
  // What the control gets: the text of an edit box or combo, the item of a list, the state of
  // a check box.
  std::string text;
  int index = -1;
  bool checked = false;
};
// The values offered for `at`: the default, the value in the file when a file is open, the
// value last sent where the controller's value is known. None for a control that shows no field.
std::vector<ValueChoice> ValueChoices(const Controls& c, Control at);

}  // namespace kvor
