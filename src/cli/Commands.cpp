#include "cli/Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "cli/Args.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "configfile/FileIo.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/Sender_to_kvor.h"
#include "settings/Codepage.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui/NumberText.h"

namespace kvor::cli {
namespace {

using C = Control;

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// ----- opening and writing files as the window does -------------------------------------------

// A file as a freshly started window opens it: the start values of Wi-Fi/MQTT, then Open (every
// other group to its defaults, then what the file holds, by the reader's rules).
ControllerSettings ReadSettingsFile(const std::string& path, const Environment& env) {
  FileImage image;
  std::string error;
  if (!image.Open(path, &error)) Fail("cannot open " + path + ": " + error);
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ParseConfig(s, image.data(), static_cast<std::int64_t>(image.size()));
  return s;
}

// The open dialog of a window driven from the command line: it answers with the file given.
class GivenFile final : public WindowDialogs {
 public:
  explicit GivenFile(const std::string& path)
      : path_(std::u8string(path.begin(), path.end())) {}
  std::optional<std::filesystem::path> RunOpenDialog(const std::filesystem::path&) override {
    return path_;
  }
  std::optional<std::filesystem::path> RunSaveDialog(const std::filesystem::path&) override {
    return std::nullopt;
  }
  bool AskYesNo(std::string_view) override { return false; }
  void Beep() override {}
  void ShowError(std::string_view) override {}

 private:
  std::filesystem::path path_;
};

// A window as the program starts it (FormCreate), in which `path` is opened with its Open.
void OpenInWindow(FormState& form, const std::string& path, const Environment& env) {
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  {
    // The window's Open says nothing about a file it can't read; kvorcfg says why.
    FileImage probe;
    std::string error;
    if (!probe.Open(path, &error)) Fail("cannot open " + path + ": " + error);
  }
  GivenFile dialogs(path);
  LoadFromFile(form, dialogs);
}

void SaveImage(const std::string& path, const ControllerSettings& s) {
  const SaveOutcome outcome = SaveFileSafely(path, WriteConfigImage(s));
  if (outcome.result != SaveResult::Saved) Fail("cannot write " + path + ": " + outcome.error);
}

// ----- refusals --------------------------------------------------------------------------------

// The binding of the control that the validation refused, with the end condition that Edit63
// holds at the moment.
const FieldBinding* RefusedBinding(const FormState& form, Control control) {
  const FieldBinding* b = FindBinding(control);
  if (b != nullptr && b->conversion == Conversion::EndCondition) {
    return EndConditionBinding(form.ItemIndex(C::ComboBox23));
  }
  return b;
}

std::string PathOfBinding(const FieldBinding& b, int series) {
  return FieldPath(b.field.group, b.record == kSeriesOnShow ? series : b.record, b.field.tag);
}

// Ends with exit 2, naming the field of the control that the window refused, and why in the
// window's own words.
[[noreturn]] void Refused(FormState& form, Control control, int series, const std::string& why) {
  const FieldBinding* b = RefusedBinding(form, control);
  if (b == nullptr) Usage(std::string("refused ") + ControlName(control));
  const std::string typed = IsSecret(*b) ? "***" : Quote(form.Text(control));
  Usage("refused " + PathOfBinding(*b, series) + " (" + Quote(FieldLabel(*b, true)) + ", " + typed +
        "): " + why);
}

[[noreturn]] void Refused(FormState& form, const Refusal& r, int series) {
  const std::string separator = form.DecimalSeparator();
  Refused(form, r.control, series,
          RefusalLine(RefusalReasonText(r, separator), RefusalAllowedText(r, separator)));
}

// A refusal of the window's own actions: the balloon it shows at the focused control says why.
[[noreturn]] void RefusedInWindow(FormState& form, int series) {
  const std::optional<FormState::Balloon>& balloon = form.ShownBalloon();
  Refused(form, form.Focused(), series,
          balloon && balloon->at == form.Focused() ? RefusalLine(balloon->title, balloon->text)
                                                    : std::string());
}

// ----- defaults, dump, show, diff ------------------------------------------------------------

int Defaults(const ParsedArgs& a, const Environment& env) {
  if (!a.operands.empty()) Usage("defaults takes no file, only -o OUT (see kvorcfg defaults --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("defaults needs -o OUT (see kvorcfg defaults --help)");
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ResetToDefaults(s);
  SaveImage(*out, s);
  return kExitOk;
}

std::string JsonValue(const ControllerSettings& s, Group g, int record, const FieldRef& f,
                      bool secrets) {
  const FieldBinding& b = BindingOfField(g, record, f);
  if (IsSecret(b) && !secrets) return "\"***\"";
  const void* rec = RecordOf(s, g, record);
  switch (b.conversion) {
    case Conversion::SensorId:
      return "\"" + FormatSensorId(static_cast<std::uint64_t>(GetInt(rec, f))) + "\"";
    case Conversion::Name:  // all six bytes, the filling spaces included
      return Quote(Cp1251ToUtf8(std::span(BytesOf(rec, f), f.size)));
    case Conversion::Text:  // up to the first zero byte
      return Quote(Cp1251ToUtf8UpToZero(BytesOf(rec, f), f.size));
    default:
      return std::to_string(GetInt(rec, f));
  }
}

std::string JsonRecord(const ControllerSettings& s, Group g, int record, bool secrets) {
  std::string out = "{";
  bool first = true;
  for (const FieldRef& f : FieldsOf(g)) {
    if (!first) out += ", ";
    first = false;
    // One piece at a time: GCC 12 at -O3 warns (-Wrestrict) about its own std::string
    // operator+ in a chain that starts with a literal.
    out += '"';
    out += f.tag;
    out += "\":";
    out += JsonValue(s, g, record, f, secrets);
  }
  return out + "}";
}

int Dump(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("dump needs one FILE (see kvorcfg dump --help)");
  const ControllerSettings s = ReadSettingsFile(a.operands[0], env);
  const bool secrets = a.Has("--secrets");
  std::string out = "{\n";
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const auto g = static_cast<Group>(gi);
    const std::string name = GroupName(g);
    out += "  \"" + name + "\":" + std::string(name.size() < 3 ? 2 : 1, ' ');
    if (RecordCount(g) > 1) {
      out += "[ ";
      for (int r = 0; r < RecordCount(g); ++r) {
        if (r > 0) out += ", ";
        out += JsonRecord(s, g, r, secrets);
      }
      out += " ]";
    } else {
      out += JsonRecord(s, g, 0, secrets);
    }
    out += gi + 1 < kGroupCount ? ",\n" : "\n";
  }
  out += "}\n";
  Print(out);
  return kExitOk;
}

void PrintRows(FormState& form, const std::vector<const FieldBinding*>& rows, int series,
               const std::string& indent) {
  std::string heading;
  for (const FieldBinding* b : rows) {
    const std::string h = HeadingOf(*b);
    if (h != heading && !h.empty()) Print(indent + h + "\n");
    heading = h;
    const std::string value = IsSecret(*b) ? "***" : ShownValue(form, *b, series);
    Print(indent + (h.empty() ? "" : "  ") + FieldLabel(*b, false, &form) + ": " + value + "\n");
  }
}

int Show(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("show needs one FILE (see kvorcfg show --help)");
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env);
  // As on opening the tab: the captions of the extra stop points take the location names.
  form.SetActivePage(PageIndex(C::Tab_FStop));
  PageControl1Change(form);
  for (int page = 0; page < kPageCount; ++page) {
    if (page > 0) Print("\n");
    Print(Tidy(LayoutOf(PageControl(page)).text) + "\n");
    const std::vector<const FieldBinding*> rows = PageRows(page);
    if (page != PageOf(C::ComboBox19)) {
      PrintRows(form, rows, 0, "  ");
      continue;
    }
    for (int n = 0; n < kSeriesCount; ++n) {
      Print("  " + Tidy(TextBeside(C::ComboBox19)) + " " + std::to_string(n + 1) + "\n");
      PrintRows(form, rows, n, "    ");
    }
  }
  return kExitOk;
}

bool SameBytes(const ControllerSettings& a, const ControllerSettings& b, Group g, int record,
               const FieldRef& f) {
  std::array<std::uint8_t, kServerTextBytes> x{}, y{};
  GetBytes(RecordOf(a, g, record), f, x.data(), x.size());
  GetBytes(RecordOf(b, g, record), f, y.data(), y.size());
  return x == y;
}

int Diff(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 2) Usage("diff needs two files (see kvorcfg diff --help)");
  const ControllerSettings first = ReadSettingsFile(a.operands[0], env);
  const ControllerSettings second = ReadSettingsFile(a.operands[1], env);
  const bool secrets = a.Has("--secrets");
  FormState form(env.decimalSeparator);
  int differences = 0;
  for (int gi = 0; gi < kGroupCount; ++gi) {
    const auto g = static_cast<Group>(gi);
    for (int r = 0; r < RecordCount(g); ++r) {
      for (const FieldRef& f : FieldsOf(g)) {
        if (SameBytes(first, second, g, r, f)) continue;
        ++differences;
        const FieldBinding& b = BindingOfField(g, r, f);
        std::string line = FieldPath(g, r, f.tag) + " " + Quote(FieldLabel(b, true)) + ": ";
        if (IsSecret(b) && !secrets) {
          line += "differs";
        } else {
          // Each value in the units in which the window shows it for its own file.
          Settings = first;
          line += ShownValue(form, b, r) + " -> ";
          Settings = second;
          line += ShownValue(form, b, r);
        }
        Print(line + "\n");
      }
    }
  }
  return differences == 0 ? kExitOk : kExitFailed;
}

// ----- set -----------------------------------------------------------------------------------

bool TakesStoredValue(const FieldBinding& b) {
  switch (b.conversion) {
    case Conversion::Index:
    case Conversion::IndexPlusOne:
    case Conversion::FlagIndex:
    case Conversion::Check:
    case Conversion::OutputType:
      return true;
    default:
      return false;
  }
}

bool IsList(Control c) {
  const ControlKind k = LayoutOf(c).kind;
  return k == ControlKind::List || k == ControlKind::Combo;
}

// The user picks `index` in `list`; as in the window, the list's handler runs only when the
// choice changes. A handler that refuses a value (the PID source validates its tab) ends here.
void Pick(FormState& form, Control list, int index, int series) {
  if (form.ItemIndex(list) == index) return;
  form.SetItemIndex(list, index);
  const int sounds = form.ErrorSoundCount();
  if (const ListHandler handler = ListChangeHandler(list)) handler(form);
  if (form.ErrorSoundCount() != sounds) RefusedInWindow(form, series);
}

struct Assignment {
  std::string name;
  std::string text;
  FieldTarget target;
};

struct KeptValue {
  std::string path;
  Group group;
  int record;
  const FieldRef* field;
  long long value;
};

int Set(const ParsedArgs& a, const Environment& env) {
  if (a.operands.empty()) Usage("set needs FILE (see kvorcfg set --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("set needs -o OUT (see kvorcfg set --help)");

  std::optional<int> series;  // from 0
  if (const std::optional<std::string> n = a.Value("--series")) {
    const std::optional<long long> v = ParseWhole(*n);
    if (!v || *v < 1 || *v > kSeriesCount) Usage("--series takes 1 to 8, not " + Quote(*n));
    series = static_cast<int>(*v - 1);
  }

  std::vector<Assignment> assignments;
  for (std::size_t i = 1; i < a.operands.size(); ++i) {
    const std::string& arg = a.operands[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      Usage("expected TAG=TEXT, not " + Quote(arg) + " (see kvorcfg set --help)");
    }
    Assignment as{arg.substr(0, eq), arg.substr(eq + 1), ResolveTag(arg.substr(0, eq))};
    if (as.target.group == Group::OT && as.target.record >= 0) {
      if (series && *series != as.target.record) {
        Usage(as.name + ": the take-off tags of one call are of one series (" +
              std::to_string(*series + 1) + " here)");
      }
      series = as.target.record;
    }
    assignments.push_back(std::move(as));
  }
  const int shown = series.value_or(0);

  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env);
  if (shown != 0) {
    // The user chooses the series first.
    form.SetItemIndex(C::ComboBox19, shown);
    ComboBox19Change(form);
  }

  std::set<int> pages;
  std::vector<KeptValue> kept;
  for (const Assignment& as : assignments) {
    const FieldTarget& t = as.target;
    const int record = t.group == Group::OT ? shown : std::max(t.record, 0);
    const std::string path = FieldPath(t.group, record, t.field->tag);
    const FieldBinding& b = BindingOfField(t.group, record, *t.field);
    pages.insert(PageOf(b.control));

    if (const int end = EndConditionIndex(b); end >= 0) {
      // Choosing the condition in ComboBox23, then typing its value into Edit63.
      Pick(form, C::ComboBox23, end, shown);
      form.SetText(C::Edit63, as.text);
      continue;
    }
    if (!TakesStoredValue(b)) {
      form.SetText(b.control, as.text);
      continue;
    }
    // A list or a check box: the value that the field stores, put where the display puts it.
    const std::optional<long long> v = ParseWhole(as.text);
    if (!v) {
      Usage(path + ": " + Quote(as.text) +
            " is not a whole number: give the value that the field stores (see kvorcfg set --help)");
    }
    void* rec = RecordOf(Settings, t.group, record);
    std::array<std::uint8_t, 8> saved{};
    GetBytes(rec, *t.field, saved.data(), t.field->size);
    SetInt(rec, *t.field, *v);
    const bool fits = GetInt(rec, *t.field) == *v;
    FormState display(env.decimalSeparator);
    ShowBinding(display, b, shown);
    SetBytes(rec, *t.field, saved.data(), t.field->size);
    if (!fits || (IsList(b.control) && display.ItemIndex(b.control) < 0)) {
      Usage(path + ": " + as.text + " is not one of the values of its list (see kvorcfg set --help)");
    }
    if (IsList(b.control)) {
      Pick(form, b.control, display.ItemIndex(b.control), shown);
    } else {
      form.SetChecked(b.control, display.Checked(b.control));
    }
    kept.push_back({path, t.group, record, t.field, *v});
  }

  // Then the tabs that were typed into are taken, as before a save.
  for (const int page : pages) {
    const Refusal refused = ValidatePage(form, page);
    if (refused.Refused()) Refused(form, refused, shown);
  }
  for (const KeptValue& k : kept) {
    const std::int64_t now = GetInt(RecordOf(Settings, k.group, k.record), *k.field);
    if (now != k.value) {
      Usage(k.path + ": " + std::to_string(k.value) + " can't be kept: the window turns it into " +
            std::to_string(now));
    }
  }
  SaveImage(*out, Settings);
  return kExitOk;
}

// ----- packets, devices, send ------------------------------------------------------------------

// A file opened in the window and taken as before a send: every tab validated.
void OpenAndTake(FormState& form, const std::string& path, const Environment& env) {
  OpenInWindow(form, path, env);
  if (!Edit_to_data_all(form)) RefusedInWindow(form, form.ItemIndex(C::ComboBox19));
}

std::optional<int> TabOption(const ParsedArgs& a) {
  const std::optional<std::string> text = a.Value("--tab");
  if (!text) return std::nullopt;
  const std::optional<long long> k = ParseWhole(*text);
  if (!k) Usage("--tab takes a tab number 0 to 8, not " + Quote(*text));
  // A tab that doesn't exist sends nothing, whatever its number.
  return *k >= 0 && *k < kPageCount ? static_cast<int>(*k) : -1;
}

// Stands in for the controller: takes every report of a send and prints it.
struct ReportPrinter {
  LinkError lastError = LinkError::None;
  LinkError enumerateError = LinkError::None;

  bool Available() const { return true; }
  int Enumerate() { return 1; }
  bool Select(unsigned) { return true; }
  std::string SelectedName() const { return kDeviceIdentification; }
  bool SendFeature(const DataUSB_t& packet) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line = "00";  // the report id
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&packet);
    for (std::size_t i = 0; i < sizeof packet; ++i) {
      line += kHex[bytes[i] >> 4];
      line += kHex[bytes[i] & 0xF];
    }
    Print(line + "\n");
    return true;
  }
};

int Packets(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("packets needs one FILE (see kvorcfg packets --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenAndTake(form, a.operands[0], env);
  ReportPrinter printer;
  SendSettings(printer, tab ? SendMode::OneTab : SendMode::AllGroups, tab.value_or(0),
               a.Has("--voltmeter"));
  return kExitOk;
}

LinkError WhyNoController(HIDLibrary<DataUSB_t>& hid) {
  if (!hid.Available()) return LinkError::LibraryUnavailable;
  return hid.enumerateError != LinkError::None ? hid.enumerateError : LinkError::NoDevice;
}

int Devices(const ParsedArgs& a, const Environment&) {
  if (!a.operands.empty()) Usage("devices takes no operands (see kvorcfg devices --help)");
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  hid.Enumerate();
  bool found = false;
  for (const std::string& path : hid.devicePaths) {
    const std::string& name = hid.deviceNames[path];
    // The one that a send would use: the first named exactly like the controller.
    const bool controller = !found && name == kDeviceIdentification;
    found = found || controller;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    Print(std::string(controller ? "* " : "  ") + path + "  " +
          Quote(Cp1251ToUtf8(std::span(bytes, name.size()))) + "\n");
  }
  if (!found) Fail(LinkErrorShortText(WhyNoController(hid)));
  return kExitOk;
}

int Send(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("send needs one FILE (see kvorcfg send --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env);
  form.SetChecked(tab ? C::RadioButton2 : C::RadioButton1, true);
  if (tab && *tab >= 0) form.SetActivePage(*tab);
  form.SetChecked(C::CheckBox1, a.Has("--voltmeter"));

  bool sent = false;
  bool delivered = false;
  LinkError reason = LinkError::None;
  Button5Click(form, [&](SendMode mode, int, bool voltmeter) {
    // The tab given, also one that the window has not (it sends nothing).
    sent = true;
    delivered = SendSettings(mode, tab.value_or(0), voltmeter);
    reason = LastLinkError();
    return SendReport{delivered, LinkErrorText(reason)};
  });
  if (!sent) RefusedInWindow(form, form.ItemIndex(C::ComboBox19));
  if (!delivered) {
    const std::string why = LinkErrorShortText(reason);
    Fail("send failed: " + (why.empty() ? std::string("not delivered") : why));
  }
  return kExitOk;
}

struct Command {
  const char* name;
  int (*run)(const ParsedArgs&, const Environment&);
  std::vector<OptionSpec> options;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"defaults", Defaults, {{"--output", "-o", true}}},
      {"dump", Dump, {{"--secrets", nullptr, false}}},
      {"show", Show, {}},
      {"diff", Diff, {{"--secrets", nullptr, false}}},
      {"set", Set, {{"--output", "-o", true}, {"--series", nullptr, true}}},
      {"packets", Packets, {{"--tab", nullptr, true}, {"--voltmeter", nullptr, false}}},
      {"devices", Devices, {}},
      {"send", Send, {{"--tab", nullptr, true}, {"--voltmeter", nullptr, false}}},
  };
  return commands;
}

}  // namespace

int Run(std::span<const std::string> args, const Environment& env) {
  if (args.empty()) Usage("no command given (see kvorcfg --help)");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const std::string help = CommandHelp(args[1], env.decimalSeparator);
      if (help.empty()) Usage("unknown command " + Quote(args[1]) + " (see kvorcfg --help)");
      Print(help);
    } else {
      Print(ToolHelp(env.decimalSeparator));
    }
    return kExitOk;
  }
  if (command == "--version") {
    Print("kvorcfg " KVOR_VERSION "\n");
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (command != c.name) continue;
    const ParsedArgs parsed = ParseArgs(args.subspan(1), c.options, c.name);
    if (parsed.help) {
      Print(CommandHelp(c.name, env.decimalSeparator));
      return kExitOk;
    }
    return c.run(parsed, env);
  }
  Usage("unknown command " + Quote(command) + " (see kvorcfg --help)");
}

}  // namespace kvor::cli
