// What the window and the link say to each other about a send: which packets, and what came of
// it. Small on purpose: the window's code includes this, not the HID layer.
#pragma once

#include <cstdint>
#include <string>

namespace kvor {

// The radio buttons "Всё" and "Вкладку".
enum class SendMode : std::uint8_t { AllGroups, OneTab };

// What a send reports back to the window.
struct SendReport {
  bool delivered = true;  // every packet reached the controller
  std::string failure;    // why not, in Russian, for the hint of the result picture
};

}  // namespace kvor
