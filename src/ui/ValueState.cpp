#include "ui/ValueState.h"

#include <algorithm>
#include <array>
#include <memory>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "platform/Utf8Path.h"
#include "ui/Layout.h"
#include "link/Sender_to_kvor.h"

namespace kvor {
namespace {

using C = Control;

struct Remembered {
  std::optional<ControllerSettings> start;
  std::optional<ControllerSettings> file;
  std::filesystem::path path;
  std::vector<std::uint8_t> image;  // of the file's values, else of the start values
};
Remembered remembered;

// The record of the sends as the window knows it: what was read at start and what it sent since.
struct Sends {
  std::optional<std::string> folder;  // RecordFolder() unless given
  std::vector<RecordedSend> sends;
  std::vector<ControllerHolds> holds;
  void Merge() { holds = WhatControllersHold(sends); }
};
Sends sends;

// The values a control stands for are compared by what it shows: the text of an edit box or a
// combo, the item of a list, the state of a check box.
std::string StateOf(const Controls& c, Control x) {
  switch (LayoutOf(x).kind) {
    case ControlKind::List: {
      std::string state(1, '#');  // appended to: GCC 12 warns of "#" + a temporary at -O3
      state += std::to_string(c.ItemIndex(x));
      return state;
    }
    case ControlKind::CheckBox: return c.Checked(x) ? "+" : "-";
    default: return c.Text(x);
  }
}

int SeriesOnShow(const Controls& c) { return c.ItemIndex(C::ComboBox19); }

// What the display shows of `s` with series `series` on show.
FormState Display(const ControllerSettings& s, int series, const std::string& separator) {
  FormState f(separator);
  f.SetItemIndex(C::ComboBox19, series);
  ShowSettings(f, s);
  return f;
}

// The window's controls in memory, for a validation that must change nothing on screen.
FormState CopyOf(const Controls& c) {
  FormState f(c.DecimalSeparator());
  f.SetItemIndex(C::ComboBox19, SeriesOnShow(c));
  for (const Control x : ValueControls()) {
    switch (LayoutOf(x).kind) {
      case ControlKind::List: f.SetItemIndex(x, c.ItemIndex(x)); break;
      case ControlKind::CheckBox: f.SetChecked(x, c.Checked(x)); break;
      default: f.SetText(x, c.Text(x)); break;
    }
  }
  return f;
}

// The screen as the display would show what it stands for, page by page: a page that the
// validation refuses stands for what its controls show as they are.
struct ScreenView {
  explicit ScreenView(const Controls& c)
      : series(SeriesOnShow(c)), shown(c.DecimalSeparator()), taken(Settings) {
    const FormState asStored = Display(Settings, series, c.DecimalSeparator());
    sameAsStored = std::all_of(ValueControls().begin(), ValueControls().end(),
                               [&](Control x) { return StateOf(c, x) == StateOf(asStored, x); });
    if (sameAsStored) {
      shown = asStored;
      return;
    }
    FormState copy = CopyOf(c);
    for (int page = 0; page < kPageCount; ++page) {
      refused[static_cast<std::size_t>(page)] = ValidatePage(copy, page, taken).Refused();
    }
    shown = Display(taken, series, c.DecimalSeparator());
  }

  bool AnyRefused() const { return std::find(refused.begin(), refused.end(), true) != refused.end(); }
  // What control `x` stands for, compared as StateOf compares.
  std::string State(const Controls& c, Control x) const {
    const int page = PageOf(x);
    return page >= 0 && refused[static_cast<std::size_t>(page)] ? StateOf(c, x) : StateOf(shown, x);
  }

  int series;
  bool sameAsStored = false;
  std::array<bool, kPageCount> refused{};
  FormState shown;
  ControllerSettings taken;
};

// Another set of values as the display would show it beside the screen: with the screen's
// series on show, and Edit63 with the value of the screen's end condition (each condition has
// a field of its own).
struct Reference {
  Reference(const ControllerSettings& s, const Controls& c, int series)
      : values(s), shown(Display(s, series, c.DecimalSeparator())) {
    const FieldBinding* condition = EndConditionBinding(c.ItemIndex(C::ComboBox23));
    if (series >= 0 && series < kSeriesCount && condition != nullptr) {
      ShowBinding(shown, *condition, series, s);
    } else {
      shown.SetText(C::Edit63, "");
    }
  }
  // Whether the value of `x` means the same on screen as in these values: the PID setpoint
  // and sensitivity only with the same source.
  bool Comparable(const Controls& c, Control x) const {
    const FieldBinding* b = FindBinding(x);
    return b == nullptr || b->conversion != Conversion::SourceScaled ||
           values.PID.pdso == c.ItemIndex(C::ComboBox35);
  }

  const ControllerSettings& values;
  FormState shown;
};

const ControllerSettings& StartValues() {
  static const ControllerSettings builtIn = StartSettings(BuiltInMqtStartValues());
  return remembered.start ? *remembered.start : builtIn;
}

const ControllerSettings& FileValues() { return remembered.file ? *remembered.file : StartValues(); }

bool SameField(const ControllerSettings& a, const ControllerSettings& b, const FieldRef& f, int record) {
  std::uint8_t x[64] = {}, y[64] = {};
  GetBytes(RecordOf(a, f.group, record), f, x, sizeof x);
  GetBytes(RecordOf(b, f.group, record), f, y, sizeof y);
  return std::equal(x, x + sizeof x, y);
}

bool SameOnTheWire(const ControllerSettings& a, const ControllerSettings& b, const PacketItem& item, int record) {
  std::uint8_t x[64] = {}, y[64] = {};
  GetBytes(RecordOf(a, item.field.group, record), item.field, x, item.bytes);
  GetBytes(RecordOf(b, item.field.group, record), item.field, y, item.bytes);
  return std::equal(x, x + item.bytes, y);
}

// The line, from the settings the screen stands for (nothing: a value would be refused).
std::string LineFor(const std::optional<ControllerSettings>& screen) {
  const ControllerHolds* held = LastController();
  if (held == nullptr) return kNeverSent;
  if (!screen) return kChangedSinceSent;
  bool unknown = false;
  for (const HeldDifference& d : CompareWithHeld(*screen, *held)) {
    if (d.item != nullptr) return kChangedSinceSent;
    unknown = true;
  }
  return unknown ? kNotEveryTabSent : SentAtText(held->lastSend);
}

}  // namespace

void RememberStartValues(const ControllerSettings& s) {
  remembered.start = s;
  remembered.file.reset();
  remembered.path.clear();
  remembered.image = WriteConfigImage(s);
}

void RememberFileValues(const std::filesystem::path& file, const ControllerSettings& s) {
  remembered.file = s;
  remembered.path = file;
  remembered.image = WriteConfigImage(s);
}

const std::filesystem::path& ValuesFile() { return remembered.path; }

std::span<const Control> ValueControls() {
  static const std::vector<Control> controls = [] {
    std::vector<Control> out;
    for (int page = 0; page < kPageCount; ++page) {
      for (const FieldBinding& b : PageBindings(page)) {
        if (std::find(out.begin(), out.end(), b.control) == out.end()) out.push_back(b.control);
      }
    }
    return out;
  }();
  return controls;
}

std::optional<ControllerSettings> ScreenSettings(const Controls& c) {
  const ScreenView view(c);
  if (view.sameAsStored) return Settings;
  if (view.AnyRefused()) return std::nullopt;
  return view.taken;
}

bool ValuesChanged(const Controls& c) {
  if (remembered.image.empty()) return false;
  const std::optional<ControllerSettings> screen = ScreenSettings(c);
  return !screen || WriteConfigImage(*screen) != remembered.image;
}

bool ValuesUnsavedAndUnsent(const Controls& c) {
  if (remembered.image.empty()) return false;
  const std::optional<ControllerSettings> screen = ScreenSettings(c);
  if (!screen) return true;  // a value that would be refused is neither saved nor sent
  if (WriteConfigImage(*screen) == remembered.image) return false;
  const ControllerHolds* held = LastController();
  const ControllerSettings& file = FileValues();
  const std::span<const ReportSlot> slots = ReportSlots();
  // Every field travels in one item of one report: field by field, saved or sent will do.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (const PacketItem& item : KindInfo(slots[i].kind).items) {
      const int record = ItemRecord(item, slots[i].param);
      if (SameField(*screen, file, item.field, record)) continue;
      const bool known = held != nullptr && (item.voltmeterOnly ? held->voltmeter.known : held->reports[i].known);
      if (!known || !SameOnTheWire(*screen, held->values, item, record)) return true;
    }
  }
  return false;
}

void UseRecordFolder(std::string folder) { sends.folder = std::move(folder); }

const std::string& RecordFolderInUse() {
  if (!sends.folder) sends.folder = RecordFolder();
  return *sends.folder;
}

void TakeSendRecord(SendRecord record) {
  sends.sends = std::move(record.sends);
  sends.Merge();
}

void TakeSend(SendEntry entry) {
  sends.sends.push_back({std::move(entry), ""});
  sends.Merge();
}

const ControllerHolds* LastController() { return sends.holds.empty() ? nullptr : &sends.holds.back(); }

void ReadTheRecordOfSends(Controls& c, WindowDialogs& dialogs, BackgroundWork& background) {
  auto record = std::make_shared<SendRecord>();
  background.RunInBackground([record, folder = RecordFolderInUse()] { *record = ReadSendRecord(folder); },
                             [&c, &dialogs, record](std::exception_ptr error) {
                               if (error) std::rethrow_exception(error);
                               std::string skipped;
                               for (const std::string& w : record->warnings) {
                                 skipped += (skipped.empty() ? "" : "\n") + w + ".";
                               }
                               TakeSendRecord(std::move(*record));
                               ShowValueState(c);
                               if (!skipped.empty()) dialogs.ShowError(skipped);
                             });
}

namespace {

// Two digits; appended to, as GCC 12 warns of "0" + a temporary at -O3.
std::string Two(int v) {
  std::string out;
  if (v < 10) out += '0';
  out += std::to_string(v);
  return out;
}

}  // namespace

std::string SentAtText(std::int64_t ms) {
  const LocalTime t = ToLocalTime(ms);
  std::string date = Two(t.day) + "." + Two(t.month);
  if (t.year != ToLocalTime(NowMs()).year) date += "." + std::to_string(t.year);
  return "Отправлено " + date + " в " + Two(t.hour) + ":" + Two(t.minute);
}

std::string SentLine(const Controls& c) { return LineFor(ScreenSettings(c)); }

std::string LastReceivedText(const FoundDevice& d) {
  const std::string key = DeviceKey({d.path, d.name, d.serial});
  for (const ControllerHolds& h : sends.holds) {
    if (h.key != key) continue;
    const LocalTime t = ToLocalTime(h.lastSend);
      return Two(t.day) + "." + Two(t.month) + "." + std::to_string(t.year) + " в " + Two(t.hour) + ":" + Two(t.minute);
  }
  return {};
}

std::string WindowCaption(const std::filesystem::path& file, bool changed) {
  std::string caption = changed ? "*" : "";
  caption += WindowFrame().runCaption;
  if (!file.empty()) caption += " — " + PathUtf8(file.filename());
  return caption;
}

void ShowValueState(Controls& c) {
  const ScreenView view(c);
  const bool changed =
      !remembered.image.empty() &&
      (view.sameAsStored ? WriteConfigImage(Settings) != remembered.image
                         : view.AnyRefused() || WriteConfigImage(view.taken) != remembered.image);
  const std::string caption = WindowCaption(remembered.path, changed);
  if (c.Caption() != caption) c.SetCaption(caption);
  const std::string line =
      LineFor(view.sameAsStored ? std::optional<ControllerSettings>(Settings)
                                : view.AnyRefused() ? std::nullopt : std::optional<ControllerSettings>(view.taken));
  if (c.Text(C::Label119) != line) c.SetText(C::Label119, line);

  const Reference defaults(StartValues(), c, view.series);
  for (const Control x : ValueControls()) {
    const bool marked = !defaults.Comparable(c, x) || view.State(c, x) != StateOf(defaults.shown, x);
    if (c.Marked(x) != marked) c.SetMarked(x, marked);
  }
}

std::vector<ValueChoice> ValueChoices(const Controls& c, Control at) {
  std::vector<ValueChoice> choices;
  const FieldBinding* b = FindBinding(at);
  if (b == nullptr) return choices;
  const ScreenView view(c);
  const std::string onScreen = view.State(c, at);
  const ControlKind kind = LayoutOf(at).kind;
  const auto offer = [&](const ControllerSettings& values, std::string label) {
    const Reference ref(values, c, view.series);
    if (!ref.Comparable(c, at)) return;
    ValueChoice choice;
    std::string shown;
    switch (kind) {
      case ControlKind::List:
        choice.index = ref.shown.ItemIndex(at);
        shown = ref.shown.Text(at);
        break;
      case ControlKind::CheckBox:
        choice.checked = ref.shown.Checked(at);
        shown = choice.checked ? "включено" : "выключено";
        break;
      default:
        choice.text = ref.shown.Text(at);
        shown = choice.text;
        break;
    }
    // A password is never shown, not even its length.
    if (kind == ControlKind::MaskedEdit && !shown.empty()) shown = "********";
    choice.label = label + ": " + (shown.empty() ? std::string("(пусто)") : shown);
    choice.enabled = StateOf(ref.shown, at) != onScreen;
    choices.push_back(std::move(choice));
  };
  offer(StartValues(), "Значение по умолчанию");
  if (remembered.file) offer(*remembered.file, "Значение в файле «" + PathUtf8(remembered.path.filename()) + "»");
  // What the controller holds of the field: that of the condition on screen for Edit63, both of
  // an output's type.
  if (const ControllerHolds* held = LastController()) {
    const int record = b->record == kSeriesOnShow ? view.series : b->record;
    const FieldBinding* shown = b->conversion == Conversion::EndCondition
                                    ? EndConditionBinding(c.ItemIndex(C::ComboBox23))
                                    : b;
    bool known = shown != nullptr && record >= 0 && HeldKnows(*held, shown->field, record);
    if (known && b->conversion == Conversion::OutputType) {
      known = HeldKnows(*held, KVOR_FIELD(DoOutput, dooc), record);
    }
    if (known) offer(held->values, "Последнее отправленное значение");
  }
  return choices;
}


}  // namespace kvor
