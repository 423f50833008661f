// kvorcfg diff: the fields in which two files differ, in the window's units.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Fields.h"
#include "cli/Help.h"
#include "cli/SettingsText.h"
#include "cli/Window.h"
#include "record/ControllerHolds.h"
#include "record/SendRecord.h"
#include "ui/SendWords.h"
#include "ui/FormState.h"

namespace kvor::cli {
namespace {

using C = Control;

// "/dev/hidraw3, серийный номер A1B2": a device of the record as the user tells it.
std::string DeviceNamed(const RecordedDevice& d) {
  // A device recorded without a serial number is named by its path alone.
  return d.serial.empty() ? d.path : d.path + ", серийный номер " + d.serial;
}

// Walking backwards lists the controller sent to last at the top, the same order in which
// ChosenController searches.
std::string KnownDevices(const std::vector<ControllerHolds>& holds) {
  std::string out;
  for (auto h = holds.rbegin(); h != holds.rend(); ++h) {
    out += "  " + DeviceNamed(h->device) + ", последняя отправка " + LocalTimeText(h->lastSend) + "\n";
  }
  return out;
}

// The controller of the record that --device names (its path or its serial number), or the
// only one.
const ControllerHolds& ChosenController(const std::vector<ControllerHolds>& holds,
                                        const std::optional<std::string>& device) {
  // Without --device a controller is picked only when there is no choice to make. `holds` must not
  // be empty, since front() on an empty vector is undefined; DiffSent checks that first. The
  // reference returned points into `holds`, which has to outlive it.
  if (!device) {
    if (holds.size() > 1) {
      Usage("diff --sent: с этого компьютера отправлялось нескольким контроллерам; выберите один: "
            "--device ПУТЬ или --device СЕРИЙНЫЙ_НОМЕР\n" + KnownDevices(holds));
    }
    return holds.front();
  }
  // The one sent to last of those the text names.
  for (auto h = holds.rbegin(); h != holds.rend(); ++h) {
    // The match is exact, on path or serial number. The test for an empty serial keeps an empty
    // --device from matching a device recorded without one.
    if (h->device.path == *device || (!h->device.serial.empty() && h->device.serial == *device)) return *h;
  }
  Usage("diff --sent: --device " + *device + ": этому контроллеру с этого компьютера не отправлялось; "
        "известны:\n" + KnownDevices(holds));
}

// What a file changes in what a controller holds, as far as this computer knows.
int DiffSent(const ParsedArgs& a, const Environment& env) {
  if (a.operands.size() != 1) Usage("diff --sent: нужен один файл (см. kvorcfg diff --help)");
  if (a.Has("--as-set")) Usage("diff --sent: --as-set сравнивает только файлы");
  const ControllerSettings file = ReadSettingsFile(a.operands[0], env, a);
  const std::string folder = RecordFolder();
  const SendRecord record = ReadSendRecord(folder);
  // Trouble in reading the record only warns, on stderr; the comparison goes on with the sends
  // that were read.
  for (const std::string& warning : record.warnings) Write(Stream::Err, "kvorcfg: предупреждение: " + warning + "\n");
  const std::vector<ControllerHolds> holds = WhatControllersHold(record.sends);
  if (holds.empty()) {
    Fail("с этого компьютера контроллеру ещё ничего не отправлялось" +
         (folder.empty() ? std::string() : " (папка записи: " + folder + ")"));
  }
  const ControllerHolds& held = ChosenController(holds, a.Value("--device"));
  Print("Контроллер " + DeviceNamed(held.device) + ", последняя отправка " + LocalTimeText(held.lastSend) + "\n");
  bool voltmeterUnknown = false;
  // The voltmeter's state comes back through the flag and not as an entry of the list, so it is
  // reported separately after the loop.
  const std::vector<HeldDifference> differing = CompareWithHeld(file, held, &voltmeterUnknown);
  const bool secrets = a.Has("--secrets");
  // No file is opened in this form; it is there for ShownValue, which formats with its decimal
  // separator.
  FormState form(env.decimalSeparator);
  for (const HeldDifference& d : differing) {
    const ReportSlot& slot = ReportSlots()[static_cast<std::size_t>(d.slot)];
    // No item means that the whole report was never delivered, so there is no old value to show.
    // One line stands for all its fields, and the entry still makes the exit code 1.
    if (d.item == nullptr) {
      Print(ReportName(slot.kind, slot.param) + " (вкладка " + std::to_string(slot.tab) + " " + TabCaption(slot.tab) +
            "): не известно, что хранит контроллер: этот отчёт ему не доставлялся\n");
      continue;
    }
    const FieldRef& f = d.item->field;
    const FieldBinding& b = BindingOfField(f.group, d.record, f);
    std::string line = FieldPath(f.group, d.record, f.tag) + " " + Quote(FieldLabel(b, true)) + ": ";
    // That a password differs is told in any case; its values appear only with --secrets.
    if (IsSecret(b) && !secrets) {
      line += "differs";
    } else {
      // Each side is worded from its own settings, the held values first, because the units of
      // some fields depend on other settings.
      line += ShownValue(form, b, d.record, held.values) + " -> " + ShownValue(form, b, d.record, file);
    }
    Print(line + "\n");
  }
  if (voltmeterUnknown) {
    Print("HEA.hemf, HEA.heof: множитель и смещение вольтметра этому контроллеру не отправлялись (флажок " +
          ButtonText(C::CheckBox1) + ", send --voltmeter); они не сравниваются\n");
  }
  // The voltmeter note above doesn't count: if it is the only thing printed after the controller's
  // line, `differing` is empty and the result is kExitOk.
  return differing.empty() ? kExitOk : kExitFailed;
}

int Diff(const ParsedArgs& a, const Environment& env) {
  // This branch comes first because --device has a meaning only with --sent; past this point it is
  // an error.
  if (a.Has("--sent")) return DiffSent(a, env);
  if (a.Value("--device")) Usage("diff: --device выбирает контроллер для --sent");
  if (a.operands.empty() || a.operands.size() > 2) Usage("diff: нужны один или два файла (см. kvorcfg diff --help)");
  // One file: what it changes against the defaults.
  const ControllerSettings first =
      a.operands.size() == 1 ? StartSettings(env) : ReadSettingsFile(a.operands[0], env, a);
  // back() is the second file when two are given and the only one otherwise. With a single B.kcfg,
  // `first` holds the start settings and the output reads from defaults to B.
  const ControllerSettings second = ReadSettingsFile(a.operands.back(), env, a);
  const bool secrets = a.Has("--secrets");
  // Computed before the output form is chosen, since both forms take their exit code from this
  // list.
  const std::vector<RecordField> differing = DifferingFields(first, second);
  if (a.Has("--as-set")) {
    TextRequest request;
    request.secrets = secrets;
    request.about = "что делает из первого файла второй";
    // The writer gets both complete settings rather than the list of differences, with `first` as
    // the state the lines start from and `second` as the one they lead to.
    PrintSettingsText(WriteSettingsText(first, second, request, env));
    return differing.empty() ? kExitOk : kExitFailed;
  }
  FormState form(env.decimalSeparator);
  for (const RecordField& f : differing) {
    const FieldBinding& b = BindingOfField(f.group, f.record, *f.field);
    std::string line = FieldPath(f.group, f.record, f.field->tag) + " " + Quote(FieldLabel(b, true)) + ": ";
    // The secret check comes before any formatting, so without --secrets neither password gets
    // into the line.
    if (IsSecret(b) && !secrets) {
      line += "differs";
    } else {
      // Each value in the units in which the window shows it for its own file.
      line += ShownValue(form, b, f.record, first) + " -> ";
      line += ShownValue(form, b, f.record, second);
    }
    Print(line + "\n");
  }
  return differing.empty() ? kExitOk : kExitFailed;
}

std::string Summary() {
  return "выводит поля, которыми различаются два файла, файл и умолчания или файл и контроллер";
}

// `separator` is quoted in the text, so the help shows the decimal sign that the values will be
// printed with.
std::string Help(std::string_view separator) {
  return "Открывает оба файла, как кнопка " +
         ButtonText(C::Button3) +
         ", и выводит по строке на каждое поле,\n"
         "которым они различаются:\n"
         "  ПУТЬ \"ПОДПИСЬ\": ЗНАЧЕНИЕ_A -> ЗНАЧЕНИЕ_B\n"
         "С одним файлом B сравнивает с ним значения, которые окно показывает при запуске\n"
         "(как их записывает kvorcfg defaults): выводит, чем файл отличается от них.\n"
         "ПУТЬ — группа, номер серии, выхода или входа и тег: FST.fstk, OT3.oper, DO1.dotn,\n"
         "PSA.pshi. Значения — в единицах окна, каждое для своего файла (уставка и\n"
         "чувствительность ПИД — по источнику своего файла), с разделителем " +
         Guillemets(separator) +
         ".\n"
         "Код выхода 0, если различий нет, и 1, если они есть.\n"
         "\n"
         "С --sent один файл сравнивается с тем, что хранит контроллер, насколько это известно\n"
         "этому компьютеру (по записи отправок, см. kvorcfg history): каждый отчёт — таким, каким\n"
         "его дала последняя доставленная отправка этому контроллеру. Первая строка называет\n"
         "контроллер, затем по строке на поле, которое в контроллере другое:\n"
         "  ПУТЬ \"ПОДПИСЬ\": ЗНАЧЕНИЕ_В_КОНТРОЛЛЕРЕ -> ЗНАЧЕНИЕ_ФАЙЛА\n"
         "и на отчёт, который ему ни разу не доставлялся (его значения неизвестны). Множитель и\n"
         "смещение вольтметра сравниваются, только если они отправлялись. Код 0, если всё\n"
         "известное совпадает и неизвестного нет, иначе 1.\n"
         "\n"
         "  --sent       сравнить файл с тем, что хранит контроллер\n"
         "  --device D   с --sent: контроллер с путём или серийным номером D, если с этого\n"
         "               компьютера отправлялось нескольким\n"
         "  --as-set     вывести различия строками TAG=TEXT, как kvorcfg export: это строки,\n"
         "               которые kvorcfg set --from превращает A в B (с предупреждением на\n"
         "               stderr о значении, которое так не перенести)\n"
         "  --secrets    показывать различающиеся пароли (mqpw, mqpm); без него строка пароля\n"
         "               кончается словом differs (с --as-set: комментарий вместо строки), а\n"
         "               сами пароли не выводятся\n"
         "  --any-file   открывать и файлы, в которых не найден ни один раздел конфигурации\n";
}

// kAnyFileOption is the shared definition from Window.h, under the name that CheckSections asks
// for when ReadSettingsFile opens a file. --device is the only option here that takes a value.
constexpr OptionSpec kOptions[] = {{"--sent", nullptr, false},
                                   {"--device", nullptr, true},
                                   {"--as-set", nullptr, false},
                                   {"--secrets", nullptr, false},
                                   kAnyFileOption};

}  // namespace

// Both ways of comparing run through Diff, which hands over to DiffSent itself, so the table needs
// just one entry point.
extern const Command kDiff{
    .name = "diff",
    .usage = "[A.kcfg] B.kcfg [--sent] [--device D] [--as-set] [--secrets]",
    .summary = Summary,
    .options = kOptions,
    .help = Help,
    .run = Diff,
};

}  // namespace kvor::cli
