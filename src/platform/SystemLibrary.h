// SystemLibrary: Windows' own DLLs that the programs need only now and then (the file dialogs,
// a dropped file, the list of HID devices), loaded from the system directory when they are
// first needed instead of at every start of the program. A DLL loaded here stays loaded until
// the process ends.
#pragma once

#ifndef _WIN32
#error "SystemLibrary is for Windows builds only"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

namespace kvor {

// The DLL `name` ("comdlg32.dll") of the system directory, loaded at the first call; nullptr
// when it can't be loaded. Only from the system directory: a DLL of the same name beside the
// program (a downloads folder, say) is never taken.
HMODULE SystemLibrary(const wchar_t* name);

// The entry point `name` of the system DLL `dll`; nullptr when the DLL can't be loaded or has
// no such entry point (a function that older Windows versions lack).
FARPROC SystemProc(const wchar_t* dll, const char* name);

// The same as a function of type Fn (decltype(&TheFunction)); nullptr where it is missing.
template <class Fn> Fn SystemFunction(const wchar_t* dll, const char* name) {
  const FARPROC proc = SystemProc(dll, name);
  Fn fn = nullptr;
  static_assert(sizeof fn == sizeof proc);
  std::memcpy(&fn, &proc, sizeof fn);
  return fn;
}

// The same for a function the caller can't do without: where it is missing, an exception
// whose message says which DLL or which of its functions.
[[noreturn]] void ThrowSystemFunctionMissing(const wchar_t* dll, const char* name);
template <class Fn> Fn RequireSystemFunction(const wchar_t* dll, const char* name) {
  const Fn fn = SystemFunction<Fn>(dll, name);
  if (fn == nullptr) ThrowSystemFunctionMissing(dll, name);
  return fn;
}

}  // namespace kvor
