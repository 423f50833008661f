#include "cli/Sending.h"

#include <vector>

#include "cli/Fields.h"
#include "link/Usb_trans.h"
#include "ui/Layout.h"
#include "ui/SendWords.h"

namespace kvor::cli {

std::optional<int> TabOption(const ParsedArgs& a) {
  const std::optional<std::string> text = a.Value("--tab");
  if (!text) return std::nullopt;
  const std::optional<long long> k = ParseWhole(*text);
  if (!k) Usage("--tab: нужен номер вкладки от 0 до 8, а не " + Quote(*text));
  // A tab that doesn't exist sends nothing, whatever its number.
  return *k >= 0 && *k < kPageCount ? static_cast<int>(*k) : -1;
}

namespace {

std::string DeviceLine(const std::string& number, const FoundDevice& d) {
  std::string line = number + "  " + d.path + "  ";
  line += d.name == kUnknownDevice ? std::string("имя не прочитано") : Quote(d.name);
  if (!d.port.empty()) line += "  порт " + d.port;
  if (!d.serial.empty()) line += "  серийный номер " + d.serial;
  line += "  ";
  line += d.controller || d.state != LinkError::None ? DeviceStateText(d.state) : "не контроллер";
  return line + "\n";
}

}  // namespace

namespace {
// The list as the last lines of a message, which main ends with its own newline.
std::string Listed(const DeviceSearch& search) {
  std::string lines = DeviceLines(search);
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}
}  // namespace

std::string DeviceLines(const DeviceSearch& search) {
  std::string out;
  const std::vector<std::size_t> candidates = search.Candidates();
  for (std::size_t n = 0; n < candidates.size(); ++n) {
    out += DeviceLine(std::to_string(n + 1), search.found[candidates[n]]);
  }
  for (std::size_t i = 0; i < search.found.size(); ++i) {
    const FoundDevice& d = search.found[i];
    if (!d.controller && d.state == LinkError::None) out += DeviceLine("-", d);
  }
  return out;
}

SendTarget ChooseDevice(const DeviceSearch& search, const std::optional<std::string>& option) {
  const std::vector<std::size_t> candidates = search.Candidates();
  if (!option) {
    const SendTarget target = OnlyCandidate(search);
    if (target.error == LinkError::NotChosen) {
      Usage("подключено контроллеров: " + std::to_string(candidates.size()) +
            "; ничего не отправлено. Выберите один: --device N (номер в списке) или --device ПУТЬ\n" +
            Listed(search));
    }
    return target;
  }
  if (search.error != LinkError::None) return {std::nullopt, search.error};
  if (const std::optional<long long> n = ParseWhole(*option)) {
    if (*n < 1 || static_cast<unsigned long long>(*n) > candidates.size()) {
      std::string message = "--device " + *option + ": нет контроллера с таким номером (найдено контроллеров: " +
                            std::to_string(candidates.size()) + ", см. kvorcfg devices)";
      if (!candidates.empty()) message.append("\n").append(Listed(search));
      Usage(message);
    }
    return {candidates[static_cast<std::size_t>(*n - 1)], LinkError::None};
  }
  for (const std::size_t i : candidates) {
    if (search.found[i].path == *option) return {i, LinkError::None};
  }
  for (const FoundDevice& d : search.found) {
    if (d.path == *option) {
      Fail("отправка не удалась: " + *option + " — не контроллер (имя " + Quote(d.name) + ")");
    }
  }
  std::string message = "отправка не удалась: контроллер " + *option + " не найден";
  if (!search.found.empty()) message.append("; найдены:\n").append(Listed(search));
  Fail(message);
}

std::string LowerFirst(std::string text) {
  // А..П are D0 90..9F, their small letters D0 B0..BF; Р..Я are D0 A0..AF, small D1 80..8F.
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xD0) {
    const auto second = static_cast<unsigned char>(text[1]);
    if (second >= 0x90 && second <= 0x9F) {
      text[1] = static_cast<char>(second + 0x20);
    } else if (second >= 0xA0 && second <= 0xAF) {
      text[0] = static_cast<char>(0xD1);
      text[1] = static_cast<char>(second - 0x20);
    }
  }
  return text;
}

}  // namespace kvor::cli
