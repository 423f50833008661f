// What the window's tests share: readable control names in failure messages.
#pragma once

#include <ostream>

#include "ui/Controls.h"

namespace kvor {

// GoogleTest prints a Control by its name.
inline void PrintTo(Control c, std::ostream* os) {
  *os << (c == Control::None ? "None" : ControlName(c));
}

}  // namespace kvor
