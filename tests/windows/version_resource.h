// A program's version resource as Windows reads it: its fixed part and the strings of the
// Russian block (041904B0) that the programs and the installer carry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Codepage.h"

namespace kvor::testing {

// The whole resource of `program`; empty when it has none.
inline std::vector<BYTE> VersionInfo(const std::wstring& program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  std::vector<BYTE> info(size);
  if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, info.data())) info.clear();
  return info;
}

inline std::string VersionString(const std::vector<BYTE>& info, const wchar_t* name) {
  wchar_t* value = nullptr;
  UINT size = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\041904B0\\") + name;
  if (info.empty() || !VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size) ||
      size == 0) {
    return {};
  }
  return WideToUtf8(std::wstring(value, size - 1));
}

}  // namespace kvor::testing
