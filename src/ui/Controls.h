// Controls: the window's controls by name, and what the window's code may ask of them.
//
// The display, the validation and the window's handlers are written against `Controls`, never
// against a toolkit. The Qt window implements it over its widgets (each widget's objectName is
// the control's name), the Win32 window over its window handles; `FormState` implements it in
// memory for tests and for kvorcfg.
//
// Contract for every implementation:
// - Whatever the program sets through this interface raises none of the window's handlers.
//   Only what the user does raises them (a pick in a list, a click, a tab chosen by the user).
// - Texts are UTF-8.
// - A list's item index is -1 when nothing is selected; setting an index outside the items
//   leaves nothing selected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvor {

// Every named control of the main window. The static texts beside the controls have no names;
// they are unnamed rows of the layout table (Layout.h).
#define KVOR_CONTROL_LIST(X)                                                                     \
  /* edit boxes (the window has no Edit65) */                                                    \
  X(Edit1) X(Edit2) X(Edit3) X(Edit4) X(Edit5) X(Edit6) X(Edit7) X(Edit8) X(Edit9) X(Edit10)     \
  X(Edit11) X(Edit12) X(Edit13) X(Edit14) X(Edit15) X(Edit16) X(Edit17) X(Edit18) X(Edit19)      \
  X(Edit20) X(Edit21) X(Edit22) X(Edit23) X(Edit24) X(Edit25) X(Edit26) X(Edit27) X(Edit28)      \
  X(Edit29) X(Edit30) X(Edit31) X(Edit32) X(Edit33) X(Edit34) X(Edit35) X(Edit36) X(Edit37)      \
  X(Edit38) X(Edit39) X(Edit40) X(Edit41) X(Edit42) X(Edit43) X(Edit44) X(Edit45) X(Edit46)      \
  X(Edit47) X(Edit48) X(Edit49) X(Edit50) X(Edit51) X(Edit52) X(Edit53) X(Edit54) X(Edit55)      \
  X(Edit56) X(Edit57) X(Edit58) X(Edit59) X(Edit60) X(Edit61) X(Edit62) X(Edit63) X(Edit64)      \
  X(Edit66) X(Edit67) X(Edit68) X(Edit69) X(Edit70) X(Edit71) X(Edit72) X(Edit73) X(Edit74)      \
  X(Edit75) X(Edit76) X(Edit77) X(Edit78)                                                        \
  /* lists and combo boxes */                                                                    \
  X(ComboBox1) X(ComboBox2) X(ComboBox3) X(ComboBox4) X(ComboBox5) X(ComboBox6) X(ComboBox7)     \
  X(ComboBox8) X(ComboBox9) X(ComboBox10) X(ComboBox11) X(ComboBox12) X(ComboBox13)              \
  X(ComboBox14) X(ComboBox15) X(ComboBox16) X(ComboBox17) X(ComboBox18) X(ComboBox19)            \
  X(ComboBox20) X(ComboBox21) X(ComboBox22) X(ComboBox23) X(ComboBox24) X(ComboBox25)            \
  X(ComboBox26) X(ComboBox27) X(ComboBox28) X(ComboBox29) X(ComboBox30) X(ComboBox31)            \
  X(ComboBox32) X(ComboBox33) X(ComboBox34) X(ComboBox35) X(ComboBox36) X(ComboBox37)            \
  X(ComboBox38)                                                                                  \
  /* check boxes, radio buttons, push buttons, the result picture */                             \
  X(CheckBox1) X(CheckBox3) X(CheckBox5) X(RadioButton1) X(RadioButton2) X(Button1) X(Button3)   \
  X(Button4) X(Button5) X(Button6) X(Button7) X(Button8) X(Image1)                               \
  /* the tab control and its nine pages, in page order */                                        \
  X(PageControl1) X(Tab_ChanelT) X(Tab_FStop) X(Tab_Heater) X(Tab_Disp) X(Tab_Otbr)              \
  X(Tab_Discr) X(Tab_Press) X(Tab_PID) X(TabSheet1)                                              \
  /* panels */                                                                                   \
  X(Panel1) X(Panel2) X(Panel3) X(Panel4) X(Panel5) X(Panel6) X(Panel7) X(Panel8) X(Panel9)      \
  X(Panel10) X(Panel11) X(Panel12) X(Panel13) X(Panel14) X(Panel15) X(Panel16) X(Panel17)        \
  X(Panel18) X(Panel19) X(Panel20) X(Panel21) X(Panel22) X(Panel23) X(Panel24)                   \
  /* labels whose text the program changes */                                                    \
  X(Label104) X(Label105) X(Label106) X(Label107) X(Label108) X(Label109) X(Label110)            \
  X(Label111) X(Label118) X(Label119)

enum class Control : std::uint16_t {
#define KVOR_CONTROL_ENUM(name) name,
  KVOR_CONTROL_LIST(KVOR_CONTROL_ENUM)
#undef KVOR_CONTROL_ENUM
  // No control: an unnamed static text, the window itself as a parent, no focus.
  None
};

inline constexpr int kControlCount = static_cast<int>(Control::None);

constexpr int ControlIndex(Control c) { return static_cast<int>(c); }

// The control's name as in the window ("Edit14"); "" for Control::None.
const char* ControlName(Control c);
// The control of that exact name (case-sensitive), or nothing.
std::optional<Control> ControlByName(std::string_view name);

// What `Image1` shows: nothing, or picture 0 or 1 of ImageList1.
enum class Picture : std::int8_t { None = -1, Success = 0, Failure = 1 };

// A balloon tip: a small bubble over the window that points at one control and says something
// about it, so that it needs no room in the layout. The window shows one at a time; a new one
// replaces the one on show. How long it stays goes by its kind:
enum class BalloonKind : std::uint8_t {
  Refusal,  // error icon; why the control's value was refused and what is allowed; goes at the
            // user's next key press or mouse click
  Failure,  // error icon; stays until the program hides it (HideBalloon)
  Notice,   // information icon; goes by itself after kNoticeBalloonMs, or at the user's next key
            // press or mouse click
  Sent,     // information icon; stays until the program hides it, as Failure does
};
inline constexpr int kNoticeBalloonMs = 3000;

// The controls of the main window, keyed by name.
//
// Which calls apply to which kind of control (Layout.h gives the kinds):
// - Text / SetText: edit and masked edit (the text; a program's text is never cut to the max
//   length), label (its caption), list and combo (see below), push button, check box, radio
//   button and page (their caption).
// - List (drop-down list the user can only pick from): Text is the selected item's text, ""
//   when nothing is selected; SetText selects the item with exactly that text, or nothing.
// - Combo (editable: ComboBox9, ComboBox33): Text is the typed text; SetText sets it and the
//   item index becomes that of the item with exactly that text, or -1. SetItemIndex puts the
//   item's text into the box ("" for -1).
// - ItemIndex / SetItemIndex / Items / SetItems: lists and combos. SetItems replaces the items
//   and leaves nothing selected.
// - Checked / SetChecked: check boxes and radio buttons. Checking a radio button unchecks the
//   other radio buttons of its panel.
// - Enabled, Hint: every control. Focus: every control the user can type into or click.
class Controls {
 public:
  virtual ~Controls() = default;

  // The window's caption.
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view text) = 0;

  // The decimal separator of the user's locale (UTF-8), with which the window shows and reads
  // numbers: a comma in the Russian settings, a point in many others. The program never sets it.
  virtual std::string DecimalSeparator() const = 0;

  virtual std::string Text(Control c) const = 0;
  virtual void SetText(Control c, std::string_view text) = 0;

  virtual int ItemIndex(Control c) const = 0;
  virtual void SetItemIndex(Control c, int index) = 0;
  virtual std::vector<std::string> Items(Control c) const = 0;
  virtual void SetItems(Control c, std::span<const std::string> items) = 0;

  virtual bool Checked(Control c) const = 0;
  virtual void SetChecked(Control c, bool checked) = 0;

  virtual bool Enabled(Control c) const = 0;
  virtual void SetEnabled(Control c, bool enabled) = 0;

  // The hint (tool tip) shown when the mouse rests on the control.
  virtual std::string Hint(Control c) const = 0;
  virtual void SetHint(Control c, std::string_view text) = 0;

  // Edits and combos: selects the whole text, so that what the user types next replaces it;
  // the text selected, "" when none is. Setting the text leaves none selected.
  virtual void SelectAll(Control c) = 0;
  virtual std::string SelectedText(Control c) const = 0;

  // The control with the input focus, Control::None when no control of the window has it.
  virtual Control Focused() const = 0;
  // Gives the control the input focus. The caller brings its page to the front first.
  virtual void SetFocus(Control c) = 0;

  // The open page of PageControl1, 0..8 (Layout.h: PageIndex). Opening a page from the program
  // is no tab change by the user: PageControl1Change does not run.
  virtual int ActivePage() const = 0;
  virtual void SetActivePage(int page) = 0;

  // The result picture in Image1.
  virtual Picture ShownPicture() const = 0;
  virtual void ShowPicture(Picture picture) = 0;

  // Timer1 (WindowFrame().timerInterval): when its interval has elapsed the window calls
  // Timer1Timer. Starting it while it runs has no effect: the running interval goes on and is
  // not started again.
  virtual bool Timer1Running() const = 0;
  virtual void StartTimer1() = 0;
  virtual void StopTimer1() = 0;

  // The system's error sound (MessageBeep(MB_ICONERROR) on Windows, the platform's beep
  // elsewhere): half of the error signal, the other half being the focus.
  virtual void ErrorSound() = 0;

  // Shows a balloon tip pointing at control `at` (on its page, which the caller has brought to
  // the front), with a bold `title` (may be empty) above `text` (lines split at '\n'), in place
  // of any balloon on show.
  virtual void ShowBalloon(Control at, BalloonKind kind, std::string_view title,
                           std::string_view text) = 0;
  // Hides the balloon on show if it points at `at`; any other stays.
  virtual void HideBalloon(Control at) = 0;

  // The mark of a value that differs from its default: a small sign at the control's corner,
  // drawn over it, so that nothing moves or changes its size. It stays with its control (on
  // its page) until the program takes it away.
  virtual bool Marked(Control c) const = 0;
  virtual void SetMarked(Control c, bool marked) = 0;
};

// What the user answers when values that are neither saved nor sent would be replaced.
enum class SaveChoice : std::uint8_t { Save, DontSave, Cancel };

// The words of the windows' own questions.
inline constexpr const char* kWarningTitle = "Предупреждение";
inline constexpr const char* kSaveCaption = "Сохранить";
inline constexpr const char* kDontSaveCaption = "Не сохранять";
inline constexpr const char* kCancelCaption = "Отмена";

// The modal parts of the window that the actions Save and Open need. Kept apart from the
// controls: an implementation asks the user and waits for the answer.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;

  // OpenDialog1 (filter WindowFrame().dialogFilter): the chosen file, nothing when cancelled.
  // It starts with `start` (the file last opened or saved): in its folder, with its name in the
  // name box, selected, so that typing replaces it; with an empty `start`, in the user's
  // documents folder (DocumentsFolder) with an empty name box.
  virtual std::optional<std::filesystem::path> RunOpenDialog(const std::filesystem::path& start) = 0;
  // SaveDialog1 (same filter, starting the same way): the chosen file, with the default suffix
  // "kcfg" added to a name typed without an extension; nothing when cancelled.
  virtual std::optional<std::filesystem::path> RunSaveDialog(const std::filesystem::path& start) = 0;
  // A warning message box with the buttons Yes and No, No the default (Enter answers No); true
  // when the user chose Yes.
  virtual bool AskYesNo(std::string_view question) = 0;
  // A warning message box (kWarningTitle) with the buttons kSaveCaption, kDontSaveCaption and
  // kCancelCaption; Esc and closing the box are kCancelCaption.
  virtual SaveChoice AskSaveChanges(std::string_view question) = 0;
  // A message box that tells something and asks nothing (an information icon, one button).
  virtual void ShowNotice(std::string_view message) = 0;
  // The plain system beep.
  virtual void Beep() = 0;
  // The platform's error dialog, for an error that escaped a handler.
  virtual void ShowError(std::string_view message) = 0;
  // A modal list with OK and Cancel, titled kChooseControllerTitle, with `question` above the
  // rows, the first row selected: the row chosen, nothing when cancelled.
  virtual std::optional<std::size_t> ChooseController(std::string_view question,
                                                      std::span<const std::string> rows) = 0;
};

// How the window runs the slow part of an action (a send) without freezing: `work` runs on a
// thread of its own, then `done` on the window's thread, from its event loop, with the
// exception that escaped `work` (null when none). FormState's kvorcfg and tests run both at once.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  virtual void RunInBackground(std::function<void()> work,
                               std::function<void(std::exception_ptr)> done) = 0;
};

// Runs `work`; the exception that escaped it, null when none did.
std::exception_ptr RunCatching(const std::function<void()>& work);

// Runs work and done at once, on the caller's thread.
class RunAtOnce final : public BackgroundWork {
 public:
  void RunInBackground(std::function<void()> work,
                       std::function<void(std::exception_ptr)> done) override;
};

}  // namespace kvor
