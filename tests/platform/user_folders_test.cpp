/*
 * Checks where the program looks for its per-user folders, by setting environment variables and
 * comparing the paths that result. Environment sets each variable through Put and remembers what
 * was there, so that a test leaves the process as it found it. Windows and the XDG systems have
 * separate tests, as they read different variables. With no usable variable the path is empty,
 * which callers have to expect. The user-dirs parser gets its text and home folder as arguments
 * and needs no environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/UserFolders.h"

namespace kvor {
namespace {

#ifdef _WIN32
void Put(const char* name, const std::optional<std::string>& value) {
  _putenv_s(name, value ? value->c_str() : "");  // an empty value removes the variable
}
#else
void Put(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}
#endif

// The environment as a case wants it, put back as it was afterwards.
class Environment {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    // The old value is copied before Put runs, since changing the environment may invalidate the
    // pointer from getenv.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    Put(name, value);
  }
  ~Environment() {
    // Undone last to first: a variable set twice, as APPDATA is below, has its original value in
    // the earlier entry, which must be written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Put(it->first, it->second);
  }

 private:
  // Names are kept as bare pointers, so Set needs names that outlive this object, such as
  // literals.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

#ifdef _WIN32
TEST(UserFolders, TheProfilesFoldersWithTheSystemsSeparators) {
  Environment env;
  env.Set("APPDATA", "C:\\Users\\masha\\AppData\\Roaming");
  env.Set("LOCALAPPDATA", "C:\\Users\\masha\\AppData\\Local");
  EXPECT_EQ(UserConfigPath("kvor-configurator/start-values.ini"),
            "C:\\Users\\masha\\AppData\\Roaming\\kvor-configurator\\start-values.ini");
  EXPECT_EQ(UserStatePath("kvor-configurator/sends"), "C:\\Users\\masha\\AppData\\Local\\kvor-configurator\\sends");
  env.Set("APPDATA", std::nullopt);
  env.Set("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(UserConfigPath("a"), "");
  EXPECT_EQ(UserStatePath("a"), "");
}
#else
TEST(UserFolders, TheXdgFoldersWhenAbsoluteElseTheirPlacesInTheHomeFolder) {
  const struct {
    std::optional<std::string> xdgConfig, xdgState, home;
    std::string config, state;
  } cases[] = {
      {"/x/config", "/x/state", "/home/masha", "/x/config/kvor/f", "/x/state/kvor/f"},
      {std::nullopt, std::nullopt, "/home/masha", "/home/masha/.config/kvor/f", "/home/masha/.local/state/kvor/f"},
      // A relative XDG folder is to be ignored.
      {"config", "state", "/home/masha", "/home/masha/.config/kvor/f", "/home/masha/.local/state/kvor/f"},
      {std::nullopt, std::nullopt, std::nullopt, "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one case's variables are put back before the next sets its own.
    Environment env;
    env.Set("XDG_CONFIG_HOME", c.xdgConfig);
    env.Set("XDG_STATE_HOME", c.xdgState);
    env.Set("HOME", c.home);
    EXPECT_EQ(UserConfigPath("kvor/f"), c.config) << c.home.value_or("(no HOME)");
    EXPECT_EQ(UserStatePath("kvor/f"), c.state) << c.home.value_or("(no HOME)");
  }
}

TEST(UserFolders, TheDocumentsFolderThatUserDirsNames) {
  const std::filesystem::path home = "/home/masha";
  EXPECT_EQ(XdgDocumentsDir("XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", home), "/home/masha/Документы");
  EXPECT_EQ(XdgDocumentsDir("# x\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\r\n", home), "/srv/docs");
  EXPECT_EQ(XdgDocumentsDir("XDG_DOCUMENTS_DIR=\"$HOME/My\\ Docs\"", home), "/home/masha/My Docs");
  EXPECT_EQ(XdgDocumentsDir("XDG_DOCUMENTS_DIR=\"relative\"\nXDG_MUSIC_DIR=\"$HOME/Music\"", home), "");
  EXPECT_EQ(XdgDocumentsDir("", home), "");
}
#endif

}  // namespace
}  // namespace kvor
