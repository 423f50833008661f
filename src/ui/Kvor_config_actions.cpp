#include "ui/Kvor_config_actions.h"

#include <optional>
#include <vector>

#include "configfile/FileIo.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/Sender_to_kvor.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

using C = Control;

void ShowBothContactLabels(Controls& c) {
  ShowContactLabels(c, 1);
  ShowContactLabels(c, 2);
}

std::filesystem::path lastFile;

// A file has been opened or saved: the dialogs start with it, and a balloon names it.
void FileDone(Controls& c, const std::filesystem::path& path, Control button, const char* title) {
  lastFile = path;
  c.ShowBalloon(button, BalloonKind::Notice, title, PathUtf8(path.filename()));
}

}  // namespace

const std::filesystem::path& LastFile() { return lastFile; }
void ForgetLastFile() { lastFile.clear(); }

// ----- Send ---------------------------------------------------------------------------------

SendReport SendThroughLink(SendMode mode, int tab, bool voltmeter) {
  SendReport report;
  report.delivered = SendSettings(mode, tab, voltmeter);
  if (!report.delivered) report.failure = LinkErrorText(LastLinkError());
  return report;
}

void Button5Click(Controls& c, const SettingsSender& send) {
  if (!Edit_to_data_all(c)) return;
  SendTakenSettings(c, send);
}

void SendTakenSettings(Controls& c, const SettingsSender& send) {
  c.ShowPicture(Picture::None);
  c.SetHint(C::Image1, "");
  c.HideBalloon(C::Image1);
  const SendMode mode = c.Checked(C::RadioButton1) ? SendMode::AllGroups : SendMode::OneTab;
  const SendReport report = send(mode, c.ActivePage(), c.Checked(C::CheckBox1));
  c.ShowPicture(report.delivered ? Picture::Success : Picture::Failure);
  // Clamped and truncated values show as they were stored.
  ShowSettings(c);
  if (!report.delivered) {
    c.SetHint(C::Image1, report.failure);
    c.ShowBalloon(C::Image1, BalloonKind::Failure, "", report.failure);
  }
  if (!c.Timer1Running()) c.StartTimer1();
}

// ----- Save and Open ------------------------------------------------------------------------

std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string OverwriteQuestion(const std::filesystem::path& path) {
  return "Файл «" + PathUtf8(path.filename()) + "» существует, перезаписать?";
}

std::string SaveFailedMessage(const std::string& reason, bool oldFileKept) {
  std::string message = "Файл не сохранён: " + reason + ".";
  if (oldFileKept) message += "\nПрежний файл остался без изменений.";
  return message;
}

std::optional<UnkeptValue> FindUnkeptValue(Controls& c, const ControllerSettings& s) {
  const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s));
  if (!unkept) return std::nullopt;
  for (int page = 0; page < kPageCount; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      if (b.field != *unkept->field) continue;
      if (b.record != kSeriesOnShow && b.record != unkept->record) continue;
      if (b.record == kSeriesOnShow && c.ItemIndex(C::ComboBox19) != unkept->record) {
        c.SetItemIndex(C::ComboBox19, unkept->record);
        ShowSeries(c, unkept->record, s);
      }
      std::string_view beside = TextBeside(b.control);
      while (!beside.empty() && beside.back() == ' ') beside.remove_suffix(1);
      while (!beside.empty() && beside.front() == ' ') beside.remove_prefix(1);
      const std::string label = "«" + std::string(beside) + "»";
      return UnkeptValue{
          b.control, unkept->holdsTag
                         ? "текст в поле " + label +
                               " содержит метку формата файла (такую, как «[mqpw]» или «[/KMQT]»), "
                               "и файл прочитался бы иначе"
                         : "значение в поле " + label + " не прочиталось бы из файла таким же"};
    }
  }
  return UnkeptValue{C::None, "поле " + std::string(unkept->field->tag) + " не прочиталось бы из файла"};
}

void SaveToFile(Controls& c, WindowDialogs& dialogs) {
  if (!Edit_to_data_all(c)) return;
  // Before any dialog: a file that would not read back as it was saved is never written.
  if (const std::optional<UnkeptValue> unkept = FindUnkeptValue(c, Settings)) {
    if (unkept->control != C::None) {
      c.SetActivePage(PageOf(unkept->control));
      Refusal at;  // the message box says why
      at.control = unkept->control;
      ErrorSignal(c, at);
    }
    dialogs.ShowError(SaveFailedMessage(unkept->reason, false));
    return;
  }
  const std::optional<std::filesystem::path> chosen = dialogs.RunSaveDialog(LastFile());
  if (chosen) {
    const std::string path = PathUtf8(*chosen);
    const bool exists = PathExists(path);
    // A file that can't be written is said before the user is asked whether to overwrite it.
    if (const std::optional<std::string> why = SaveTargetProblem(path)) {
      dialogs.Beep();
      dialogs.ShowError(SaveFailedMessage(*why, exists));
      return;
    }
    if (exists && !dialogs.AskYesNo(OverwriteQuestion(*chosen))) return;
    const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
    const SaveOutcome outcome = SaveFileSafely(path, image);
    if (outcome.result != SaveResult::Saved) {
      // The beep as ever, and the reason: a user at a silent machine would notice nothing.
      dialogs.Beep();
      dialogs.ShowError(SaveFailedMessage(outcome.error, exists));
      return;
    }
    ShowSettings(c);
    FileDone(c, *chosen, C::Button4, kSavedBalloon);
    return;
  }
  // Also after a cancelled dialog: what the validation normalised shows in its normal form.
  ShowSettings(c);
}

void Button4Click(Controls& c, WindowDialogs& dialogs) { SaveToFile(c, dialogs); }

bool OpenConfigFile(Controls& c, const std::filesystem::path& path, std::string* why) {
  FileImage image;
  if (!image.Open(PathUtf8(path), why)) return false;  // nothing changes, not even the labels
  ParseConfig(image.data(), static_cast<std::int64_t>(image.size()));
  image.Close();
  ShowOpenedSettings(c);
  FileDone(c, path, C::Button3, kOpenedBalloon);
  return true;
}

void ShowOpenedSettings(Controls& c) {
  ResetSeriesSelector(c);
  ShowSettings(c);
  ShowBothContactLabels(c);
}

void LoadFromFile(Controls& c, WindowDialogs& dialogs) {
  const std::optional<std::filesystem::path> chosen = dialogs.RunOpenDialog(LastFile());
  if (chosen) {
    OpenConfigFile(c, *chosen);
    return;
  }
  ShowBothContactLabels(c);
}

std::string OpenFailedMessage(const std::filesystem::path& path, const std::string& reason) {
  return "Файл «" + PathUtf8(path.filename()) + "» не открыт: " + reason + ".";
}

void OpenGivenFile(Controls& c, WindowDialogs& dialogs, const std::filesystem::path& path) {
  std::string why;
  if (!OpenConfigFile(c, path, &why)) dialogs.ShowError(OpenFailedMessage(path, why));
}

std::string NotOpenedMessage(std::span<const std::filesystem::path> others) {
  std::string names;
  for (const std::filesystem::path& p : others) {
    names += (names.empty() ? "«" : ", «") + PathUtf8(p.filename()) + "»";
  }
  return "Окно открывает один файл за раз. Не открыт" + std::string(others.size() == 1 ? "" : "ы") + ": " +
         names + ".";
}

void OpenGivenFiles(Controls& c, WindowDialogs& dialogs, std::span<const std::filesystem::path> paths) {
  if (paths.empty()) return;
  OpenGivenFile(c, dialogs, paths.front());
  if (paths.size() > 1) dialogs.ShowNotice(NotOpenedMessage(paths.subspan(1)));
}

void Button3Click(Controls& c, WindowDialogs& dialogs) { LoadFromFile(c, dialogs); }

// ----- checked edits ------------------------------------------------------------------------

void Button6Click(Controls& c) {
  for (const FieldBinding& b : SensorIdBindings()) {
    std::uint64_t id = 0;
    if (Hex_to_rom(c.Text(b.control), id)) {
      SetInt(&Settings.TCH, b.field, static_cast<std::int64_t>(id));
    } else {
      c.SetText(b.control, kResetSensorId);
    }
  }
}

bool ComboBox19DropDown(Controls& c) {
  const Refusal refused = Edit_to_data_OT(c, c.ItemIndex(C::ComboBox19));
  if (!refused.Refused()) return true;
  ErrorSignal(c, refused);
  return false;
}

void ComboBox19Change(Controls& c) { ShowSeries(c, c.ItemIndex(C::ComboBox19)); }

void ComboBox35Change(Controls& c) {
  const Refusal refused = Edit_to_data_PID(c);
  if (refused.Refused()) {
    c.SetActivePage(PageIndex(C::Tab_PID));
    ErrorSignal(c, refused);
    return;
  }
  ShowPid(c);
}

std::span<const ListChange> ListChangeHandlers() {
  static constexpr ListChange kHandlers[] = {
      {Control::ComboBox19, ComboBox19Change}, {Control::ComboBox23, ComboBox23Change},
      {Control::ComboBox25, ComboBox25Change}, {Control::ComboBox27, ComboBox27Change},
      {Control::ComboBox37, ComboBox27Change}, {Control::ComboBox38, ComboBox27Change},
      {Control::ComboBox29, ComboBox29Change}, {Control::ComboBox35, ComboBox35Change},
  };
  return kHandlers;
}

ListHandler ListChangeHandler(Control list) {
  for (const ListChange& h : ListChangeHandlers()) {
    if (h.list == list) return h.handler;
  }
  return nullptr;
}

}  // namespace kvor
