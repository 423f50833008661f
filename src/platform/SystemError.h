// The reasons that the system gives for a failed file operation, in the program's language:
// one text per reason, whichever system and whichever call gave it.
#pragma once

#include <string>

namespace kvor {

// The reason for `err` (an errno value) in Russian; an unusual one gets its number.
std::string SystemErrorText(int err);

// The reason that a path names a folder, a pipe or a device instead of a file.
std::string NotAFileText(bool folder);

// The reason that no file can be made in `folder` (UTF-8, as the user named it).
std::string FolderNotWritableText(const std::string& folder);

#ifdef _WIN32
// The reason for a Windows error code: the same text as for the errno value that means the
// same; an unusual code by its number, with the system's own words.
std::string WindowsErrorText(unsigned long code);
#endif

}  // namespace kvor
