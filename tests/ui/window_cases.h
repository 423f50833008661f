// The cases of the window's actions, written once against a window under test: over FormState
// (form_actions_test.cpp), over the Qt window on the offscreen platform and over the Win32
// window under Wine in the windows' own tests; those of a real window only over the two
// windows. Each case starts from a window just created (FormCreate has run, the settings hold
// their defaults).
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
  // The balloon of a window that keeps it as these four.
  template <class Shown> static std::optional<Balloon> BalloonOf(const std::optional<Shown>& b) {
    if (!b) return std::nullopt;
    return Balloon{b->at, b->kind, b->title, b->text};
  }

  virtual Controls& Form() = 0;
  virtual ScriptedDialogs& Dialogs() = 0;
  virtual ScriptedSender& Sender() = 0;
  // How often the error sound has played.
  virtual int ErrorSounds() const = 0;
  // The balloon tip on show, nothing when none shows.
  virtual std::optional<Balloon> ShownBalloon() const = 0;
  // What a control shows on the screen, read from its toolkit's own control rather than through
  // Form(): the text of an edit, a label or a list, a button's caption with the '&' before its
  // letter. Its hint as the mouse would show it.
  virtual std::string Shown(Control c) const = 0;
  virtual std::string ShownHint(Control c) const = 0;

  // The window handles what the program's own calls left waiting for its event loop.
  virtual void Settle() = 0;

  virtual void Click(Control button) = 0;           // Button1, 3..8, CheckBox1
  virtual void ClickTab(int page) = 0;              // a click on the tab of `page`, open or not
  virtual void Pick(Control list, int index) = 0;   // a user's pick in a list (its change handler)
  virtual void OpenList(Control list) = 0;          // the list is about to drop down (ComboBox19)
  virtual void Timer1Elapses() = 0;                 // Timer1's interval has ended
  // The user empties an edit or a combo and types `text` into it, key by key.
  virtual void Type(Control c, std::string_view text) = 0;
  // The user presses keys: "Ctrl+O", "Ctrl+S", "Alt+" and a letter ("Alt+п"), "Enter" (in the
  // control that has the focus), "Ctrl+Tab", "Ctrl+Shift+Tab", "Ctrl+PgUp", "Ctrl+PgDn".
  virtual void PressKeys(std::string_view keys) = 0;
  // The mouse comes into a control, and goes out of it again.
  virtual void MouseEnters(Control c) = 0;
  virtual void MouseLeaves(Control c) = 0;
  // Files handed to the window from outside at once, as on its command line.
  virtual void GiveFiles(const std::vector<std::filesystem::path>& files) = 0;
  // A file dragged onto the window and dropped there.
  virtual void Drop(const std::filesystem::path& file) = 0;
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

// What only a real window has: an event loop that goes on while a send's reports go out, and a
// list that stays open on the screen.
class RealWindowUnderTest : public WindowUnderTest {
 public:
  // The user clicks `button`, and the test goes on at once: a send that it starts is under way.
  virtual void ClickAndGoOn(Control button) = 0;
  // Runs the window's event loop until `done` holds or `ms` have passed; whether it holds.
  virtual bool RunUntil(const std::function<bool()>& done, int ms) = 0;
  // Whether the window still handles its events: its own timer or a message to it.
  virtual bool HandlesItsEvents() = 0;
  virtual bool Sending() const = 0;
  // Whether the window is still open (not closed).
  virtual bool IsOpen() const = 0;
  // Whether the list of `list` is dropped down; a list left open is closed with Escape.
  virtual bool ListOpen(Control list) const = 0;
  virtual void CloseOpenList() = 0;

  // The ways a user chooses another series in the series selector while it has the focus.
  enum class SeriesChoice {
    Down,   // the Down key
    End,    // the End key
    Digit,  // the key "3"
    Wheel,  // the mouse wheel turned down by one notch
    List,   // a click that opens the list
  };
  virtual void ChooseSeries(SeriesChoice way) = 0;
};

// The scripted dialogs and sender of a window under test.
template <class Interface> class Scripted : public Interface {
 public:
  ScriptedDialogs& Dialogs() override { return dialogs_; }
  ScriptedSender& Sender() override { return sender_; }

 protected:
  ScriptedDialogs dialogs_;
  ScriptedSender sender_;
};

// A real window (either toolkit's TForm1) that sends to the scripted sender and asks the
// scripted dialogs; what is left to its runner is how a user acts on it.
template <class Window> class ScriptedRealWindow : public Scripted<RealWindowUnderTest> {
 public:
  explicit ScriptedRealWindow(Window& window) : window_(window) {
    sender_.window = &window_;
    window_.SetControllerLink(&sender_);
    window_.SetDialogs(&dialogs_);
  }

  Controls& Form() override { return window_; }
  int ErrorSounds() const override { return window_.ErrorSoundCount(); }
  bool Sending() const override { return window_.Sending(); }

 protected:
  Window& window_;
};

// A case took every answer it scripted (at the end of each case).
void ExpectEveryScriptedAnswerTaken(WindowUnderTest& w);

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
  X(TheChoiceOfControllerSaysWhenEachLastReceivedSettings) \
  X(TypingStopsAtTheMaxLength) \
  X(TypedTextOfAComboSelectsTheItemOfThatText) \
  X(ErrorSignalFocusesTheControl) \
  X(UserPicksAndClicksReachTheHandlers) \
  X(TabChosenByTheUserNamesTheExtraStopPoints) \
  X(ChannelHintOnMouseEnter) \
  X(AFileDroppedOntoTheWindowOpensAsOpenDoes) \
  X(AFileDroppedThatCannotBeOpenedSaysWhyAndChangesNothing)

// The cases of the real windows only: what goes on while a send is under way, and a list open
// on the screen.
#define KVOR_REAL_WINDOW_CASES(X) \
  X(TheWindowAnswersWhileTheReportsGoOut) \
  X(AWindowClosedWhileSendingClosesOnceTheSendHasEnded) \
  X(SeriesSelectorTakesTheSeriesOnShowBeforeEveryChoice)

#define KVOR_DECLARE_WINDOW_CASE(name) void name(WindowUnderTest& w);
KVOR_WINDOW_CASES(KVOR_DECLARE_WINDOW_CASE)
#undef KVOR_DECLARE_WINDOW_CASE
#define KVOR_DECLARE_REAL_WINDOW_CASE(name) void name(RealWindowUnderTest& w);
KVOR_REAL_WINDOW_CASES(KVOR_DECLARE_REAL_WINDOW_CASE)
#undef KVOR_DECLARE_REAL_WINDOW_CASE

}  // namespace window_cases
}  // namespace kvor
