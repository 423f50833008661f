// What the commands of kvorcfg take from the window: a file opened as a freshly started window
// opens it, a save as the window saves, and the window's refusals as exit code 2.
#pragma once

#include <string>

#include "cli/Args.h"
#include "cli/Environment.h"
#include "configfile/FileIo.h"
#include "settings/Def_global.h"
#include "ui/Controls.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"

namespace kvor::cli {

// ----- opening and writing files as the window does -------------------------------------------

// The option that opens a file in which no section is found, as the window opens any file.
inline constexpr char kAnyFile[] = "--any-file";
inline constexpr OptionSpec kAnyFileOption{kAnyFile, nullptr, false};

// The file image of `path`, read once; fails when it can't be read, or holds no section of a
// configuration and --any-file isn't given. A file that lacks groups (cut short, half written)
// gets a warning that names them.
FileImage OpenImage(const std::string& path, const ParsedArgs& a);

// A file as a freshly started window opens it: the start values of Wi-Fi/MQTT, then Open (every
// other group to its defaults, then what the file holds, by the reader's rules).
ControllerSettings ReadSettingsFile(const std::string& path, const Environment& env, const ParsedArgs& a);

// The settings of a freshly started window, as `kvorcfg defaults` writes them: every group's
// defaults, the Wi-Fi/MQTT start values.
ControllerSettings StartSettings(const Environment& env);

// A window as the program starts it (FormCreate), in which the file is opened with its Open:
// read by OpenImage, or the image of `path` read already.
void OpenInWindow(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a);
void OpenInWindow(FormState& form, const std::string& path, const FileImage& image, const Environment& env);
// The same with settings at hand instead of a file: they are shown as an opened file's are.
void OpenInWindow(FormState& form, const ControllerSettings& s, const Environment& env);

// Saves as the window does: nothing is written that would not read back as it was saved.
void SaveImage(const std::string& path, const ControllerSettings& s, const Environment& env);
// The check of SaveImage alone: bad usage, naming the field, when `s` would not read back from
// its file as it is. `separator` words the values.
void CheckReadsBack(const ControllerSettings& s, const std::string& separator);

// A file opened in the window and taken as before a send: every tab validated.
void OpenAndTake(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a);
// Every tab of the window validated in tab order, as before a send; a refusal ends with exit 2.
void TakeEveryTab(FormState& form);

// ----- refusals --------------------------------------------------------------------------------

// Ends with exit 2, naming the field of the control that the window refused, and why in the
// window's own words: those of the refusal, which the window's balloon shows too.
// The text of `control` came from standard input: a refusal doesn't repeat it.
void HideTypedText(Control control);
[[noreturn]] void Refused(FormState& form, Control control, int series, const std::string& why);
[[noreturn]] void Refused(FormState& form, const Refusal& r, int series);

// A refusal of a list's change handler (the PID source validates its tab), which gives the
// window's error signal and no result: the balloon it shows at the focused control says why.
[[noreturn]] void RefusedInWindow(FormState& form, int series);

}  // namespace kvor::cli
