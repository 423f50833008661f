/*
 * Finds a user's folders from the environment and, on Windows, from the shell. The settings and
 * state paths are joined as text; they are neither created nor checked for existence here.
 * Elsewhere than on Windows the documents lookup builds on the settings path: it reads
 * user-dirs.dirs there, takes the folder that the text names and falls back to the home folder. A
 * lookup that finds nothing returns an empty value instead of an error, so a caller has to test
 * for that.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <shlobj.h>

#include "platform/Codepage.h"
#include "platform/SystemLibrary.h"
#else
#include "platform/RegularFile.h"
#endif

namespace kvor {

namespace {

#ifdef _WIN32

// From the wide environment, as UTF-8 like every path of the program: the ANSI one can't hold
// every user's name.
std::string UserPath(const wchar_t* variable, std::string_view tail) {
  const wchar_t* base = _wgetenv(variable);
  // A variable set to nothing counts as unset: with an empty base the tail would hang off the root
  // of the current drive.
  if (base == nullptr || *base == L'\0') return {};
  std::string path = WideToUtf8(base) + "\\" + std::string(tail);
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return path;
}

#else

std::string UserPath(const char* variable, std::string_view inHome, std::string_view tail) {
  // A relative value is passed over and HOME is tried next, since it would change meaning with the
  // current directory.
  if (const char* xdg = std::getenv(variable); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/" + std::string(tail);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/" + std::string(inHome) + "/" + std::string(tail);
  }
  return {};
}

#endif

}  // namespace

#ifdef _WIN32
std::string UserConfigPath(std::string_view tail) { return UserPath(L"APPDATA", tail); }
std::string UserStatePath(std::string_view tail) { return UserPath(L"LOCALAPPDATA", tail); }
#else
std::string UserConfigPath(std::string_view tail) { return UserPath("XDG_CONFIG_HOME", ".config", tail); }
std::string UserStatePath(std::string_view tail) { return UserPath("XDG_STATE_HOME", ".local/state", tail); }
#endif

#ifdef _WIN32

std::filesystem::path DocumentsFolder() {
  // shell32 is loaded when a dialog first asks.
  using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  const auto folderPath = SystemFunction<GetFolderPathFn>(L"shell32.dll", "SHGetFolderPathW");
  wchar_t path[MAX_PATH] = {};
  // Compared with S_OK and not merely with success, so that S_FALSE, a folder that doesn't exist,
  // gives no path either.
  if (folderPath == nullptr || folderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    return {};
  }
  return std::filesystem::path(path);
}

#else

std::filesystem::path XdgDocumentsDir(std::string_view userDirs, const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::filesystem::path found;
  std::size_t pos = 0;
  while (pos < userDirs.size()) {
    std::size_t end = userDirs.find('\n', pos);
    if (end == std::string_view::npos) end = userDirs.size();
    std::string_view line = userDirs.substr(pos, end - pos);
    // At a last line without a newline, end is the size, so pos goes one past it and the loop
    // ends.
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    // The length test comes first because a lone quote is both front and back, and its size minus
    // 2 would wrap.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    // The file's own rule: "$HOME/..." or an absolute path; the last such line counts.
    if (value.starts_with("$HOME")) {
      const std::string rest = value.substr(5);
      // $HOMES/a leaves S/a, which is no folder under home, so an earlier match stands.
      if (rest.empty() || rest.front() == '/') found = home.string() + rest;
    } else if (!value.empty() && value.front() == '/') {
      found = value;
    }
  }
  return found;
}

std::filesystem::path DocumentsFolder() {
  const char* homeVar = std::getenv("HOME");
  const std::filesystem::path home = homeVar != nullptr && *homeVar == '/' ? homeVar : "";
  std::filesystem::path documents;
  if (const std::string userDirs = UserConfigPath("user-dirs.dirs"); !userDirs.empty()) {
    const RegularFile dirs = ReadRegularFile(userDirs, 64 * 1024);
    if (dirs.status == RegularFile::Status::Read) documents = XdgDocumentsDir(dirs.bytes, home);
  }
  std::error_code error;
  // A folder that the file names but that isn't there: the home folder, as xdg-user-dir says.
  if (!documents.empty() && std::filesystem::is_directory(documents, error)) return documents;
  return home;
}

#endif

}  // namespace kvor
