/*
 * Turns the outcome of a send into Russian sentences: one headline and a list of details, each a
 * line of its own in the joined text. WordSendResult tests the outcome from the most basic failure
 * to the partial one and returns at the first case that fits, so each later test may rely on the
 * earlier ones having failed. The helpers in the unnamed namespace append their sentences to the
 * SendWords being built, which makes the order of the calls the order of the lines. The remaining
 * functions word a single count, tab or device, and the result's sentences are put together from
 * several of them. Nothing is kept between calls.
 */
#include "ui/SendWords.h"

#include <cstddef>
#include <string>

#include "link/KnownControllers.h"
#include "link/Sender_to_kvor.h"
#include "ui/Layout.h"

namespace kvor {
namespace {

// The genitive after "из": "из 1 отчёта", "из 42 отчётов".
std::string OfReports(std::size_t n) {
  // The genitive has two forms here, unlike the three in Reports: the singular goes with a last
  // digit of 1 except after 11. So 1, 21 and 101 take "отчёта", while 11, 42 and 111 take
  // "отчётов".
  return std::to_string(n) + (n % 10 == 1 && n % 100 != 11 ? " отчёта" : " отчётов");
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// What the request asked for: "все вкладки", "вкладка «ПИД»".
std::string WhatWasAsked(const SendRequest& asked) {
  if (asked.mode == SendMode::AllGroups) return "все вкладки";
  return "вкладка " + TabCaption(asked.tab);
}

// "5 из 42 (HEA-1, вкладка «Уставки нагревателя»)", with the series or output where the kind
// has one.
std::string ReportName(const ReportResult& r, std::size_t number, std::size_t total) {
  // A copy, since the number of the series or output is appended below; other kinds keep the bare
  // name.
  std::string kind = KindInfo(r.kind).name;
  if (r.kind == PacketKind::OTA || r.kind == PacketKind::OTB || r.kind == PacketKind::OTC) {
    kind += ", отбор " + std::to_string(r.param);
  } else if (r.kind == PacketKind::DO) {
    kind += ", выход " + std::to_string(r.param);
  }
  return std::to_string(number) + " из " + std::to_string(total) + " (" + kind + ", вкладка " +
         TabCaption(r.tab) + ")";
}

// The device's line: "Контроллер: /dev/hidraw1, порт 1-2, серийный номер 0042."
std::string DeviceLine(const FoundDevice& d) { return "Контроллер: " + DeviceWhere(d) + "."; }

// Nothing could be sent to, and the search found these devices with a controller's ids.
void SayWhatWasFound(const SendResult& r, SendWords& w) {
  for (const FoundDevice& d : r.search.found) {
    // Passes over controllers, and devices whose state is an error, so the sentence below is said
    // only of a device without one.
    if (d.controller || d.state != LinkError::None) continue;
    const ControllerModel& model = kControllerModels[0];
    w.details.push_back("Найдено устройство с идентификаторами контроллера, но это не контроллер: " +
                        DeviceWhere(d) + ", имя " + Quoted(d.name) + " (у контроллера " +
                        Quoted(model.name) + ").");
  }
}

// Each run of failed reports with one reason, in order: "Отчёт 5 из 42 (HEA-1, вкладка …):
// контроллер не принял данные.", "Отчёты 11–42 из 42: контроллер отключён во время отправки."
void SayFailedReports(const SendResult& r, SendWords& w) {
  const std::size_t total = r.reports.size();
  // The loop has no step of its own: a delivered report moves i on by one, a run of failures moves
  // it to the run's end.
  for (std::size_t i = 0; i < total;) {
    if (r.reports[i].Delivered()) {
      ++i;
      continue;
    }
    // The run is the half-open range [i, end) counted from 0, and the text counts from 1. With i =
    // 10 and end = 42 it reads "Отчёты 11–42", so end is printed without adding 1.
    std::size_t end = i + 1;
    while (end < total && r.reports[end].error == r.reports[i].error) ++end;
    const std::string why = LinkErrorShortText(r.reports[i].error);
    if (end - i == 1) {
      w.details.push_back("Отчёт " + ReportName(r.reports[i], i + 1, total) + ": " + why + ".");
    } else {
      w.details.push_back("Отчёты " + std::to_string(i + 1) + "–" + std::to_string(end) + " из " +
                          std::to_string(total) + ": " + why + ".");
    }
    i = end;
  }
}

// The tabs with a report that didn't arrive.
void SayTabsNotDelivered(const SendResult& r, SendWords& w) {
  std::vector<int> tabs;
  for (const ReportResult& report : r.reports) {
    // Compared with the last tab taken only, which names a tab once as long as its reports stand
    // next to each other: failures in tabs 3, 3, 5 give 3, 5.
    if (!report.Delivered() && (tabs.empty() || tabs.back() != report.tab)) tabs.push_back(report.tab);
  }
  if (tabs.empty()) return;
  if (tabs.size() == 1) {
    w.details.push_back("Не доставлена вкладка " + TabCaption(tabs.front()) + ".");
    return;
  }
  std::string list;
  for (const int tab : tabs) list += (list.empty() ? "" : ", ") + TabCaption(tab);
  w.details.push_back("Не доставлены вкладки: " + list + ".");
}

}  // namespace

std::string SendWords::Text() const {
  std::string out = headline;
  for (const std::string& d : details) out += "\n" + d;
  return out;
}

std::string Reports(std::size_t n) {
  const std::size_t tens = n % 100, ones = n % 10;
  const char* word = " отчётов";
  // 11 to 14 keep the genitive plural whatever their last digit; the last two digits decide, so 12
  // and 112 give "отчётов" but 22 gives "отчёта" and 21 "отчёт".
  if (tens < 11 || tens > 14) {
    if (ones == 1) word = " отчёт";
    if (ones >= 2 && ones <= 4) word = " отчёта";
  }
  return std::to_string(n) + word;
}

std::string TabCaption(int tab) {
  const Control page = PageControl(tab);
  // A number without a page still gets a caption, the number itself in guillemets.
  if (page == Control::None) return Quoted(std::to_string(tab));
  return Quoted(LayoutOf(page).text);
}

const char* DeviceStateText(LinkError state) {
  switch (state) {
    case LinkError::None: return "готов";
    case LinkError::AccessDenied: return "нет прав доступа";
    case LinkError::DeviceBusy: return "занят другой программой";
    // Any other state gets the same short text that the list of failed reports uses.
    default: return LinkErrorShortText(state);
  }
}

std::string DeviceWhere(const FoundDevice& d) {
  std::string out = d.path;
  if (!d.port.empty()) out += ", порт " + d.port;
  if (!d.serial.empty()) out += ", серийный номер " + d.serial;
  return out;
}

std::string AccessRemedy(std::string_view path) {
#ifdef _WIN32
  return "Windows не дала открыть " + std::string(path) +
         ". Переподключите контроллер; если это не поможет, перезагрузите компьютер.";
#else
  return "Система не дала открыть " + std::string(path) +
         ". Доступ к контроллеру даёт правило udev /usr/lib/udev/rules.d/70-kvor-configurator.rules "
         "(из пакета kvorcfg; без пакета скопируйте его в /etc/udev/rules.d): после его установки "
         "выполните «sudo udevadm control --reload-rules» и переподключите контроллер. Правило даёт "
         "доступ тому, кто сидит за компьютером; работающему не за ним (по SSH) нужна группа kvor: "
         "«sudo usermod -aG kvor ИМЯ», затем войти заново.";
#endif
}

std::string ChoiceRow(const FoundDevice& d, std::string_view lastReceived) {
  std::string out = d.name == kUnknownDevice ? std::string("Имя не прочитано") : Quoted(d.name);
  // The port stands in for the path here, whereas DeviceWhere gives both; the path appears only
  // when no port is known.
  out += d.port.empty() ? ", " + d.path : ", порт " + d.port;
  if (!d.serial.empty()) out += ", серийный номер " + d.serial;
  if (d.state != LinkError::None) out += ", " + std::string(DeviceStateText(d.state));
  if (!lastReceived.empty()) out += ", получал настройки " + std::string(lastReceived);
  return out;
}

SendWords WordSendResult(const SendResult& r) {
  SendWords w;
  const std::size_t total = r.reports.size();
  const std::size_t delivered = r.DeliveredCount();
  w.delivered = r.Delivered();
  // With a search error set, an empty list of reports goes on to the next test, so that the error
  // is told instead.
  if (total == 0 && r.searchError == LinkError::None) {
    w.headline = "Ничего не отправлено: такой вкладки нет";
    return w;
  }
  if (!r.device) {
    w.headline = LinkErrorText(r.searchError);
    // Other search errors are told by the headline alone.
    if (r.searchError == LinkError::NoDevice) SayWhatWasFound(r, w);
    return w;
  }
  const FoundDevice& d = *r.device;
  if (w.delivered) {
    w.headline = "Отправлено: " + WhatWasAsked(r.asked) + ", " + Reports(total);
    w.details.push_back(DeviceLine(d));
    return w;
  }
  if (delivered == 0) {
    // One reason for all: the device's own state says it best.
    const LinkError first = r.reports.front().error;
    // Stays true only if every report failed with the first one's error. Mixed reasons, or a
    // shared reason other than the two below, go on to the general wording, whose headline then
    // starts "Доставлено 0 из".
    bool one = true;
    for (const ReportResult& report : r.reports) one = one && report.error == first;
    if (one && first == LinkError::AccessDenied) {
      w.headline = "Нет доступа к устройству " + d.path;
      w.details.push_back(AccessRemedy(d.path));
      w.details.push_back("Не доставлено ни одного из " + OfReports(total) + ".");
      return w;
    }
    if (one && first == LinkError::DeviceBusy) {
      w.headline = "Устройство " + d.path + " занято другой программой";
      w.details.push_back("Закройте программу, которая держит контроллер, и отправьте снова.");
      w.details.push_back("Не доставлено ни одного из " + OfReports(total) + ".");
      return w;
    }
  }
  w.headline = "Доставлено " + std::to_string(delivered) + " из " + OfReports(total);
  // Failed reports come first, then the tabs they belong to, then the device.
  SayFailedReports(r, w);
  SayTabsNotDelivered(r, w);
  w.details.push_back(DeviceLine(d));
  return w;
}

}  // namespace kvor
