// The controllers that the program knows. A device is taken for one when its HID interface
// carries the model's USB vendor and product ids and the device is named exactly as the model
// is: manufacturer string, one blank, product string, compared byte for byte. A new model is
// one row here.
#pragma once

#include <string_view>

#include "link/hid_common.h"

namespace kvor {

struct ControllerModel {
  UsbIds ids;
  const char* name;
};

inline constexpr ControllerModel kControllerModels[] = {
    // The product string ends with a blank, and so does the name.
    {{0x0912, 0xA077}, "Plenvokar-O.D. <KVOR> "},
};

// The model whose interfaces carry `ids`, or nullptr.
constexpr const ControllerModel* ModelWithIds(UsbIds ids) {
  for (const ControllerModel& m : kControllerModels) {
    if (m.ids == ids) return &m;
  }
  return nullptr;
}

namespace detail {
// No two models share their ids: the ids alone tell which name a device must have.
constexpr bool ModelIdsAreUnique() {
  for (const ControllerModel& m : kControllerModels) {
    if (ModelWithIds(m.ids) != &m) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::ModelIdsAreUnique(), "two controller models with the same ids");
// The first model's name is the controller's own, 22 characters with its last blank: a name
// trimmed of that blank here would never match the device.
static_assert(std::string_view(kControllerModels[0].name).size() == 22);

}  // namespace kvor
