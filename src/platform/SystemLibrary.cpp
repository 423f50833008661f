/*
 * Loads DLLs by their full path in the Windows system directory and looks up functions in them; a
 * failure gives null, or an exception naming the cause.
 */
#include "platform/SystemLibrary.h"

#include <stdexcept>
#include <string>

#include "platform/Codepage.h"

namespace kvor {

HMODULE SystemLibrary(const wchar_t* name) {
  // A DLL already loaded is given back (with one more reference: nothing here frees it).
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // For a buffer that is too small the call returns the size needed, so n >= MAX_PATH means dir
  // holds no path.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(dir, n) + L"\\" + name;
  return LoadLibraryW(path.c_str());
}

FARPROC SystemProc(const wchar_t* dll, const char* name) {
  HMODULE module = SystemLibrary(dll);
  return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

void ThrowSystemFunctionMissing(const wchar_t* dll, const char* name) {
  const std::string file = WideToUtf8(dll);
  // Asking for the DLL again tells a library that won't load from one that lacks the function.
  if (SystemLibrary(dll) == nullptr) {
    throw std::runtime_error("Не удалось загрузить системную библиотеку " + file);
  }
  throw std::runtime_error("В системной библиотеке " + file + " нет функции " + name);
}

}  // namespace kvor
