// A program's resources as Windows reads them: its version (the strings of the Russian block
// 041904B0 that the programs carry), its icons and its manifest.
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

// The program's icon `id` (a group of sizes), as Windows draws it at 48 pixels.
inline bool HasIcon(const std::wstring& program, int id) {
  HMODULE exe = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (exe == nullptr) return false;
  bool found = FindResourceW(exe, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)) != nullptr;  // RT_GROUP_ICON
  if (found) {
    HICON big = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(id), IMAGE_ICON, 48, 48, 0));
    found = big != nullptr;
    if (big != nullptr) DestroyIcon(big);
  }
  FreeLibrary(exe);
  return found;
}

// The text of the program's manifest; empty when it has none.
inline std::string ManifestText(const std::wstring& program) {
  HMODULE exe = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (exe == nullptr) return {};
  std::string xml;
  if (HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
    const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
    if (text != nullptr) xml.assign(text, SizeofResource(exe, manifest));
  }
  FreeLibrary(exe);
  return xml;
}

}  // namespace kvor::testing
