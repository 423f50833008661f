// The cases of the window's actions, written once against a window under test: over FormState
// here, over the real window on the offscreen platform in the window's own tests. Each case
// starts from a window just created (FormCreate has run, the settings hold their defaults).
#pragma once

#include <deque>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Utf8Path.h"
#include "ui/Controls.h"
#include "ui/Kvor_config_actions.h"
#include "ui_test_support.h"

namespace kvor {

// The controllers' side of a window's sends, from a script: what each search finds and how each
// send goes, with a record of what the window asked.
class ScriptedSender final : public ControllerLink {
 public:
  // How one send goes: the reports before `from` are delivered, the rest fail with `error`
  // (None: all delivered). NoDevice: no device was there at all.
  struct Answer {
    Answer(LinkError e = LinkError::None, std::size_t f = 0) : error(e), from(f) {}
    LinkError error;
    std::size_t from;
  };
  struct Call {
    SendRequest asked;
    ControllerSettings settings;  // what the send was given
    std::optional<FoundDevice> device;
    Picture pictureDuringSend;  // what Image1 showed while the send ran
    std::thread::id thread;     // where it ran
  };

  // What each search finds, in turn; when none is left, ReadyController(0) alone.
  std::deque<DeviceSearch> searches;
  // How each send goes, in turn; when none is left, every report is delivered.
  std::deque<Answer> answers;
  std::vector<Call> calls;
  int searchesMade = 0;
  // The window whose picture is recorded; set by the harness.
  const Controls* window = nullptr;
  // Runs inside every send, on its thread (a test holds the send there).
  std::function<void()> duringSend;

  DeviceSearch Search() override;
  SendResult Send(const SendRequest& asked, const ControllerSettings& settings,
                  const DeviceSearch& search, const SendTarget& target) override;

  // A controller as a search finds it: /dev/hidraw<n>, port 1-<n>.
  static FoundDevice ReadyController(int n, std::string serial = {});
  static DeviceSearch Found(std::vector<FoundDevice> devices);
};

// Holds a send inside the scripted link until the test lets it go: at most 10 s, so that a
// window that waited for its send is not held for ever, only long enough to fail the test.
class SendGate {
 public:
  explicit SendGate(ScriptedSender& sender);
  ~SendGate() { Release(); }
  SendGate(const SendGate&) = delete;
  SendGate& operator=(const SendGate&) = delete;
  bool Entered();  // the send is inside
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false, released_ = false;
};

// A link whose search fails as no link should.
class FailingLink final : public ControllerLink {
 public:
  DeviceSearch Search() override;
  SendResult Send(const SendRequest&, const ControllerSettings&, const DeviceSearch&,
                  const SendTarget&) override {
    return {};
  }
};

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
  // The user empties an edit or a combo and types `text` into it, key by key.
  virtual void Type(Control c, std::string_view text) = 0;
  // The user presses keys: "Ctrl+O", "Ctrl+S", "Alt+" and a letter ("Alt+п"), "Enter" (in the
  // control that has the focus).
  virtual void PressKeys(std::string_view keys) = 0;
  // Files handed to the window from outside at once, as on its command line.
  virtual void GiveFiles(const std::vector<std::filesystem::path>& files) = 0;
  // The user closes the window; whether it closed (a window that closed is used no more).
  virtual bool Close() = 0;

  // The entries of a control's context menu, opened by a right click on the control and closed
  // again; the menu of an edit box has the usual editing entries as well.
  struct MenuEntry {
    std::string label;
    bool enabled;
  };
  virtual std::vector<MenuEntry> ContextMenu(Control at) = 0;
  // Opens the context menu of `at` from the keyboard (Shift+F10) and chooses the entry whose
  // label begins with `label`.
  virtual void ChooseFromContextMenu(Control at, std::string_view label) = 0;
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
  X(SendSaysWhatWasDeliveredAndWhatNot) \
  X(SendAsksWhichControllerWhenSeveral) \
  X(SendWithTheChoiceCancelledSendsNothing) \
  X(SendTakesTheSettingsAsTheyWereAtTheClick) \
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
  X(OpenAFileWithoutSettingsAsksFirst) \
  X(OpenAFileCutShortNamesTheGroupsItLacked) \
  X(SaveOverAFileOthersMayReadWarns) \
  X(FileDialogsStartWithTheFileLastOpenedOrSaved) \
  X(SensorIdResetWithOneLowerCaseId) \
  X(SeriesSelectorTakesAndShows) \
  X(PidSourceFromT1ToAin1) \
  X(PidSourceChangeRefused) \
  X(CalculatorDesignInputs) \
  X(CalculatorLimits) \
  X(CalculatorStopsAtANonNumber) \
  X(CalculatorRefusesEqualVoltages) \
  X(AnEditableListTakesOnlyItsItems) \
  X(ValuesThatWouldBeStoredOtherwiseAreRefused) \
  X(TextFieldsRefuseWhatTheyCantHoldNamingIt) \
  X(AnEmptyBoxSaysSo) \
  X(CalculatorSaysItsResultWasLimited) \
  X(SaveSaysATargetThatCantBeWrittenBeforeAsking) \
  X(KeysOfTheSidePanel) \
  X(SeveralGivenFilesOpenTheFirst) \
  X(SetFromTheReadmesTextGivesWhatTheWindowTakes) \
  X(TheTitleNamesTheFileAndMarksAChange) \
  X(ClosingWithChangedValuesAsks) \
  X(ClosingAfterASaveAsksNothing) \
  X(SaveChosenInTheQuestionSavesFirst) \
  X(OpenAsksBeforeChangedValuesAreReplaced) \
  X(ValuesThatDifferFromTheirDefaultsAreMarked) \
  X(TheContextMenuOffersTheDefaultAndTheFilesValue) \
  X(TheLineTellsWhetherTheControllerHoldsTheValues) \
  X(AfterASendClosingAsksNothing) \
  X(TheContextMenuOffersTheValueLastSent) \
  X(ASendThatCannotBeRecordedStillGoesOut) \
  X(TheChoiceOfControllerSaysWhenEachLastReceivedSettings)

#define KVOR_DECLARE_WINDOW_CASE(name) void name(WindowUnderTest& w);
KVOR_WINDOW_CASES(KVOR_DECLARE_WINDOW_CASE)
#undef KVOR_DECLARE_WINDOW_CASE

}  // namespace window_cases
}  // namespace kvor
