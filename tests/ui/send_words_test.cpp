// What the window and kvorcfg say of a send, for the kinds of results a send can have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "ui/SendWords.h"

namespace kvor {
namespace {

// The space at the end of the name counts: the case "what was found" below uses the same name
// without it for a device that is no controller. An empty serial number, the default, leaves the
// serial number out of the expected line about the controller.
FoundDevice Controller(std::string serial = {}) {
  FoundDevice d;
  d.path = "/dev/hidraw2";
  d.name = "Plenvokar-O.D. <KVOR> ";
  d.port = "1-2";
  d.serial = std::move(serial);
  d.controller = true;
  return d;
}

// The result of a send of `asked` to `device` (nothing: none found), each report failing as
// `fail` says (by its number from 0).
SendResult Result(SendRequest asked, std::optional<FoundDevice> device,
                  LinkError (*fail)(std::size_t) = [](std::size_t) { return LinkError::None; },
                  LinkError searchError = LinkError::NoDevice) {
  SendResult r;
  r.asked = asked;
  r.device = device;
  // Set only when there is no device; with a device the result keeps the value that SendResult
  // starts with.
  if (!device) r.searchError = searchError;
  // The reports come from the real MakePackets, so their number and their tabs are the program's
  // own and not a copy kept in the test. Without a device each report carries searchError and
  // `fail` isn't called, so such cases may pass nullptr for it.
  MakePackets(asked, Settings, [&](ReportResult& report, const ParamPacket&) {
    // The size before push_back is the number of the report at hand: 0 for the first one, 41 for
    // the last of 42.
    report.error = device ? fail(r.reports.size()) : searchError;
    r.reports.push_back(report);
  });
  return r;
}

// `delivered` means that nothing failed, not that something was sent: the request for tab 12,
// which doesn't exist, expects true together with a headline saying that nothing was sent.
struct Case {
  const char* what;
  SendResult result;
  bool delivered;
  std::string headline;
  std::vector<std::string> details;
};

TEST(SendWords, EveryKindOfResult) {
  const SendRequest all{};
  const SendRequest pid{SendMode::OneTab, 7, false};
  FoundDevice other = Controller();
  other.path = "/dev/hidraw0";
  other.port = "1-0";
  other.name = "Plenvokar-O.D. <KVOR>";
  other.controller = false;
  // No device was chosen, yet the search lists one. The headline stays the same as for "nothing
  // found"; the line of details naming the device is the difference.
  SendResult notAController = Result(all, std::nullopt);
  notAController.search.found = {other};

  const Case cases[] = {
      {"all delivered", Result(all, Controller("KV-0042")), true, "Отправлено: все вкладки, 42 отчёта",
       {"Контроллер: /dev/hidraw2, порт 1-2, серийный номер KV-0042."}},
      {"one tab", Result(pid, Controller()), true, "Отправлено: вкладка «ПИД», 1 отчёт",
       {"Контроллер: /dev/hidraw2, порт 1-2."}},
      {"no such tab", Result({SendMode::OneTab, 12, false}, std::nullopt, nullptr, LinkError::None), true,
       "Ничего не отправлено: такой вкладки нет", {}},
      {"nothing found", Result(all, std::nullopt), false, "Контроллер не найден", {}},
      {"what was found", notAController, false, "Контроллер не найден",
       {"Найдено устройство с идентификаторами контроллера, но это не контроллер: /dev/hidraw0, "
        "порт 1-0, имя «Plenvokar-O.D. <KVOR>» (у контроллера «Plenvokar-O.D. <KVOR> »)."}},
      {"no library", Result(pid, std::nullopt, nullptr, LinkError::LibraryUnavailable), false,
       "Библиотека HID недоступна", {}},
      {"one refused", Result(all, Controller(), [](std::size_t i) {
         // The lambda counts from 0 and the words from 1: 7 is report 8, and one failure of 42
         // leaves 41 delivered.
         return i == 7 ? LinkError::ReportRefused : LinkError::None;
       }), false, "Доставлено 41 из 42 отчётов",
       {"Отчёт 8 из 42 (HEA-2, вкладка «Уставки нагревателя»): контроллер не принял данные.",
        "Не доставлена вкладка «Уставки нагревателя».", "Контроллер: /dev/hidraw2, порт 1-2."}},
      {"a series and an output", Result(all, Controller(), [](std::size_t i) {
         // Failures that aren't neighbours get a line each, while their tabs share one line: 13
         // and 34 become reports 14 and 35, and 40 are delivered.
         return i == 13 || i == 34 ? LinkError::ReportRefused : LinkError::None;
       }), false, "Доставлено 40 из 42 отчётов",
       {"Отчёт 14 из 42 (OT-B, отбор 2, вкладка «Уставки отбора»): контроллер не принял данные.",
        "Отчёт 35 из 42 (DO, выход 2, вкладка «Дискр. вх и вых»): контроллер не принял данные.",
        "Не доставлены вкладки: «Уставки отбора», «Дискр. вх и вых».",
        "Контроллер: /dev/hidraw2, порт 1-2."}},
      {"stalled, then gone", Result(all, Controller(), [](std::size_t i) {
         // Neighbours that fail alike are told as one range: 0..29 succeed, 30..34 become 31–35,
         // and 35..41 become 36–42.
         return i < 30 ? LinkError::None : i < 35 ? LinkError::NoAnswer : LinkError::Unplugged;
       }), false, "Доставлено 30 из 42 отчётов",
       {"Отчёты 31–35 из 42: контроллер не отвечает.",
        "Отчёты 36–42 из 42: контроллер отключён во время отправки.",
        "Не доставлены вкладки: «Уставки отбора», «Дискр. вх и вых», «Давление», «ПИД», «MQTT».",
        "Контроллер: /dev/hidraw2, порт 1-2."}},
      {"busy", Result(pid, Controller(), [](std::size_t) { return LinkError::DeviceBusy; }), false,
       "Устройство /dev/hidraw2 занято другой программой",
       {"Закройте программу, которая держит контроллер, и отправьте снова.",
        "Не доставлено ни одного из 1 отчёта."}},
      {"no access", Result(all, Controller(), [](std::size_t) { return LinkError::AccessDenied; }), false,
       "Нет доступа к устройству /dev/hidraw2",
       {AccessRemedy("/dev/hidraw2"), "Не доставлено ни одного из 42 отчётов."}},
  };
  for (const Case& c : cases) {
    // The details are compared as a whole, so a line too many, a missing one or another order
    // fails as well.
    const SendWords w = WordSendResult(c.result);
    EXPECT_EQ(w.delivered, c.delivered) << c.what;
    EXPECT_EQ(w.headline, c.headline) << c.what;
    EXPECT_EQ(w.details, c.details) << c.what;
  }
}

TEST(SendWords, NumbersOfReports) {
  // The noun follows the last digit (1, 2 to 4, the others), except that 11 and 12 take the form
  // of 5: hence 21 and 22 beside them.
  const std::pair<std::size_t, const char*> cases[] = {
      {1, "1 отчёт"},   {2, "2 отчёта"},   {4, "4 отчёта"},   {5, "5 отчётов"},  {11, "11 отчётов"},
      {12, "12 отчётов"}, {21, "21 отчёт"}, {22, "22 отчёта"}, {24, "24 отчёта"}, {42, "42 отчёта"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(Reports(n), text);
}

#ifndef _WIN32
TEST(SendWords, AccessSaysWhatToDo) {
  const std::string remedy = AccessRemedy("/dev/hidraw3");
  for (const char* part : {"/dev/hidraw3", "70-kvor-configurator.rules", "sudo udevadm control --reload-rules",
                           "переподключите контроллер", "по SSH", "sudo usermod -aG kvor"}) {
    EXPECT_NE(remedy.find(part), std::string::npos) << part;
  }
}
#endif

TEST(SendWords, TheQuestionsRows) {
  FoundDevice d = Controller("B-7");
  EXPECT_EQ(ChoiceRow(d, ""), "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-7");
  EXPECT_EQ(ChoiceRow(d, "25.12 в 10:14"),
            "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-7, получал настройки 25.12 в 10:14");
  // With neither port nor serial number, and the name unread, the path is what still tells this
  // device from others.
  d.port.clear();
  d.serial.clear();
  d.name = "Unknown device";
  d.state = LinkError::AccessDenied;
  EXPECT_EQ(ChoiceRow(d, ""), "Имя не прочитано, /dev/hidraw2, нет прав доступа");
}

}  // namespace
}  // namespace kvor
