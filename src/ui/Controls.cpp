/*
 * Maps controls to names and back through one table, and runs background work synchronously on the
 * caller's thread.
 */
#include "ui/Controls.h"

#include <array>

namespace kvor {
namespace {

// Expanded from the same list as the enum, so entry i names the control of value i.
constexpr std::array<const char*, kControlCount> kNames = {
#define KVOR_CONTROL_NAME(name) #name,
    KVOR_CONTROL_LIST(KVOR_CONTROL_NAME)
#undef KVOR_CONTROL_NAME
};

}  // namespace

const char* ControlName(Control c) {
  const int i = ControlIndex(c);
  // Control::None equals kControlCount, so it fails this bound.
  return i >= 0 && i < kControlCount ? kNames[static_cast<std::size_t>(i)] : "";
}

std::optional<Control> ControlByName(std::string_view name) {
  for (int i = 0; i < kControlCount; ++i) {
    if (name == kNames[static_cast<std::size_t>(i)]) return static_cast<Control>(i);
  }
  return std::nullopt;
}

std::exception_ptr RunCatching(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void RunAtOnce::RunInBackground(std::function<void()> work,
                                std::function<void(std::exception_ptr)> done) {
  // done runs even when work throws; an exception from done itself reaches the caller.
  done(RunCatching(work));
}

}  // namespace kvor
