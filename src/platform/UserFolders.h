// UserFolders: where a user keeps his files, for the file dialogs to start in.
#pragma once

#include <filesystem>
#include <string_view>

namespace kvor {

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
