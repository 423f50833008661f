// The settings hold the Wi-Fi and MQTT passwords; a core dump of the program would hold them
// too. As password managers do, the programs switch core dumps off when they start.
#pragma once

namespace kvor {

// No core file for this process (a zero core limit), and not dumpable: no crash handler gets a
// copy of its memory and other processes of the same user can't read it. Does nothing on
// Windows, and keeps the process dumpable in sanitizer builds, whose leak check needs it.
void SwitchCoreDumpsOff();

}  // namespace kvor
