// What kvorcfg takes from its surroundings, as the window does: the locale's decimal separator
// and the Wi-Fi/MQTT values that the window starts with.
#pragma once

#include <string>

#include "settings/Def_global.h"

namespace kvor::cli {

struct Environment {
  std::string decimalSeparator;
  MqtGroup startMqt;
};

}  // namespace kvor::cli
