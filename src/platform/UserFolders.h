// UserFolders: where a user keeps his files, for the file dialogs to start in, and where the
// program keeps what it keeps for the user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kvor {

// `tail` ("kvor-configurator/start-values.ini", '/' between its parts) in the user's folder of
// settings: on Windows %APPDATA%, elsewhere $XDG_CONFIG_HOME (when absolute) or ~/.config. As
// UTF-8, with the system's separators; empty when neither is set.
std::string UserConfigPath(std::string_view tail);
// The same in the user's folder of state that is kept between runs but is not settings: on
// Windows %LOCALAPPDATA%, elsewhere $XDG_STATE_HOME (when absolute) or ~/.local/state.
std::string UserStatePath(std::string_view tail);

// The user's documents folder: on Windows "Documents" (the shell's known folder), elsewhere the
// XDG documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs) where it exists, else the home
// folder; empty when none is known.
std::filesystem::path DocumentsFolder();

#ifndef _WIN32
// The XDG documents folder as user-dirs.dirs (its text) names it: "$HOME/Documents" with `home`
// put in for $HOME, an absolute path as it is; empty when the text names none. Quoted as the
// file quotes it, with backslash escapes.
std::filesystem::path XdgDocumentsDir(std::string_view userDirs, const std::filesystem::path& home);
#endif

}  // namespace kvor
