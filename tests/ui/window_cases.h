// The cases of the window's actions, written once against a window under test: over FormState
// here, over the real window on the offscreen platform in the window's own tests. Each case
// starts from a window just created (FormCreate has run, the settings hold their defaults).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Def_global.h"
#include "ui/Controls.h"
#include "ui/Kvor_config_actions.h"
#include "ui_test_support.h"

namespace kvor {

// A sender that answers from a script and records what the window asked of it.
class ScriptedSender {
 public:
  struct Call {
    SendMode mode;
    int tab;
    bool voltmeter;
    Picture pictureDuringSend;  // what Image1 showed while the send ran
    std::vector<std::uint8_t> packets;  // what the send would deliver (SendPacketBytes)
  };

  // Answers in turn; when none is left, every packet is delivered.
  std::deque<SendReport> answers;
  std::vector<Call> calls;
  // The window whose picture is recorded; set by the harness.
  const Controls* window = nullptr;

  SendReport operator()(SendMode mode, int tab, bool voltmeter);
  SettingsSender AsSender() {
    return [this](SendMode m, int t, bool v) { return (*this)(m, t, v); };
  }
};

// The packets that a send of `mode` (of tab `tab`) delivers, encoded from `settings`, one after
// the other; their sequence numbers are 0, the rest byte for byte what the controller gets.
std::vector<std::uint8_t> SendPacketBytes(const ControllerSettings& settings, SendMode mode, int tab,
                                          bool voltmeter);

// What a test can do with a window: look at its controls, answer its dialogs, and act as the
// user does. Setting a control through Form() is no user action and raises no handler.
class WindowUnderTest {
 public:
  virtual ~WindowUnderTest() = default;

  // The balloon tip on show.
  struct Balloon {
    Control at;
    BalloonKind kind;
    std::string title;
    std::string text;
  };

  virtual Controls& Form() = 0;
  virtual ScriptedDialogs& Dialogs() = 0;
  virtual ScriptedSender& Sender() = 0;
  // How often the error sound has played.
  virtual int ErrorSounds() const = 0;
  // The balloon tip on show, nothing when none shows.
  virtual std::optional<Balloon> ShownBalloon() const = 0;

  virtual void Click(Control button) = 0;           // Button1, 3..8
  virtual void Pick(Control list, int index) = 0;   // a user's pick in a list (its change handler)
  virtual void OpenList(Control list) = 0;          // the list is about to drop down (ComboBox19)
  virtual void Timer1Elapses() = 0;                 // Timer1's interval has ended
};

// A folder of its own in the system's temporary folder, removed with everything in it. Paths
// are UTF-8, as the program's file functions take them.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(std::string_view name) const;
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path dir_;
};

// A UTF-8 path as a path (a narrow string would be read in the system's code page on Windows).
std::filesystem::path Utf8Path(std::string_view utf8);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Makes a file read-only: no write permission (POSIX), the read-only attribute (Windows).
void MakeReadOnly(const std::string& path);

// ----- the cases ----------------------------------------------------------------------------
namespace window_cases {

// Every case, once: each runner expands this list into its own tests.
#define KVOR_WINDOW_CASES(X) \
  X(SendWithNoController) \
  X(SendOneTabWithTheVoltmeter) \
  X(SendRefusedOnTab5WhileTab0IsOpen) \
  X(TabShownForTheFirstTimeThenSaveAndSend) \
  X(SaveDecliningTheOverwriteLeavesTheFile) \
  X(SaveCancelledStillShowsTheSettings) \
  X(SaveThenOpenGivesTheSameSettingsAndSeries1) \
  X(SaveWhoseWriteFailsLeavesTheOldFile) \
  X(SaveToAFileThatCannotBeCreatedBeeps) \
  X(SaveRefusedByTheValidationAsksNothing) \
  X(SaveOfATextThatSpellsATagWritesNothing) \
  X(OpenAReadOnlyFile) \
  X(OpenAFileThatCannotBeOpenedChangesNothing) \
  X(OpenCancelledSetsTheContactLabels) \
  X(FileDialogsStartWithTheFileLastOpenedOrSaved) \
  X(SensorIdResetWithOneLowerCaseId) \
  X(SeriesSelectorTakesAndShows) \
  X(PidSourceFromT1ToAin1) \
  X(PidSourceChangeRefused) \
  X(CalculatorDesignInputs) \
  X(CalculatorLimits) \
  X(CalculatorStopsAtANonNumber) \
  X(CalculatorRefusesEqualVoltages)

#define KVOR_DECLARE_WINDOW_CASE(name) void name(WindowUnderTest& w);
KVOR_WINDOW_CASES(KVOR_DECLARE_WINDOW_CASE)
#undef KVOR_DECLARE_WINDOW_CASE

}  // namespace window_cases
}  // namespace kvor
