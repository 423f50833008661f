/*
 * Runs the window's start-up, Send, Save and Open around one shared Settings object: the edits are
 * validated into Settings, Settings is then copied to a send, written to a file or rebuilt from
 * one, and the controls are filled from it again. A send passes through Start, Searched and
 * Finished, with background work between them and a shared Job carrying the data; a send that
 * stops early still goes through End, which makes the window ready for the next. Save and Open
 * both finish in FileDone, so the last file and the values that changes are measured against move
 * together. Opening reads the file and asks its questions before Settings is touched.
 */
#include "ui/Kvor_config_actions.h"

#include <algorithm>
#include <utility>
#include <optional>
#include <vector>

#include "configfile/FileIo.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/Sender_to_kvor.h"
#include "record/SendRecord.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui/Pressure_calibration.h"
#include "ui/SendWords.h"
#include "ui/ValueState.h"

namespace kvor {
namespace {

using C = Control;

void ShowBothContactLabels(Controls& c) {
  ShowContactLabels(c, 1);
  ShowContactLabels(c, 2);
}

// One for the whole process. It is set only after a file was read or written, so a cancelled
// dialog or a failed save leaves the earlier path in place.
std::filesystem::path lastFile;

// A file has been opened or saved: the dialogs start with it, the screen's values are its,
// and a balloon names it.
void FileDone(Controls& c, const std::filesystem::path& path, Control button, const char* title) {
  lastFile = path;
  // The callers show the settings before they come here, so what is remembered as the file's
  // values is what the screen holds.
  RememberFileValues(path);
  c.ShowBalloon(button, BalloonKind::Notice, title, PathUtf8(path.filename()));
}

}  // namespace

const std::filesystem::path& LastFile() { return lastFile; }
void ForgetLastFile() { lastFile.clear(); }

// ----- start-up ----------------------------------------------------------------------------

void FormCreate(Controls& c) {
  ForgetLastFile();  // the file dialogs start in the documents folder
  c.SetCaption(WindowFrame().runCaption);
  c.SetActivePage(0);
  // The order matters: the defaults go into Settings, then onto the screen, and only then are the
  // start values remembered.
  ResetToDefaults();
  ResetSeriesSelector(c);
  ShowSettings(c);
  // The calculator's design texts are written with a comma; in a locale with another decimal
  // separator the calculator could not read them.
  ShowCalibrationDesignInputs(c);
  // What the screen shows now is what any change is measured against.
  RememberStartValues();
  ShowValueState(c);
}

// ----- Send ---------------------------------------------------------------------------------

namespace {

// Keeps no state of its own; both calls go to the same HidAccess() object.
class HidLink final : public ControllerLink {
 public:
  DeviceSearch Search() override { return HidAccess().Search(); }
  SendResult Send(const SendRequest& asked, const ControllerSettings& settings,
                  const DeviceSearch& search, const SendTarget& target) override {
    return SendSettings(HidAccess(), asked, settings, search, target);
  }
};

}  // namespace

ControllerLink& ProgramLink() {
  // Built on the first call and kept to the end of the program, so background work may hold a
  // reference to it.
  static HidLink link;
  return link;
}

// One send: what was asked, the settings as they were when Send was clicked, and what the two
// steps away from the window's thread found.
struct WindowSend::Job {
  // The lambdas of a step share ownership of the Job, so it outlives Start and goes away with the
  // last of them. The background work fills a part, and the window's side reads that part only in
  // the completion that follows.
  SendRequest asked;
  ControllerSettings settings;
  DeviceSearch search;
  SendTarget target;
  SendResult result;
  // The send's entry in the record, written in the background too.
  std::string recordFolder;
  SendEntry entry;
  RecordWritten recorded;
};

WindowSend::WindowSend(BackgroundWork& background) : background_(background) {
  // The window may replace this. An empty function is allowed too: Searched then gives the row an
  // empty text.
  lastReceived = [](const FoundDevice& d) { return LastReceivedText(d); };
}

void Button5Click(Controls& c, WindowDialogs& dialogs, WindowSend& send) { send.Start(c, dialogs); }

void WindowSend::Start(Controls& c, WindowDialogs& dialogs) {
  // running_ stays true across both background steps, not just during this call, so a second click
  // in between does nothing.
  if (running_) return;
  // A refusal leaves before running_ is set and before the picture, hint and balloon of the
  // previous send are cleared.
  if (!Edit_to_data_all(c)) return;
  // Clamped and truncated values show as they were stored, now: what the user types while the
  // reports go out is not overwritten when they have.
  ShowSettings(c);
  c.ShowPicture(Picture::None);
  c.SetHint(C::Image1, "");
  c.HideBalloon(C::Image1);
  auto job = std::make_shared<Job>();
  // Mode, tab and voltmeter are read now, because the user may switch tabs or options while the
  // search runs.
  job->asked.mode = c.Checked(C::RadioButton1) ? SendMode::AllGroups : SendMode::OneTab;
  job->asked.tab = c.ActivePage();
  job->asked.voltmeter = c.Checked(C::CheckBox1);
  job->settings = Settings;
  // Fetched here and carried in the Job, so the background step doesn't have to ask for it.
  job->recordFolder = RecordFolderInUse();
  running_ = true;
  // Button5 sends and Button3 opens a file; both stay off until End. Files that arrive without the
  // button are turned away by OpenGivenFile, which looks at Running().
  c.SetEnabled(C::Button5, false);
  c.SetEnabled(C::Button3, false);
  c.SetHint(C::Image1, "Идёт отправка");
  // The work holds the link by reference, so a link given to SetLink must live until the send has
  // ended.
  ControllerLink& link = Link();
  background_.RunInBackground([job, &link] { job->search = link.Search(); },
                              [this, &c, &dialogs, job](std::exception_ptr error) {
                                if (error) {
                                  // End comes before the rethrow; without it the buttons would
                                  // stay disabled and running_ would turn away every later send.
                                  End(c);
                                  std::rethrow_exception(error);
                                }
                                Searched(c, dialogs, job);
                              });
}

void WindowSend::Searched(Controls& c, WindowDialogs& dialogs, const std::shared_ptr<Job>& job) {
  // These are indices into search.found, not devices. They needn't be consecutive, which is why a
  // row of the question is translated back through this list further down.
  const std::vector<std::size_t> candidates = job->search.Candidates();
  job->target = OnlyCandidate(job->search);
  // Only the case of several controllers is settled here. A target with any other error goes on to
  // Send as it is, and Finished words what comes of it.
  if (job->target.error == LinkError::NotChosen) {
    // The device chosen before, if it is still there.
    std::optional<std::size_t> chosen;
    for (const std::size_t i : candidates) {
      const FoundDevice& d = job->search.found[i];
      // Path and identity must both match: another controller at the same path, or the same one at
      // another path, leads to the question again.
      if (held_ && d.path == held_->path && d.identity == held_->identity) chosen = i;
    }
    if (!chosen) {
      // Forgotten before the question, so after a cancel the next send with several controllers
      // asks again.
      held_.reset();
      std::vector<std::string> rows;
      for (const std::size_t i : candidates) {
        const FoundDevice& d = job->search.found[i];
        rows.push_back(ChoiceRow(d, lastReceived ? lastReceived(d) : std::string()));
      }
      const std::optional<std::size_t> row = dialogs.ChooseController(kChooseControllerQuestion, rows);
      // A row beyond the list counts as a cancel, which keeps the index into candidates within
      // bounds.
      if (!row || *row >= candidates.size()) {  // nothing is sent
        End(c);
        return;
      }
      // From row to device: with candidates 0 and 2, row 1 gives candidates[1], that is found[2].
      chosen = candidates[*row];
      held_ = Held{job->search.found[*chosen].path, job->search.found[*chosen].identity};
    }
    job->target = SendTarget{chosen, LinkError::None};
  }
  ControllerLink& link = Link();
  background_.RunInBackground(
      [job, &link] {
        // This runs off the window's thread and touches only the Job and the link, not the
        // controls or dialogs.
        job->result = link.Send(job->asked, job->settings, job->search, job->target);
        // A send that delivered anything is recorded; one that can't be is still the send it was.
        if (job->result.DeliveredCount() > 0) {
          // The entry is made from the copy taken at the click, so edits made since then don't
          // reach the record.
          job->entry = EntryOfResult(job->result, job->settings, "kvor-configurator " KVOR_VERSION);
          job->recorded = WriteSendEntry(job->entry, job->recordFolder);
        }
      },
      [this, &c, job](std::exception_ptr error) {
        if (error) {
          End(c);
          std::rethrow_exception(error);
        }
        Finished(c, job);
      });
}

void WindowSend::Finished(Controls& c, const std::shared_ptr<Job>& job) {
  SendWords words = WordSendResult(job->result);
  // The same condition under which the background step filled entry and recorded; with nothing
  // delivered both are still in their initial state and are not read.
  if (job->result.DeliveredCount() > 0) {
    TakeSend(job->entry);  // the controller holds it, recorded or not
    // A failed record adds a line to the details but leaves the picture and the kind of balloon to
    // the result of the send.
    if (!job->recorded.written) words.details.push_back(NotRecordedText(job->recorded.error));
  }
  c.ShowPicture(words.delivered ? Picture::Success : Picture::Failure);
  c.SetHint(C::Image1, words.Text());
  std::string details;
  // Puts a line break between details but none before the first: "A" and "B" become "A", break,
  // "B".
  for (const std::string& d : words.details) details += (details.empty() ? "" : "\n") + d;
  // The headline as the balloon's title, the rest below it; one line alone is the text.
  if (details.empty()) {
    c.ShowBalloon(C::Image1, words.delivered ? BalloonKind::Sent : BalloonKind::Failure, "", words.headline);
  } else {
    c.ShowBalloon(C::Image1, words.delivered ? BalloonKind::Sent : BalloonKind::Failure, words.headline,
                  details);
  }
  if (!c.Timer1Running()) c.StartTimer1();
  End(c);
}

void WindowSend::End(Controls& c) {
  // Cleared before whenEnded is called, so a window that asks MayClose again from there no longer
  // finds a send running.
  running_ = false;
  // Finished has already put the result in the hint, and that must stay. Only a send that stopped
  // early still has the progress text here.
  if (c.Hint(C::Image1) == "Идёт отправка") c.SetHint(C::Image1, "");
  c.SetEnabled(C::Button5, true);
  c.SetEnabled(C::Button3, true);
  // Emptied before the call, so it runs once for one send. It is the last step because the
  // callback may close the window.
  if (whenEnded) std::exchange(whenEnded, nullptr)();
}

std::string NotRecordedText(const std::string& why) {
  return "Отправка не записана на этом компьютере: " + why + ".";
}

std::string OpenDuringSendMessage(const std::filesystem::path& path) {
  return "Файл «" + PathUtf8(path.filename()) +
         "» не открыт: идёт отправка в контроллер. Откройте его, когда она закончится.";
}

// ----- Save and Open ------------------------------------------------------------------------

std::string OverwriteQuestion(const std::filesystem::path& path) {
  return "Файл «" + PathUtf8(path.filename()) + "» существует, перезаписать?";
}

std::string SaveFailedMessage(const std::string& reason, bool oldFileKept) {
  // The reason is a clause without its full stop, which is added here; the other messages that
  // take a reason do the same.
  std::string message = "Файл не сохранён: " + reason + ".";
  if (oldFileKept) message += "\nПрежний файл остался без изменений.";
  return message;
}

bool HoldsPassword(const MqtGroup& mqt) {
  const auto set = [](const ShortText& text) {
    // Zeros and blanks don't count: a text of two blanks and zeros is no password, while one with
    // a single letter among them is.
    return std::any_of(text.begin(), text.end(), [](std::uint8_t b) { return b != 0 && b != ' '; });
  };
  return set(mqt.mqpw) || set(mqt.mqpm);
}

std::string ReadableByOthersWarning(const std::string& path, const SaveOutcome& outcome, const MqtGroup& mqt) {
  // All three must hold: the file was written, others may read it, and there is a password in it.
  // Otherwise the empty text tells the caller to show nothing.
  if (outcome.result != SaveResult::Saved || !outcome.othersMayRead || !HoldsPassword(mqt)) return {};
  return "Файл «" + path + "» могут читать и другие пользователи, а в нём пароли Wi-Fi и MQTT. " +
         "Оставьте его только себе: chmod 600 «" + path + "».";
}

std::optional<UnkeptValue> FindUnkeptValue(Controls& c, const ControllerSettings& s) {
  // The image is built in memory for this check; no file is involved.
  const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s));
  if (!unkept) return std::nullopt;
  for (int page = 0; page < kPageCount; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      if (b.field != *unkept->field) continue;
      // A binding marked kSeriesOnShow serves whichever series is selected, so it fits every
      // record; the others belong to one fixed record and must match it.
      if (b.record != kSeriesOnShow && b.record != unkept->record) continue;
      if (b.record == kSeriesOnShow && c.ItemIndex(C::ComboBox19) != unkept->record) {
        // The controls of a series show one record at a time. If record 3 is at fault while the
        // selector is at 0, the selector moves to 3 and that series is shown; otherwise the focus
        // would land on another series' value.
        c.SetItemIndex(C::ComboBox19, unkept->record);
        ShowSeries(c, unkept->record, s);
      }
      // Blanks at both ends of the label are cut off so that they don't end up inside the
      // quotation marks. Only the view is narrowed; the label itself is unchanged.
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
  // No tab has a control for this field, so the message names it by its tag, and C::None tells
  // SaveToFile that there is nothing to focus.
  return UnkeptValue{C::None, "поле " + std::string(unkept->field->tag) + " не прочиталось бы из файла"};
}

bool SaveToFile(Controls& c, WindowDialogs& dialogs) {
  if (!Edit_to_data_all(c)) return false;
  // Before any dialog: a file that would not read back as it was saved is never written.
  if (const std::optional<UnkeptValue> unkept = FindUnkeptValue(c, Settings)) {
    if (unkept->control != C::None) {
      // The tab opens first, so that the control is on show when ErrorSignal turns to it.
      c.SetActivePage(PageOf(unkept->control));
      Refusal at;  // the message box says why
      at.control = unkept->control;
      ErrorSignal(c, at);
    }
    // No file has been chosen yet, so there is no old file to speak of.
    dialogs.ShowError(SaveFailedMessage(unkept->reason, false));
    return false;
  }
  const std::optional<std::filesystem::path> chosen = dialogs.RunSaveDialog(LastFile());
  if (chosen) {
    const std::string path = PathUtf8(*chosen);
    // Asked once, before anything is written. It decides both whether to ask about overwriting and
    // whether a failure message says that the old file was kept.
    const bool exists = PathExists(path);
    // A file that can't be written is said before the user is asked whether to overwrite it.
    if (const std::optional<std::string> why = SaveTargetProblem(path)) {
      dialogs.Beep();
      dialogs.ShowError(SaveFailedMessage(*why, exists));
      return false;
    }
    if (exists && !dialogs.AskYesNo(OverwriteQuestion(*chosen))) return false;
    // The same conversion that FindUnkeptValue checked by reading it back.
    const std::vector<std::uint8_t> image = WriteConfigImage(Settings);
    const SaveOutcome outcome = SaveFileSafely(path, image);
    if (outcome.result != SaveResult::Saved) {
      // The beep as ever, and the reason: a user at a silent machine would notice nothing.
      dialogs.Beep();
      dialogs.ShowError(SaveFailedMessage(outcome.error, exists));
      return false;
    }
    ShowSettings(c);
    FileDone(c, *chosen, C::Button4, kSavedBalloon);
    // By now the file is written and counts as the last one, so this is only a notice and the save
    // still returns true.
    if (const std::string warning = ReadableByOthersWarning(path, outcome, Settings.MQT); !warning.empty()) {
      dialogs.ShowError(warning);
    }
    return true;
  }
  // Also after a cancelled dialog: what the validation normalised shows in its normal form.
  ShowSettings(c);
  // A cancelled dialog counts as not saved, and MayReplaceValues relies on that to keep the
  // values.
  return false;
}

void Button4Click(Controls& c, WindowDialogs& dialogs) { SaveToFile(c, dialogs); }

std::string SaveChangesQuestion(const std::filesystem::path& file) {
  if (file.empty()) return "Изменённые значения не сохранены в файл и не отправлены в контроллер.\nСохранить их?";
  return "Изменения в «" + PathUtf8(file.filename()) + "» не сохранены и не отправлены в контроллер.\nСохранить их?";
}

bool MayReplaceValues(Controls& c, WindowDialogs& dialogs) {
  if (!ValuesUnsavedAndUnsent(c)) return true;
  switch (dialogs.AskSaveChanges(SaveChangesQuestion(ValuesFile()))) {
    // If this save is refused, cancelled or fails, the result is false, and the closing or opening
    // that led here is called off.
    case SaveChoice::Save: return SaveToFile(c, dialogs);
    case SaveChoice::DontSave: return true;
    case SaveChoice::Cancel: break;
  }
  return false;
}

bool MayClose(Controls& c, WindowDialogs& dialogs, WindowSend& send, std::function<void()> closeLater) {
  if (send.Running()) {
    // The reports of a send go out to the end; the window closes then.
    send.whenEnded = std::move(closeLater);
    return false;
  }
  return MayReplaceValues(c, dialogs);
}

void OpenConfigImage(Controls& c, const std::filesystem::path& path, const FileImage& image) {
  // Settings is replaced from here on and nothing below can refuse, so callers must have read the
  // image and asked their questions before.
  ParseConfig(image.data(), static_cast<std::int64_t>(image.size()));
  ShowOpenedSettings(c);
  FileDone(c, path, C::Button3, kOpenedBalloon);
}

void ShowOpenedSettings(Controls& c) {
  ResetSeriesSelector(c);
  ShowSettings(c);
  // Comes after ShowSettings because these labels follow the type lists, which must hold the new
  // values first.
  ShowBothContactLabels(c);
}

bool OpenConfigFile(Controls& c, const std::filesystem::path& path, std::string* why) {
  FileImage image;
  if (!image.Open(PathUtf8(path), why)) return false;  // nothing changes, not even the labels
  OpenConfigImage(c, path, image);
  return true;
}

namespace {

// Opens a file chosen or given, as OpenGivenFile says; `askAboutValues`: changed values are
// asked about once the file is known to open (Open asks before its dialog instead).
void OpenChosenFile(Controls& c, WindowDialogs& dialogs, const std::filesystem::path& path, bool askAboutValues);

}  // namespace

void LoadFromFile(Controls& c, WindowDialogs& dialogs) {
  if (!MayReplaceValues(c, dialogs)) return;
  const std::optional<std::filesystem::path> chosen = dialogs.RunOpenDialog(LastFile());
  if (chosen) {
    // False, because the changed values were already asked about above; true would put the same
    // question twice.
    OpenChosenFile(c, dialogs, *chosen, false);
    return;
  }
  // Reached only when the dialog was cancelled; for an opened file ShowOpenedSettings updates the
  // labels.
  ShowBothContactLabels(c);
}

std::string OpenFailedMessage(const std::filesystem::path& path, const std::string& reason) {
  return "Файл «" + PathUtf8(path.filename()) + "» не открыт: " + reason + ".";
}

std::string NoSettingsQuestion(const std::filesystem::path& path) {
  return "В файле «" + PathUtf8(path.filename()) +
         "» не найдено настроек КВОР. Открыть его? Все значения станут значениями по умолчанию.";
}

namespace {

// The caption of the tab that shows the fields of `group`.
std::string TabOfGroup(Group group) {
  // The first tab with a field of the group wins, even if later tabs show fields of it too.
  for (int page = 0; page < kPageCount; ++page) {
    for (const FieldBinding& b : PageBindings(page)) {
      if (b.field.group == group) return LayoutOf(PageControl(page)).text;
    }
  }
  // With no tab to name, GroupsWithTabs leaves out the brackets.
  return {};
}

// "OT5, OT6 (вкладка «Отбор»), DO1 (вкладка «…»)": the groups of one tab together.
std::string GroupsWithTabs(const std::vector<SectionRef>& sections) {
  std::string out;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += ", ";
    out += SectionName(sections[i]);
    const std::string tab = TabOfGroup(sections[i].group);
    // The tab is written once, after the last of neighbouring groups that share it: groups a and b
    // on tab X and c on tab Y give "a, b (X), c (Y)". Only neighbours are joined, so the order of
    // the list matters. The size test comes first and keeps i + 1 within the list.
    const bool lastOfTab = i + 1 == sections.size() || TabOfGroup(sections[i + 1].group) != tab;
    if (lastOfTab && !tab.empty()) out += " (вкладка «" + tab + "»)";
  }
  return out;
}

bool Lacks(const FileGaps& gaps, Group group) {
  const auto of = [group](const SectionRef& s) { return s.group == group; };
  // A group counts as lacking whether it is absent or broken off.
  return std::any_of(gaps.missing.begin(), gaps.missing.end(), of) ||
         std::any_of(gaps.cut.begin(), gaps.cut.end(), of);
}

}  // namespace

std::string GapsText(const FileGaps& gaps) {
  std::string out;
  if (!gaps.missing.empty()) out += "нет групп " + GroupsWithTabs(gaps.missing);
  if (!gaps.cut.empty()) {
    // The separator is needed only when both kinds occur; with neither, the text stays empty.
    if (!out.empty()) out += "; ";
    out += "оборваны группы " + GroupsWithTabs(gaps.cut);
  }
  return out;
}

std::string PartialFileMessage(const std::filesystem::path& path, const FileGaps& gaps) {
  if (gaps.Whole()) return {};
  std::string message = "Файл «" + PathUtf8(path.filename()) + "» неполный (обрезан или записан не до конца): " +
                        GapsText(gaps) + ".\nЗначения этих групп стали значениями по умолчанию";
  // Opening a file doesn't reset this group to its defaults as it does the others, so the sentence
  // before would be wrong for it.
  if (Lacks(gaps, Group::MQT)) message += ", а значения Wi-Fi и MQTT остались прежними";
  return message + ".";
}

namespace {

void OpenChosenFile(Controls& c, WindowDialogs& dialogs, const std::filesystem::path& path, bool askAboutValues) {
  FileImage image;
  std::string why;
  if (!image.Open(PathUtf8(path), &why)) {
    dialogs.ShowError(OpenFailedMessage(path, why));
    return;
  }
  // Asked only after the file could be read, so an unreadable one doesn't make the user decide
  // about the changed values for nothing.
  if (askAboutValues && !MayReplaceValues(c, dialogs)) return;
  const TagIndex index(image.data(), static_cast<std::int64_t>(image.size()));
  const FileGaps gaps = FindFileGaps(index);
  // True when not one group is whole. If there were 10 groups, 7 missing and 3 cut would lead to
  // the question, while 7 missing and 2 cut leave one whole group, and the file opens with a
  // message about the rest.
  if (gaps.missing.size() + gaps.cut.size() == kSectionCount) {
    // A text, a picture: opening it would put the defaults everywhere, and the next Send would
    // give them to the controller.
    if (!dialogs.AskYesNo(NoSettingsQuestion(path))) return;
    // No message about missing groups follows here: the question has already said that the values
    // become the defaults.
    OpenConfigImage(c, path, image);
    return;
  }
  OpenConfigImage(c, path, image);
  // Told after the opening, when the screen already shows the values the message speaks of.
  if (!gaps.Whole()) dialogs.ShowError(PartialFileMessage(path, gaps));
}

}  // namespace

void OpenGivenFile(Controls& c, WindowDialogs& dialogs, const WindowSend& send, const std::filesystem::path& path) {
  // Dropped files and those from another start don't pass through the disabled Open button, so the
  // running send is checked here.
  if (send.Running()) {
    dialogs.ShowError(OpenDuringSendMessage(path));
    return;
  }
  OpenChosenFile(c, dialogs, path, true);
}

std::string NotOpenedMessage(std::span<const std::filesystem::path> others) {
  std::string names;
  for (const std::filesystem::path& p : others) {
    // Expects at least one path. For "a" and "b" the names become «a», «b», and the verb below
    // takes its plural ending.
    names += (names.empty() ? "«" : ", «") + PathUtf8(p.filename()) + "»";
  }
  return "Окно открывает один файл за раз. Не открыт" + std::string(others.size() == 1 ? "" : "ы") + ": " +
         names + ".";
}

void OpenGivenFiles(Controls& c, WindowDialogs& dialogs, const WindowSend& send,
                    std::span<const std::filesystem::path> paths) {
  if (paths.empty()) return;
  OpenGivenFile(c, dialogs, send, paths.front());
  // Shown whatever became of the first file. It names only the others: three paths give two names.
  if (paths.size() > 1) dialogs.ShowNotice(NotOpenedMessage(paths.subspan(1)));
}

void Button3Click(Controls& c, WindowDialogs& dialogs) { LoadFromFile(c, dialogs); }

// ----- checked edits ------------------------------------------------------------------------

void Button6Click(Controls& c) {
  for (const FieldBinding& b : SensorIdBindings()) {
    std::uint64_t id = 0;
    if (Hex_to_rom(c.Text(b.control), id)) {
      // The cast keeps all 64 bits; an id with its top bit set is stored as a negative number.
      SetInt(&Settings.TCH, b.field, static_cast<std::int64_t>(id));
    } else {
      c.SetText(b.control, kResetSensorId);
    }
  }
}

bool ComboBox19DropDown(Controls& c) {
  // At this moment the selector is still on the old series. Its edits have to be taken now,
  // because the pick that follows fills the same controls with another series.
  const Refusal refused = Edit_to_data_OT(c, c.ItemIndex(C::ComboBox19));
  if (!refused.Refused()) return true;
  ErrorSignal(c, refused);
  return false;
}

void ComboBox19Change(Controls& c) { ShowSeries(c, c.ItemIndex(C::ComboBox19)); }

void ComboBox35Change(Controls& c) {
  // Taken before ShowPid runs, which would otherwise write over what the user has typed.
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
  // The table is static, so the span stays valid after the return.
  return kHandlers;
}

ListHandler ListChangeHandler(Control list) {
  for (const ListChange& h : ListChangeHandlers()) {
    if (h.list == list) return h.handler;
  }
  return nullptr;
}

void TakeValueChoice(Controls& c, Control at, const ValueChoice& choice) {
  // The kind of control decides which member of the choice is read: index for a list, checked for
  // a check box, text for everything else.
  switch (LayoutOf(at).kind) {
    case ControlKind::List:
      c.SetItemIndex(at, choice.index);
      // As the user's own pick.
      if (const ListHandler handler = ListChangeHandler(at)) handler(c);
      break;
    case ControlKind::CheckBox:
      c.SetChecked(at, choice.checked);
      break;
    default:
      c.SetText(at, choice.text);
      break;
  }
  // Last, so that whatever the handler changed in other controls is counted in the marks as well.
  ShowValueState(c);
}

}  // namespace kvor
