#include "platform/CoreDumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KVOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVOR_UNDER_ASAN 1
#endif
#endif

namespace kvor {

void SwitchCoreDumpsOff() {
#ifdef __linux__
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#ifndef KVOR_UNDER_ASAN
  // With a core pattern that pipes to a crash handler the limit alone doesn't stop the dump.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#endif
}

}  // namespace kvor
