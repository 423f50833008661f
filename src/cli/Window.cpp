/*
 * Opens configuration images, either into a window's form or straight into a ControllerSettings,
 * writes settings to disk after a trial read-back, and turns values the window refuses into usage
 * errors. The form functions share the global Settings: it is reset, FormCreate runs, and only
 * then do the file's or caller's values arrive. Functions given a path and ParsedArgs go through
 * OpenImage first, so an unreadable file ends the command before that global is touched. Refusals
 * funnel into one overload of Refused, which decides whether the typed text may be repeated.
 */
#include "cli/Window.h"

#include <filesystem>
#include <optional>
#include <set>

#include "cli/Console.h"
#include "cli/Fields.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "platform/Utf8Path.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"

namespace kvor::cli {
namespace {

using C = Control;

// The window asks before it opens a file in which not one section of a configuration is found
// (notes.txt would send the defaults); kvorcfg, which asks nothing, refuses it unless it is told
// otherwise, and says what any other file lacks.
void CheckSections(const FileImage& image, const std::string& path, const ParsedArgs& a) {
  // A cut section counts like a missing one here: a file whose sections are all either absent or
  // cut is treated as holding none.
  const FileGaps gaps = FindFileGaps(image.data(), static_cast<std::int64_t>(image.size()));
  if (gaps.missing.size() + gaps.cut.size() == kSectionCount) {
    if (!a.Has(kAnyFile)) {
      Fail(path + ": в файле не найден ни один раздел конфигурации (открыть его всё равно: " + kAnyFile + ")");
    }
    Warn(path + ": в файле не найден ни один раздел конфигурации; все значения — значения по умолчанию");
  } else if (!gaps.Whole()) {
    Warn(path + ": файл неполный (обрезан или записан не до конца): " + GapsText(gaps) +
         "; значения этих групп — значения по умолчанию");
  }
}

// The binding of the control that the validation refused, with the end condition that Edit63
// holds at the moment.
const FieldBinding* RefusedBinding(const FormState& form, Control control) {
  // Edit63 serves several end conditions, so the binding found by control alone is not enough; the
  // item chosen in ComboBox23 decides. The result is null for a control without a binding, which
  // the caller has to handle.
  const FieldBinding* b = FindBinding(control);
  if (b != nullptr && b->conversion == Conversion::EndCondition) {
    return EndConditionBinding(form.ItemIndex(C::ComboBox23));
  }
  return b;
}

// A binding marked kSeriesOnShow has no record number of its own, so the caller's series fills it
// in; for other bindings `series` is ignored.
std::string PathOfBinding(const FieldBinding& b, int series) {
  return FieldPath(b.field.group, b.record == kSeriesOnShow ? series : b.record, b.field.tag);
}

}  // namespace

FileImage OpenImage(const std::string& path, const ParsedArgs& a) {
  FileImage image;
  std::string error;
  if (!image.Open(path, &error)) Fail("не удалось открыть " + path + ": " + error);
  CheckSections(image, path, a);
  return image;
}

ControllerSettings ReadSettingsFile(const std::string& path, const Environment& env, const ParsedArgs& a) {
  const FileImage image = OpenImage(path, a);
  // Parsing goes into a local object, so the global Settings and an open window stay as they are.
  // MQT is filled before ParseConfig so that what the file holds comes on top of the start values.
  ControllerSettings s{};
  s.MQT = env.startMqt;
  ParseConfig(s, image.data(), static_cast<std::int64_t>(image.size()));
  return s;
}

ControllerSettings StartSettings(const Environment& env) { return kvor::StartSettings(env.startMqt); }

void OpenInWindow(FormState& form, const std::string& path, const FileImage& image, const Environment& env) {
  // Clearing the global first keeps values of a file opened earlier in the same run out of this
  // window.
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  OpenConfigImage(form, Utf8Path(path), image);
}

void OpenInWindow(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  const FileImage image = OpenImage(path, a);
  OpenInWindow(form, path, image, env);
}

void OpenInWindow(FormState& form, const ControllerSettings& s, const Environment& env) {
  Settings = ControllerSettings{};
  Settings.MQT = env.startMqt;
  FormCreate(form);
  // The caller's settings replace everything, the MQT start values included, and must come after
  // FormCreate, which runs on the start state.
  Settings = s;
  ShowOpenedSettings(form);
}

void CheckReadsBack(const ControllerSettings& s, const std::string& separator) {
  // The image is built in memory and compared field by field with `s`, so nothing reaches the disk
  // here. A scratch form words the reason, leaving the caller's form untouched.
  if (const std::optional<UnkeptField> unkept = FindUnkeptField(s, WriteConfigImage(s))) {
    FormState scratch(separator);
    const std::optional<UnkeptValue> why = FindUnkeptValue(scratch, s);
    Usage(FieldPath(unkept->group, unkept->record, unkept->field->tag) + ": " +
          (why ? why->reason : std::string("значение не прочиталось бы из файла")) + "; ничего не записано");
  }
}

void SaveImage(const std::string& path, const ControllerSettings& s, const Environment& env) {
  // This must precede SaveFileSafely: a refusal then leaves an existing file at `path` as it was.
  CheckReadsBack(s, env.decimalSeparator);
  const SaveOutcome outcome = SaveFileSafely(path, WriteConfigImage(s));
  if (outcome.result != SaveResult::Saved) Fail("не удалось записать " + path + ": " + outcome.error);
  if (outcome.othersMayRead && HoldsPassword(s.MQT)) {
    // As for the start-values file: the passwords are now theirs to read too.
    Warn(path + ": файл с паролями могут читать и другие пользователи; оставьте его только себе: chmod 600 " +
         path);
  }
}

void OpenAndTake(FormState& form, const std::string& path, const Environment& env, const ParsedArgs& a) {
  OpenInWindow(form, path, env, a);
  TakeEveryTab(form);
}

void TakeEveryTab(FormState& form) {
  const PageRefusal refused = ValidateAll(form);
  // The index of ComboBox19 is read after validation and serves directly as the series number in
  // the message.
  if (refused.refusal.Refused()) Refused(form, refused.refusal, form.ItemIndex(C::ComboBox19));
}

namespace {
// One set for the whole process, created on first use. Entries are not removed, so a control once
// hidden stays hidden in later refusals too.
std::set<Control>& HiddenTexts() {
  static std::set<Control> hidden;
  return hidden;
}
}  // namespace

void HideTypedText(Control control) { HiddenTexts().insert(control); }

void Refused(FormState& form, Control control, int series, const std::string& why) {
  const FieldBinding* b = RefusedBinding(form, control);
  if (b == nullptr) Usage(std::string("не принято ") + ControlName(control));
  // Either condition is enough to mask the text: the field is a secret by its binding, or its
  // control was registered through HideTypedText. The latter therefore has to be called before the
  // value can be refused.
  const std::string typed = IsSecret(*b) || HiddenTexts().count(control) != 0 ? "***" : Quote(form.Text(control));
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
  // A balloon at some other control would explain a different field, so its words are used only
  // when it sits at the focused one; otherwise the reason is empty.
  Refused(form, form.Focused(), series,
          balloon && balloon->at == form.Focused() ? RefusalLine(balloon->title, balloon->text)
                                                    : std::string());
}

}  // namespace kvor::cli
