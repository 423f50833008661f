// SendWords: what a send did, in the words that the window (beside its result picture) and
// kvorcfg say: what was sent and to which controller, how many of how many reports arrived, which
// reports failed and why, which tabs were not delivered, and what was found when no controller
// was. One wording for both programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/SendTypes.h"

namespace kvor {

struct SendWords {
  bool delivered = false;          // every report arrived
  std::string headline;            // one sentence, capitalised, without a final full stop
  std::vector<std::string> details;  // further sentences, each whole

  // The headline and the details, one to a line.
  std::string Text() const;
};

SendWords WordSendResult(const SendResult& result);

// "готов", "нет прав доступа", "занят другой программой".
const char* DeviceStateText(LinkError state);
// Which device: its path, where it is plugged in, its serial number (those it has).
std::string DeviceWhere(const FoundDevice& d);
// What a user does whose system refused to open `path`.
std::string AccessRemedy(std::string_view path);
// "1 отчёт", "2 отчёта", "5 отчётов".
std::string Reports(std::size_t n);
// The caption of tab 0..8 in guillemets.
std::string TabCaption(int tab);

// One line of the window's question which controller to send to: its name, where it is, its
// serial number, its state when it isn't ready and, when known, when it last received settings.
std::string ChoiceRow(const FoundDevice& d, std::string_view lastReceived);
inline constexpr const char* kChooseControllerTitle = "Выбор контроллера";
inline constexpr const char* kChooseControllerQuestion =
    "Подключено несколько контроллеров. Какому отправить настройки?";

}  // namespace kvor
