// Kvor_config: the main window TForm1 over Windows' own controls.
//
// The window is built row by row from the layout table (ui/Layout.h): one window handle per
// row, the control's dialog id being kControlIdBase + its index. It implements Controls over
// these handles and WindowDialogs over the common dialogs and message boxes, and hands the
// user's actions to the toolkit-free handlers (ui/Kvor_config_logic.h,
// ui/Kvor_config_actions.h). What the program sets through Controls raises no handler: Windows
// notifies a change only when the user makes it (CB_SETCURSEL, BM_SETCHECK and TCM_SETCURSEL
// send no notification), and the handlers listen to nothing else.
//
// Every place, size and font of the table is for 96 DPI; the window scales them by its own DPI
// and again on WM_DPICHANGED.
//
// The window starts with the frame, the tab control with its pages and the side panel; the
// controls of a page are made when the page is first shown, or when the program first needs
// one of them on screen: a control that it focuses or points a balloon at (a refusal, say)
// comes with its page. Nothing is made in the background, so a page the user never opens
// costs nothing. Until a control's window is made, what the program sets and reads of it is
// held in memory (a FormState) and given to the window when it is made: Controls behaves the
// same whether it is made or not, and the user can't reach a control before his page is on
// show.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/Controls.h"
#include "ui/FormState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"

namespace kvor {

// The dialog id of a named control; unnamed static texts have no id of their own.
inline constexpr int kControlIdBase = 1000;
// Timer1's timer id on the window.
inline constexpr UINT_PTR kTimer1Id = 1;
// The timer that takes a notice balloon away.
inline constexpr UINT_PTR kNoticeTimerId = 2;
// Posted to the window when background work has ended: its answer is waiting.
inline constexpr UINT kWorkDoneMessage = WM_APP + 1;
// The list of the question which controller, and its dialog's title.
inline constexpr int kControllerListId = 100;

// The decimal separator of the user's regional settings (GetLocaleInfoEx).
std::string UserDecimalSeparator();

class TForm1 final : public Controls, public WindowDialogs, public BackgroundWork {
 public:
  // Creates the window from its design (hidden) and runs FormCreate. Numbers are shown and
  // read with `decimalSeparator`, the user's by default.
  explicit TForm1(std::string decimalSeparator = UserDecimalSeparator());
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  void Show(int how = SW_SHOWNORMAL);
  // Closing the window ends the program's message loop (RunMessageLoop).
  void QuitWhenClosed() { quitWhenClosed_ = true; }
  // The window's keyboard, for the message loop: Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and
  // Ctrl+PgUp choose the next or previous tab; Tab, Shift+Tab, the arrows of a radio group,
  // Enter and Space on the focused button as in a dialog. True when the message was handled.
  bool PreTranslate(MSG& msg);
  // A file handed to the window from outside (the command line, a drop) opens as "Открыть"
  // opens it; a message box says why one can't be opened.
  void OpenFromOutside(const std::filesystem::path& file);
  // Several at once (the command line): the first, and a message names the others.
  void OpenFromOutside(std::span<const std::filesystem::path> files);

  // ----- Controls
  std::string Caption() const override;
  void SetCaption(std::string_view text) override;
  std::string DecimalSeparator() const override { return decimalSeparator_; }
  std::string Text(Control c) const override;
  void SetText(Control c, std::string_view text) override;
  int ItemIndex(Control c) const override;
  void SetItemIndex(Control c, int index) override;
  std::vector<std::string> Items(Control c) const override;
  void SetItems(Control c, std::span<const std::string> items) override;
  bool Checked(Control c) const override;
  void SetChecked(Control c, bool checked) override;
  bool Enabled(Control c) const override;
  void SetEnabled(Control c, bool enabled) override;
  std::string Hint(Control c) const override;
  void SetHint(Control c, std::string_view text) override;
  void SelectAll(Control c) override;
  std::string SelectedText(Control c) const override;
  Control Focused() const override;
  void SetFocus(Control c) override;
  int ActivePage() const override;
  void SetActivePage(int page) override;
  Picture ShownPicture() const override { return picture_; }
  void ShowPicture(Picture picture) override;
  bool Timer1Running() const override { return timer1Running_; }
  void StartTimer1() override;
  void StopTimer1() override;
  void ErrorSound() override;
  void ShowBalloon(Control at, BalloonKind kind, std::string_view title,
                   std::string_view text) override;
  void HideBalloon(Control at) override;
  bool Marked(Control c) const override;
  void SetMarked(Control c, bool marked) override;

  // ----- WindowDialogs
  std::optional<std::filesystem::path> RunOpenDialog(const std::filesystem::path& start) override;
  std::optional<std::filesystem::path> RunSaveDialog(const std::filesystem::path& start) override;
  bool AskYesNo(std::string_view question) override;
  // A task dialog with the three buttons; where the system has none, a message box with Yes,
  // No and Cancel that says which is which.
  SaveChoice AskSaveChanges(std::string_view question) override;
  void ShowNotice(std::string_view message) override;
  void Beep() override;
  void ShowError(std::string_view message) override;
  std::optional<std::size_t> ChooseController(std::string_view question,
                                              std::span<const std::string> rows) override;

  // ----- BackgroundWork: a thread of the window's own; `done` comes through the message loop.
  void RunInBackground(std::function<void()> work,
                       std::function<void(std::exception_ptr)> done) override;

  // ----- the window's parts
  HWND Handle() const { return hwnd_; }
  // The window of a named control; nullptr for Control::None and for a control of a page whose
  // controls are not made yet.
  HWND Window(Control c) const;
  // Whether the controls of a page are made; whether those of every page are.
  bool PageMade(int page) const;
  bool AllPagesMade() const;
  // The named control of a window (or of a window inside it, such as a combo's edit).
  Control ControlOf(HWND hwnd) const;
  HWND ToolTips() const { return tooltips_; }
  // ImageList1: picture 0 (success) and 1 (failure), 16 x 16 with a mask.
  HIMAGELIST ImageList1() const { return imageList1_; }
  // The DPI by which places, sizes and fonts are scaled.
  int Dpi() const { return dpi_; }
  // A length of the design (96 DPI) at the window's DPI.
  int Scaled(int pixels) const;
  int Timer1Interval() const { return timer1Interval_; }
  // A running Timer1 goes on with the new interval from now.
  void SetTimer1Interval(int ms);

  // How Send reaches the controllers: the program's link unless the window is given another
  // (nullptr: the program's again).
  void SetControllerLink(ControllerLink* link) { send_.SetLink(link); }
  // Whether a send is under way (its reports go out on a thread of their own).
  bool Sending() const { return send_.Running(); }
  WindowSend& Send() { return send_; }
  // The dialogs that Save, Open and the calculator ask through: the window's own, or others
  // (nullptr: the window's own again).
  void SetDialogs(WindowDialogs* dialogs) { dialogs_ = dialogs; }
  // How often the error sound has played.
  int ErrorSoundCount() const { return errorSounds_; }
  // The balloon tip on show, if any, and its window (a tracking tooltip, made for the first
  // balloon; nullptr before).
  struct BalloonState {
    Control at;
    BalloonKind kind;
    std::string title;
    std::string text;
  };
  const std::optional<BalloonState>& Balloon() const { return balloon_; }
  HWND BalloonWindow() const { return balloonTip_; }
  // The mark of a control's value, nullptr while it was never marked (or its page is not made).
  HWND Mark(Control c) const { return c == Control::None ? nullptr : marks_[Slot(c)]; }
  // The context menu of a control that shows a field (ValueChoices, and for a box one types
  // into the usual editing entries below them), at `screen`; at the control's lower left
  // corner for the keyboard's menu. Runs until the user has chosen or closed it.
  void ShowValueMenu(Control c, std::optional<POINT> screen);

 private:
  struct Row {
    const ControlSpec* spec;
    HWND hwnd;
  };
  // A control whose window the program watches itself (subclassed).
  struct Watched {
    TForm1* form;
    Control control;
    bool mouseInside;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK SeriesSelectorProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                             UINT_PTR id, DWORD_PTR data);
  static LRESULT CALLBACK MouseEnterProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                         DWORD_PTR data);
  // The window of a value's control (or a combo's edit): its context menu is the value's.
  static LRESULT CALLBACK ValueMenuProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                        DWORD_PTR data);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

  void Build();
  HWND Create(const ControlSpec& s, HWND parent);
  // The page whose controls a row is one of; -1 for the frame's rows, the pages themselves
  // and the side panel.
  static int RowPage(const ControlSpec& s);
  void MakeRow(const ControlSpec& s);
  void MakePage(int page);
  // Gives a control just made the state held in memory for it.
  void Restore(const ControlSpec& s);
  bool Made(Control c) const { return c != Control::None && hwnds_[Slot(c)] != nullptr; }
  static std::size_t Slot(Control c) { return static_cast<std::size_t>(ControlIndex(c)); }
  HWND MakeBalloonTip();
  RECT PlaceOf(const ControlSpec& s) const;
  void Arrange();  // places, sizes and fonts anew at dpi_
  // The rows of tabs at dpi_: tabRowsExtra_, and the tab control and its pages placed by it.
  void MeasureTabRows();
  // A sensor id typed in lower case is taken in upper case.
  void TakeInUpperCase(HWND edit);
  void KeepDefaultLookOnFocus();
  void PlaceWindow();
  void SetEditMargins(HWND edit) const;
  HFONT Font(const FontSpec& spec);
  void FreeFonts(std::vector<std::pair<FontSpec, HFONT>>& fonts);
  void MakeImageList();

  void OnCommand(HWND from, int id, int code);
  void OnTabChosen();
  void ChooseTab(int delta);
  void ShowPageWindows();
  bool SeriesSelectorChoosing();
  void PaintPicture(const DRAWITEMSTRUCT& item);
  LRESULT ControlColour(UINT msg, HDC dc, HWND from);
  void AddTool(HWND tool);
  void PlaceMark(Control c);
  // The value control whose window (or a window inside it) `hwnd` is, Control::None for any other.
  Control ValueControlOf(HWND hwnd) const;
  void DroppedFiles(HDROP drop);
  void WorkDone();

  // Runs one handler; an error that escapes it is shown and the window goes on.
  template <class Handler> void Run(Handler&& handler);
  WindowDialogs& Dialogs() { return dialogs_ != nullptr ? *dialogs_ : *this; }
  const ControlSpec& Spec(Control c) const { return LayoutOf(c); }
  HWND Require(Control c, bool ok(ControlKind), const char* what) const;
  // The window of a control that the user may reach now: its page is made first.
  HWND Reachable(Control c);
  void SetEditText(Control c, HWND edit, std::string_view text);

  HWND hwnd_ = nullptr;
  HWND tooltips_ = nullptr;
  HWND balloonTip_ = nullptr;
  std::optional<BalloonState> balloon_;
  std::array<HWND, kControlCount> hwnds_{};
  std::array<HWND, kControlCount> marks_{};
  std::array<bool, kControlCount> marked_{};
  // While the program sets a control, what the control says of it is no typing of the user's
  // (an edit box says EN_CHANGE for any new text).
  int programSets_ = 0;
  struct ProgramSets {
    explicit ProgramSets(TForm1& f) : form(f) { ++form.programSets_; }
    ~ProgramSets() { --form.programSets_; }
    ProgramSets(const ProgramSets&) = delete;
    ProgramSets& operator=(const ProgramSets&) = delete;
    TForm1& form;
  };
  bool menuKeyDown_ = false;  // the key that opened a value's menu is still down
  std::array<std::string, kControlCount> hints_{};
  std::vector<Row> rows_;
  // The state of the controls whose windows are not made yet.
  FormState held_;
  std::array<bool, kPageCount> pageMade_{};
  std::vector<std::pair<FontSpec, HFONT>> fonts_;
  std::array<Watched, 3> watched_{};
  int dpi_ = 96;
  std::string decimalSeparator_;
  Picture picture_ = Picture::None;
  HIMAGELIST imageList1_ = nullptr;
  bool timer1Running_ = false;
  int timer1Interval_ = 0;
  bool seriesChecked_ = false;  // the series selector's check ran for the list about to open
  bool quitWhenClosed_ = false;
  bool settingText_ = false;  // the program sets an edit's text (no user's typing)
  int tabRowsExtra_ = 0;      // pixels at dpi_ that the rows of tabs beyond one take
  WindowDialogs* dialogs_ = nullptr;
  std::thread worker_;  // the last background work; joined before the next and at the end
  std::mutex doneMutex_;
  std::deque<std::function<void()>> done_;  // answers of background work, for the window's thread
  WindowSend send_{*this};
  int errorSounds_ = 0;
};

// Runs the program's message loop until the window is closed; the program's exit code.
int RunMessageLoop(TForm1& form);

// The error dialog for an error that escaped a handler: its message, empty for an error that
// carries none, under the program's caption.
void ShowErrorDialog(HWND owner, std::string_view message);
// Inside a catch block: the message of the error being handled (what() of a std::exception,
// empty for anything else).
std::string CurrentErrorMessage();

}  // namespace kvor
