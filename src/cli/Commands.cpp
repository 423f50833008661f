#include "cli/Commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "cli/Args.h"
#include "cli/Console.h"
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

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kvor::cli {
namespace {

using C = Control;

void Print(std::string_view text) { Write(Stream::Out, text); }

// ----- opening and writing files as the window does -------------------------------------------

// The option that opens a file in which no section is found, as the window opens any file.
constexpr char kAnyFile[] = "--any-file";

// The window opens any file; kvorcfg, which shows nothing before a send, refuses one in which
// not one section of a configuration is found (notes.txt would send the defaults), unless it
// is told otherwise.
void CheckHasSections(const FileImage& image, const std::string& path, const ParsedArgs& a) {
  if (a.Has(kAnyFile) || ReadableSections(image.data(), static_cast<std::int64_t>(image.size())) > 0) return;
  Fail(path + ": в файле не найден ни один раздел конфигурации (открыть его всё равно: " + kAnyFile + ")");
}

FileImage OpenImage(const std::string& path, const ParsedArgs& a) {
  FileImage image;
  std::string error;
  if (!image.Open(path, &error)) Fail("не удалось открыть " + path + ": " + error);
  CheckHasSections(image, path, a);
  return image;
}

// A file as a freshly started window opens it: the start values of Wi-Fi/MQTT, then Open (every
// other group to its defaults, then what the file holds, by the reader's rules).
ControllerSettings ReadSettingsFile(const std::string& path, const Environment& env, const ParsedArgs& a) {
  const FileImage image = OpenImage(path, a);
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
void OpenInWindow(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  // The window's Open says nothing about a file it can't read; kvorcfg says why.
  OpenImage(path, a);
  GivenFile dialogs(path);
  LoadFromFile(form, dialogs);
}

// Saves as the window does: nothing is written that would not read back as it was saved.
void SaveImage(const std::string& path, const ControllerSettings& s, const Environment& env) {
  if (const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s))) {
    const ControllerSettings saved = Settings;
    Settings = s;
    FormState scratch(env.decimalSeparator);
    const std::optional<UnkeptValue> why = FindUnkeptValue(scratch, s);
    Settings = saved;
    Usage(FieldPath(unkept->group, unkept->record, unkept->field->tag) + ": " +
          (why ? why->reason : std::string("значение не прочиталось бы из файла")) + "; ничего не записано");
  }
  const SaveOutcome outcome = SaveFileSafely(path, WriteConfigImage(s));
  if (outcome.result != SaveResult::Saved) Fail("не удалось записать " + path + ": " + outcome.error);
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
  if (b == nullptr) Usage(std::string("не принято ") + ControlName(control));
  const std::string typed = IsSecret(*b) ? "***" : Quote(form.Text(control));
  Usage("не принято " + PathOfBinding(*b, series) + " (" + Quote(FieldLabel(*b, true)) + ", " +
        typed + "): " + why);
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
  if (!a.operands.empty()) Usage("defaults не принимает файлов, только -o OUT (см. kvorcfg defaults --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("defaults: нужен -o OUT (см. kvorcfg defaults --help)");
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ResetToDefaults(s);
  SaveImage(*out, s, env);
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
  if (a.operands.size() != 1) Usage("dump: нужен один FILE (см. kvorcfg dump --help)");
  const ControllerSettings s = ReadSettingsFile(a.operands[0], env, a);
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
  if (a.operands.size() != 1) Usage("show: нужен один FILE (см. kvorcfg show --help)");
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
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
  if (a.operands.size() != 2) Usage("diff: нужны два файла (см. kvorcfg diff --help)");
  const ControllerSettings first = ReadSettingsFile(a.operands[0], env, a);
  const ControllerSettings second = ReadSettingsFile(a.operands[1], env, a);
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
  Control control;  // the list or check box that shows it
};

// ----- texts from standard input ---------------------------------------------------------------

// Turns the terminal's echo off while a password is typed, and back on.
class EchoOff {
 public:
  EchoOff() {
#ifdef _WIN32
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    on_ = GetConsoleMode(input_, &mode_) && SetConsoleMode(input_, mode_ & ~DWORD{ENABLE_ECHO_INPUT});
#else
    on_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (on_) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      on_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
#endif
  }
  ~EchoOff() {
    if (!on_) return;
#ifdef _WIN32
    SetConsoleMode(input_, mode_);
#else
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
    Write(Stream::Err, "\n");  // the Enter that wasn't echoed
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool on_ = false;
#ifdef _WIN32
  HANDLE input_ = nullptr;
  DWORD mode_ = 0;
#else
  termios saved_{};
#endif
};

bool InputIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return ::isatty(STDIN_FILENO) != 0;
#endif
}

// One line of standard input without its line end; false at its end. At a terminal the user is
// asked for it by `prompt`, and what is typed isn't shown.
bool ReadInputLine(const std::string& prompt, std::string& line) {
  line.clear();
  const bool terminal = InputIsTerminal();
  std::optional<EchoOff> quiet;
  if (terminal) {
    Write(Stream::Err, prompt);
    quiet.emplace();
  }
#ifdef _WIN32
  if (terminal) {
    // The console gives UTF-16; its code page would lose the Cyrillic letters.
    std::wstring wide;
    wchar_t ch = 0;
    DWORD got = 0;
    bool any = false;
    while (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), &ch, 1, &got, nullptr) && got == 1) {
      any = true;
      if (ch == L'\n') break;
      if (ch != L'\r') wide += ch;
    }
    line = WideToUtf8(wide);
    return any;
  }
#endif
  int ch = 0;
  bool any = false;
  while ((ch = std::fgetc(stdin)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line += static_cast<char>(ch);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// ----- set -----------------------------------------------------------------------------------

// Characters that a text field keeps of what is typed into it; 0 for the other conversions.
std::size_t CharactersKept(const FieldBinding& b) {
  switch (b.conversion) {
    case Conversion::Name: return kNameBytes;
    case Conversion::Text: return b.field.size == kServerTextBytes ? kServerTextChars : kShortTextChars;
    default: return 0;
  }
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t pos = 0, n = 0;
  while (pos < text.size()) {
    NextCodePoint(text, pos);
    ++n;
  }
  return n;
}

int Set(const ParsedArgs& a, const Environment& env) {
  if (a.operands.empty()) Usage("set: нужен FILE (см. kvorcfg set --help)");
  const std::optional<std::string> out = a.Value("--output");
  if (!out) Usage("set: нужен -o OUT (см. kvorcfg set --help)");

  std::optional<int> series;  // from 0
  if (const std::optional<std::string> n = a.Value("--series")) {
    const std::optional<long long> v = ParseWhole(*n);
    if (!v || *v < 1 || *v > kSeriesCount) Usage("--series: нужен номер серии от 1 до 8, а не " + Quote(*n));
    series = static_cast<int>(*v - 1);
  }

  std::vector<Assignment> assignments;
  for (std::size_t i = 1; i < a.operands.size(); ++i) {
    const std::string& arg = a.operands[i];
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      // Not repeated: a mistyped assignment may hold a password ("mqpw:secret").
      Usage("значение " + std::to_string(i) + " после FILE не в виде TAG=TEXT (само оно не выводится: " +
            "это может быть пароль; см. kvorcfg set --help)");
    }
    assignments.push_back({arg.substr(0, eq), arg.substr(eq + 1), ResolveTag(arg.substr(0, eq))});
  }
  if (const std::optional<std::string> list = a.Value("--stdin")) {
    // The texts of these tags come from standard input, a line each, where no other user can
    // see them (the arguments of a process are visible to everyone).
    std::size_t from = 0;
    while (from <= list->size()) {
      std::size_t to = list->find(',', from);
      if (to == std::string::npos) to = list->size();
      const std::string name = list->substr(from, to - from);
      from = to + 1;
      const FieldTarget target = ResolveTag(name);
      const FieldBinding& b = BindingOfField(target.group, std::max(target.record, 0), *target.field);
      std::string text;
      if (!ReadInputLine(FieldLabel(b, true) + " (" + name + "): ", text)) {
        Usage("стандартный ввод кончился раньше, чем пришёл текст для " + name);
      }
      // No box of the window can hold a zero character; the field would keep what follows it.
      if (text.find('\0') != std::string::npos) Usage(name + ": в тексте со стандартного ввода нулевой символ");
      assignments.push_back({name, std::move(text), target});
    }
  }
  for (const Assignment& as : assignments) {
    if (as.target.group == Group::OT && as.target.record >= 0) {
      if (series && *series != as.target.record) {
        Usage(as.name + ": поля отбора в одном вызове относятся к одной серии (здесь " +
              std::to_string(*series + 1) + ")");
      }
      series = as.target.record;
    }
  }
  const int shown = series.value_or(0);

  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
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
      // The window would keep only the first characters: not what was given.
      if (const std::size_t n = CharactersKept(b); n > 0 && CharacterCount(as.text) > n) {
        Usage(path + " (" + Quote(FieldLabel(b, true)) + "): не больше " + std::to_string(n) +
              " символов — окно сохранило бы только первые " + std::to_string(n));
      }
      form.SetText(b.control, as.text);
      continue;
    }
    // A list or a check box: the value that the field stores, put where the display puts it.
    const std::optional<long long> v = ParseWhole(as.text);
    if (!v) {
      Usage(path + ": " + Quote(as.text) +
            " — не целое число (или слишком большое): укажите значение, которое хранит поле (см. kvorcfg set --help)");
    }
    // A later value of the same field replaces an earlier one.
    std::erase_if(kept, [&](const KeptValue& k) { return k.field == t.field && k.group == t.group && k.record == record; });
    // The fields that one list shows together (doty and dooc of an output type) are taken
    // together, as the window takes the one item that stands for both.
    const ControllerSettings saved = Settings;
    for (const KeptValue& k : kept) {
      if (k.control == b.control && k.group == t.group && k.record == record) {
        SetInt(RecordOf(Settings, k.group, k.record), *k.field, k.value);
      }
    }
    void* rec = RecordOf(Settings, t.group, record);
    SetInt(rec, *t.field, *v);
    const bool fits = GetInt(rec, *t.field) == *v;
    FormState display(env.decimalSeparator);
    ShowBinding(display, b, shown);
    Settings = saved;
    if (!fits || (IsList(b.control) && display.ItemIndex(b.control) < 0)) {
      Usage(path + ": " + as.text + " — нет среди значений списка (см. kvorcfg set --help)");
    }
    if (IsList(b.control)) {
      Pick(form, b.control, display.ItemIndex(b.control), shown);
    } else {
      form.SetChecked(b.control, display.Checked(b.control));
    }
    kept.push_back({path, t.group, record, t.field, *v, b.control});
  }

  // Then the tabs that were typed into are taken, as before a save.
  for (const int page : pages) {
    const Refusal refused = ValidatePage(form, page);
    if (refused.Refused()) Refused(form, refused, shown);
  }
  for (const KeptValue& k : kept) {
    const std::int64_t now = GetInt(RecordOf(Settings, k.group, k.record), *k.field);
    if (now != k.value) {
      Usage(k.path + ": значение " + std::to_string(k.value) + " не сохраняется: окно превращает его в " +
            std::to_string(now));
    }
  }
  SaveImage(*out, Settings, env);
  return kExitOk;
}

// ----- packets, devices, send ------------------------------------------------------------------

// A file opened in the window and taken as before a send: every tab validated.
void OpenAndTake(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  OpenInWindow(form, path, env, a);
  if (!Edit_to_data_all(form)) RefusedInWindow(form, form.ItemIndex(C::ComboBox19));
}

std::optional<int> TabOption(const ParsedArgs& a) {
  const std::optional<std::string> text = a.Value("--tab");
  if (!text) return std::nullopt;
  const std::optional<long long> k = ParseWhole(*text);
  if (!k) Usage("--tab: нужен номер вкладки от 0 до 8, а не " + Quote(*text));
  // A tab that doesn't exist sends nothing, whatever its number.
  return *k >= 0 && *k < kPageCount ? static_cast<int>(*k) : -1;
}

// Whether the value of an item of a packet is a password: the item's field is shown masked.
bool IsSecretItem(std::uint8_t group, std::uint8_t id) {
  for (int k = 0; k < kPacketKindCount; ++k) {
    const PacketKindInfo& info = KindInfo(static_cast<PacketKind>(k));
    if (info.code != group) continue;
    for (const PacketItem& item : info.items) {
      if (item.id == id && item.step == 0 && item.record < 0 &&
          IsSecret(BindingOfField(item.field.group, 0, item.field))) {
        return true;
      }
    }
  }
  return false;
}

// Stands in for the controller: takes every report of a send and prints it, the bytes of the
// passwords as "**" unless they are asked for.
struct ReportPrinter {
  bool secrets = false;
  LinkError lastError = LinkError::None;
  LinkError enumerateError = LinkError::None;

  bool Available() const { return true; }
  int Enumerate() { return 1; }
  bool Select(unsigned) { return true; }
  std::string SelectedName() const { return kDeviceIdentification; }
  bool SendFeature(const DataUSB_t& packet) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::array<bool, sizeof packet> masked{};
    // Items: their length (the length and id bytes included), their id, their value.
    for (std::size_t at = 0; !secrets && at + 2 <= kItemAreaBytes && packet.items[at] >= 2;) {
      const std::size_t length = packet.items[at];
      if (IsSecretItem(packet.group, packet.items[at + 1])) {
        const std::size_t value = offsetof(ParamPacket, items) + at + 2;
        for (std::size_t i = value; i < value + length - 2 && i < masked.size(); ++i) masked[i] = true;
      }
      at += length;
    }
    std::string line = "00";  // the report id
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&packet);
    for (std::size_t i = 0; i < sizeof packet; ++i) {
      line += masked[i] ? '*' : kHex[bytes[i] >> 4];
      line += masked[i] ? '*' : kHex[bytes[i] & 0xF];
    }
    Print(line + "\n");
    return true;
  }
};

int Packets(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("packets: нужен один FILE (см. kvorcfg packets --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenAndTake(form, a.operands[0], env, a);
  ReportPrinter printer;
  printer.secrets = a.Has("--secrets");
  SendSettings(printer, tab ? SendMode::OneTab : SendMode::AllGroups, tab.value_or(0),
               a.Has("--voltmeter"));
  return kExitOk;
}

LinkError WhyNoController(HIDLibrary<DataUSB_t>& hid) {
  if (!hid.Available()) return LinkError::LibraryUnavailable;
  return hid.enumerateError != LinkError::None ? hid.enumerateError : LinkError::NoDevice;
}

// The paths of the interfaces named exactly like the controller, in the order in which a send
// tries them (the first one gets every packet).
std::vector<std::string> Controllers(HIDLibrary<DataUSB_t>& hid) {
  hid.Enumerate();
  std::vector<std::string> found;
  for (const std::string& path : hid.devicePaths) {
    if (hid.deviceNames[path] == kDeviceIdentification) found.push_back(path);
  }
  return found;
}

int Devices(const ParsedArgs& a, const Environment&) {
  if (!a.operands.empty()) Usage("devices не принимает аргументов (см. kvorcfg devices --help)");
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  const std::vector<std::string> controllers = Controllers(hid);
  for (const std::string& path : hid.devicePaths) {
    const std::string& name = hid.deviceNames[path];
    // The one that a send would use: the first named exactly like the controller.
    const bool controller = !controllers.empty() && path == controllers.front();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    Print(std::string(controller ? "* " : "  ") + path + "  " +
          Quote(Cp1251ToUtf8(std::span(bytes, name.size()))) + "\n");
  }
  if (controllers.empty()) Fail(LinkErrorShortText(WhyNoController(hid)));
  return kExitOk;
}

int Send(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("send: нужен один FILE (см. kvorcfg send --help)");
  const std::optional<int> tab = TabOption(a);
  FormState form(env.decimalSeparator);
  OpenInWindow(form, a.operands[0], env, a);
  form.SetChecked(tab ? C::RadioButton2 : C::RadioButton1, true);
  if (tab && *tab >= 0) form.SetActivePage(*tab);
  form.SetChecked(C::CheckBox1, a.Has("--voltmeter"));

  bool sent = false;
  bool delivered = false;
  LinkError reason = LinkError::None;
  HIDLibrary<DataUSB_t>& hid = HidAccess();
  Button5Click(form, [&](SendMode mode, int, bool voltmeter) {
    sent = true;
    // Two controllers of the same kind look alike: the first gets everything, and the user
    // should know which one that is.
    const std::vector<std::string> controllers = Controllers(hid);
    if (controllers.size() > 1) {
      std::string all;
      for (const std::string& path : controllers) all += (all.empty() ? "" : ", ") + path;
      Write(Stream::Err, "kvorcfg: предупреждение: подключено контроллеров: " +
                             std::to_string(controllers.size()) + " (" + all +
                             "); отправка идёт первому, " + controllers.front() + "\n");
    }
    // The tab given, also one that the window has not (it sends nothing).
    delivered = SendSettings(mode, tab.value_or(0), voltmeter);
    reason = LastLinkError();
    return SendReport{delivered, LinkErrorText(reason)};
  });
  if (!sent) RefusedInWindow(form, form.ItemIndex(C::ComboBox19));
  // The device that the send went to, or that was busy; not one that was only looked at and
  // found to be no controller.
  const bool named = !hid.selectedPath.empty() && (delivered || reason != LinkError::NoDevice);
  const std::string device = named ? " (" + hid.selectedPath + ")" : std::string();
  if (!delivered) {
    const std::string why = LinkErrorShortText(reason);
    Fail("отправка не удалась" + device + ": " + (why.empty() ? std::string("не доставлено") : why));
  }
  if (!hid.selectedPath.empty()) Print("отправлено в " + hid.selectedPath + "\n");
  return kExitOk;
}

struct Command {
  const char* name;
  int (*run)(const ParsedArgs&, const Environment&);
  std::vector<OptionSpec> options;
};

const std::vector<Command>& Commands() {
  static const OptionSpec kAny{kAnyFile, nullptr, false};
  static const std::vector<Command> commands = {
      {"defaults", Defaults, {{"--output", "-o", true}}},
      {"dump", Dump, {{"--secrets", nullptr, false}, kAny}},
      {"show", Show, {kAny}},
      {"diff", Diff, {{"--secrets", nullptr, false}, kAny}},
      {"set", Set, {{"--output", "-o", true}, {"--series", nullptr, true}, {"--stdin", nullptr, true}, kAny}},
      {"packets", Packets, {{"--tab", nullptr, true}, {"--voltmeter", nullptr, false}, {"--secrets", nullptr, false}, kAny}},
      {"devices", Devices, {}},
      {"send", Send, {{"--tab", nullptr, true}, {"--voltmeter", nullptr, false}, kAny}},
  };
  return commands;
}

}  // namespace

int Run(std::span<const std::string> args, const Environment& env) {
  if (args.empty()) Usage("не задана команда (см. kvorcfg --help)");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.size() > 1) {
      const std::string help = CommandHelp(args[1], env.decimalSeparator);
      if (help.empty()) Usage("неизвестная команда " + Quote(args[1]) + " (см. kvorcfg --help)");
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
  Usage("неизвестная команда " + Quote(command) + " (см. kvorcfg --help)");
}

}  // namespace kvor::cli
