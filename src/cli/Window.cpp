#include "cli/Window.h"

#include <filesystem>
#include <optional>

#include "cli/Fields.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"

namespace kvor::cli {
namespace {

using C = Control;

// The window opens any file; kvorcfg, which shows nothing before a send, refuses one in which
// not one section of a configuration is found (notes.txt would send the defaults), unless it
// is told otherwise.
void CheckHasSections(const FileImage& image, const std::string& path, const ParsedArgs& a) {
  if (a.Has(kAnyFile) || ReadableSections(image.data(), static_cast<std::int64_t>(image.size())) > 0) return;
  Fail(path + ": в файле не найден ни один раздел конфигурации (открыть его всё равно: " + kAnyFile + ")");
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
  void ShowNotice(std::string_view) override {}
  std::optional<std::size_t> ChooseController(std::string_view, std::span<const std::string>) override {
    return std::nullopt;
  }

 private:
  std::filesystem::path path_;
};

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

}  // namespace

FileImage OpenImage(const std::string& path, const ParsedArgs& a) {
  FileImage image;
  std::string error;
  if (!image.Open(path, &error)) Fail("не удалось открыть " + path + ": " + error);
  CheckHasSections(image, path, a);
  return image;
}

ControllerSettings ReadSettingsFile(const std::string& path, const Environment& env, const ParsedArgs& a) {
  const FileImage image = OpenImage(path, a);
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ParseConfig(s, image.data(), static_cast<std::int64_t>(image.size()));
  return s;
}

ControllerSettings StartSettings(const Environment& env) {
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ResetToDefaults(s);
  return s;
}

void OpenInWindow(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  // The window's Open says nothing about a file it can't read; kvorcfg says why.
  OpenImage(path, a);
  GivenFile dialogs(path);
  LoadFromFile(form, dialogs);
}

void OpenInWindow(FormState& form, const ControllerSettings& s, const Environment& env) {
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  Settings = s;
  ShowOpenedSettings(form);
}

void CheckReadsBack(const ControllerSettings& s, const std::string& separator) {
  if (const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s))) {
    FormState scratch(separator);
    const std::optional<UnkeptValue> why = FindUnkeptValue(scratch, s);
    Usage(FieldPath(unkept->group, unkept->record, unkept->field->tag) + ": " +
          (why ? why->reason : std::string("значение не прочиталось бы из файла")) + "; ничего не записано");
  }
}

void SaveImage(const std::string& path, const ControllerSettings& s, const Environment& env) {
  CheckReadsBack(s, env.decimalSeparator);
  const SaveOutcome outcome = SaveFileSafely(path, WriteConfigImage(s));
  if (outcome.result != SaveResult::Saved) Fail("не удалось записать " + path + ": " + outcome.error);
}

void OpenAndTake(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  OpenInWindow(form, path, env, a);
  TakeEveryTab(form);
}

void TakeEveryTab(FormState& form) {
  const PageRefusal refused = ValidateAll(form);
  if (refused.refusal.Refused()) Refused(form, refused.refusal, form.ItemIndex(C::ComboBox19));
}

void Refused(FormState& form, Control control, int series, const std::string& why) {
  const FieldBinding* b = RefusedBinding(form, control);
  if (b == nullptr) Usage(std::string("не принято ") + ControlName(control));
  const std::string typed = IsSecret(*b) ? "***" : Quote(form.Text(control));
  Usage("не принято " + PathOfBinding(*b, series) + " (" + Quote(FieldLabel(*b, true)) + ", " +
        typed + "): " + why);
}

void Refused(FormState& form, const Refusal& r, int series) {
  const std::string separator = form.DecimalSeparator();
  Refused(form, r.control, series,
          RefusalLine(RefusalReasonText(r, separator), RefusalAllowedText(r, separator)));
}

void RefusedInWindow(FormState& form, int series) {
  const std::optional<FormState::Balloon>& balloon = form.ShownBalloon();
  Refused(form, form.Focused(), series,
          balloon && balloon->at == form.Focused() ? RefusalLine(balloon->title, balloon->text)
                                                    : std::string());
}

}  // namespace kvor::cli
