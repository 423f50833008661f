// Kvor_config_actions: the window's actions on the settings as a whole (Send, Save, Open) and
// the handlers that take part of the settings while the user works (the sensor-id reset, the
// take-off series selector, the PID source). Written against Controls and WindowDialogs, so
// that both windows (Qt and Win32), kvorcfg and the tests run the same code.
#pragma once

#include <span>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "configfile/FileIo.h"
#include "configfile/Loadfromfile.h"
#include "link/SendTypes.h"
#include "platform/Utf8Path.h"
#include "settings/Def_global.h"
#include "ui/Controls.h"
#include "ui/ValueState.h"

namespace kvor {

// ----- start-up ----------------------------------------------------------------------------

// The window has been created: caption, tab 0, the defaults, series 1, everything shown, and
// what the screen shows now is what any change is measured against.
void FormCreate(Controls& c);

// ----- Send ---------------------------------------------------------------------------------

// How the window reaches the controllers. Both calls run away from the window's thread.
class ControllerLink {
 public:
  virtual ~ControllerLink() = default;
  // The search at the start of a send.
  virtual DeviceSearch Search() = 0;
  // The send itself: `asked`, made from `settings`, to `target` of `search`.
  virtual SendResult Send(const SendRequest& asked, const ControllerSettings& settings,
                          const DeviceSearch& search, const SendTarget& target) = 0;
};

// The program's own link: the one HID access object.
ControllerLink& ProgramLink();

// The window's "Отправить", and what it keeps from one send to the next: whether one is under
// way, and the controller the user chose among several, which holds while that device stays
// plugged in.
class WindowSend {
 public:
  // When a device last received settings comes from the record of the sends.
  explicit WindowSend(BackgroundWork& background);
  WindowSend(const WindowSend&) = delete;
  WindowSend& operator=(const WindowSend&) = delete;

  // The link the sends go through; nullptr: the program's.
  void SetLink(ControllerLink* link) { link_ = link; }
  bool Running() const { return running_; }
  // When a device last received settings, for the question which controller ("" when that is
  // not known).
  std::function<std::string(const FoundDevice&)> lastReceived;
  // What to do once, when the send under way has ended (a window that was asked to close
  // closes then: MayClose).
  std::function<void()> whenEnded;

  // Validates every tab (on a refusal nothing is sent and the picture and timer stay as they
  // are) and shows the settings as stored; then, with Send and Open disabled, searches for the
  // controllers, asks which one when there are several (Cancel: nothing is sent), sends a copy of
  // the settings so that nothing done meanwhile changes what goes out, and shows picture 0 or 1
  // with the words of the result in the picture's hint and a balloon at it; starts Timer1 (a
  // running timer goes on with its interval).
  void Start(Controls& c, WindowDialogs& dialogs);

 private:
  struct Job;
  void Searched(Controls& c, WindowDialogs& dialogs, const std::shared_ptr<Job>& job);
  void Finished(Controls& c, const std::shared_ptr<Job>& job);
  void End(Controls& c);
  ControllerLink& Link() { return link_ != nullptr ? *link_ : ProgramLink(); }

  BackgroundWork& background_;
  ControllerLink* link_ = nullptr;
  bool running_ = false;
  struct Held {
    std::string path, identity;
  };
  std::optional<Held> held_;
};

// "Отправить".
void Button5Click(Controls& c, WindowDialogs& dialogs, WindowSend& send);

// What the window and kvorcfg say of a send whose entry could not be written: the send went out
// all the same.
std::string NotRecordedText(const std::string& why);

// What the window says when a file comes to it (dropped, or from another start) while a send is
// under way: it is not opened.
std::string OpenDuringSendMessage(const std::filesystem::path& path);

// ----- Save and Open ------------------------------------------------------------------------

// The question before an existing file is overwritten: "Файл «имя» существует, перезаписать?".
std::string OverwriteQuestion(const std::filesystem::path& path);

// "Сохранить": validates every tab, checks that the file would read back as saved (else the
// field's tab opens, its control gets the focus and the error sound, and a message says why),
// asks for the file, checks that it can be written (else the beep and a message say why before
// anything is asked), asks before overwriting one, writes it so that an existing file is
// replaced whole or not at all, then shows the settings and, in a short balloon at the button,
// the file's name. A save that fails gives the system beep and a message with the reason; an
// old file is left as it was. True when the file was written.
bool SaveToFile(Controls& c, WindowDialogs& dialogs);
void Button4Click(Controls& c, WindowDialogs& dialogs);

// Before values that are neither saved nor sent are replaced (the window closes, another file
// opens): the question whether to save them. "Сохранить" saves as the button does. True when
// the values may go: nothing was changed, the user chose not to save them, or they were saved.
bool MayReplaceValues(Controls& c, WindowDialogs& dialogs);

// The window is asked to close. While a send is under way it stays, and `closeLater` closes it
// once the reports have gone out; otherwise values neither saved nor sent are asked about first
// (MayReplaceValues). True when the window may close now.
bool MayClose(Controls& c, WindowDialogs& dialogs, WindowSend& send, std::function<void()> closeLater);
// The question, naming the file that the values came from, if any.
std::string SaveChangesQuestion(const std::filesystem::path& file);

// "Открыть": asks about changed values first (MayReplaceValues; on "Отмена" nothing happens),
// asks for a file and opens it (OpenGivenFile): reads it once, for reading only, and
// rebuilds the settings from it, then shows series 1 and every setting, and the file's name in
// a short balloon at the button. A file that can't be read changes nothing, and a message box
// says why; a file in which no configuration is found replaces the settings only after the user
// says so (kNoSettingsQuestion, Нет the default); a file that lacks groups is opened and a
// message box names them (PartialFileMessage). The contact-state labels of both outputs follow
// their type lists afterwards, also when the dialog was cancelled.
void LoadFromFile(Controls& c, WindowDialogs& dialogs);
void Button3Click(Controls& c, WindowDialogs& dialogs);

// The settings of a file image, as "Открыть" takes them from the file chosen in its dialog:
// every group but Wi-Fi/MQTT to its defaults, then what the image holds; series 1, every
// setting and the contact labels shown; the file counts as the last one opened.
void OpenConfigImage(Controls& c, const std::filesystem::path& path, const FileImage& image);

// Opens `path` as "Открыть" opens the file chosen in its dialog, without asking or telling
// anything. When the file can't be read nothing changes and `why` (if given) receives the
// reason; returns whether it opened.
bool OpenConfigFile(Controls& c, const std::filesystem::path& path, std::string* why = nullptr);
// What the window shows once a file's settings are in Settings: series 1, every setting, the
// contact-state labels of both outputs.
void ShowOpenedSettings(Controls& c);

// A file given on the command line (as a file manager passes it) or dropped onto the window:
// opened as described at LoadFromFile, after asking about changed values (MayReplaceValues)
// once it is known to open. While a send is under way it is not opened, and the window says so
// (OpenDuringSendMessage).
void OpenGivenFile(Controls& c, WindowDialogs& dialogs, const WindowSend& send, const std::filesystem::path& path);
std::string OpenFailedMessage(const std::filesystem::path& path, const std::string& reason);
// Several files handed over at once (the command line): the window holds one set of settings,
// so the first opens as OpenGivenFile opens it and a message names the others, not opened.
void OpenGivenFiles(Controls& c, WindowDialogs& dialogs, const WindowSend& send,
                    std::span<const std::filesystem::path> paths);
std::string NotOpenedMessage(std::span<const std::filesystem::path> others);

// The question before a file without any configuration replaces the settings.
std::string NoSettingsQuestion(const std::filesystem::path& path);
// What a file lacked, after it was opened; empty for a whole file. Each group named as kvorcfg
// names it, with its tab.
std::string PartialFileMessage(const std::filesystem::path& path, const FileGaps& gaps);
// The groups of `gaps`, "OT5, OT6 (вкладка «Отбор»)": for the message and for kvorcfg.
std::string GapsText(const FileGaps& gaps);

// The file last opened or saved in this run, empty before the first (FormCreate forgets it):
// the file dialogs start with it.
const std::filesystem::path& LastFile();
void ForgetLastFile();

// The balloons of a file opened or saved: their titles; the text is the file's name.
inline constexpr const char* kOpenedBalloon = "Файл открыт";
inline constexpr const char* kSavedBalloon = "Файл сохранён";

// The message of a save that failed.
std::string SaveFailedMessage(const std::string& reason, bool oldFileKept);

// Whether the Wi-Fi or the MQTT password of `mqt` is set (not empty, not blanks).
bool HoldsPassword(const MqtGroup& mqt);
// The warning after a save whose file other users may read while it holds a password (an
// existing file keeps its permissions); empty where there is nothing to say.
std::string ReadableByOthersWarning(const std::string& path, const SaveOutcome& outcome, const MqtGroup& mqt);

// A save first reads its own file back (FindUnkeptField); where a field would not come back,
// it writes nothing. The control that shows that field (with ComboBox19 put on its series for a
// take-off field, shown) and why, in words for the message box.
struct UnkeptValue {
  Control control;
  std::string reason;  // "текст в поле «…» …", to follow "Файл не сохранён: "
};
std::optional<UnkeptValue> FindUnkeptValue(Controls& c, const ControllerSettings& s);

// ----- checked edits ------------------------------------------------------------------------

// The valid sensor id every refused text is replaced with.
inline constexpr const char* kResetSensorId = "280000000000001E";

// "R" of tab 0: each valid sensor id is taken; each text that isn't one is replaced by
// kResetSensorId (its field keeps its value). No sound, no focus change.
void Button6Click(Controls& c);

// The list of ComboBox19 is about to open: the series on show is taken; a refusal gets the
// focus and the error sound. True when the whole series was taken; the window keeps a refused
// series on show.
bool ComboBox19DropDown(Controls& c);
// Another series was chosen: it is shown (nothing is taken here).
void ComboBox19Change(Controls& c);

// The PID source changed: the PID tab is taken in the new source's units and shown again in
// its scale; a refusal opens tab 7, gets the focus and the error sound, and nothing is shown.
void ComboBox35Change(Controls& c);

// ----- the lists whose change the window answers ---------------------------------------------

// What runs when the user picks an item of a list (ComboBox19, 23, 25, 27, 29, 35, 37, 38);
// nullptr for a list that has no handler. The window connects these, and kvorcfg runs them for
// the lists it sets, so both answer a pick alike.
using ListHandler = void (*)(Controls&);
struct ListChange {
  Control list;
  ListHandler handler;
};
std::span<const ListChange> ListChangeHandlers();
ListHandler ListChangeHandler(Control list);

// The user chose `choice` for `at`: the control gets it as if typed or picked (a list's change
// handler runs), then the marks and the title follow.
void TakeValueChoice(Controls& c, Control at, const ValueChoice& choice);

}  // namespace kvor
