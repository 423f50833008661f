// Kvor_config: the main window TForm1 in Qt Widgets.
//
// The window is built from the layout table (ui/Layout.h): one widget per row, objectName = the
// control's name. It implements Controls over these widgets and WindowDialogs over its dialogs,
// and hands the user's actions to the toolkit-free handlers (ui/Kvor_config_logic.h). What the
// program sets through Controls raises no handler: the setters block the widgets' signals.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QFileDialog>
#include <QLocale>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ui/Controls.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"

class QMenu;
class QLineEdit;
class QMimeData;

namespace kvor {

class BalloonTip;
class TForm1;
class FlatTabControl;

// A list whose opening is an event of its own: droppedDown() comes before the list opens, so
// that what it runs can still change what the list shows (ComboBox19).
//
// The series on show is taken when the list opens; a choice made without the list (arrow keys,
// Home/End, a typed digit, the mouse wheel) would show another series and drop what was typed
// for this one. Such a choice raises droppedDown() first as well. When what droppedDown() ran
// refused a value (RefuseChoice), the list stays closed and the choice does not happen: the
// refused series stays on show, its control focused, to be mended.
class DropDownComboBox final : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;
  // Called from a slot of droppedDown(): the choice about to be made is not made.
  void RefuseChoice() { refused_ = true; }

 signals:
  void droppedDown();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Raises droppedDown(); false when a slot refused the choice.
  bool AboutToChoose();

  bool refused_ = false;
};

// The files given among the program's arguments (Qt's own taken out), "--" before them
// skipped; none when none is given.
std::vector<std::filesystem::path> FilesFromArguments(const QStringList& arguments);
// The window has been shown: the file given on the command line, if any, is opened as soon as
// the event loop runs; of several, the first, and a message names the others (OpenGivenFiles).
void OpenFileFromArguments(TForm1& window, const QStringList& arguments);
// The file that a drag carries if it is one configuration file (*.kcfg) on this machine.
std::optional<std::filesystem::path> DroppedConfigFile(const QMimeData* data);

// The Qt font of a row's font: Times New Roman and Tahoma, or their look-alikes where those are
// not installed (Liberation Serif; Liberation Sans or DejaVu Sans).
QFont ToQFont(const FontSpec& spec);

class TForm1 final : public QWidget, public Controls, public WindowDialogs, public BackgroundWork {
  Q_OBJECT
 public:
  // Builds the window from its design and runs FormCreate. Numbers are shown and read with
  // `decimalSeparator`, the user's by default.
  explicit TForm1(QString decimalSeparator = QLocale::system().decimalPoint(),
                  QWidget* parent = nullptr);
  ~TForm1() override;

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
  bool Timer1Running() const override;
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
  SaveChoice AskSaveChanges(std::string_view question) override;
  void ShowNotice(std::string_view message) override;
  void Beep() override;
  void ShowError(std::string_view message) override;
  std::optional<std::size_t> ChooseController(std::string_view question,
                                              std::span<const std::string> rows) override;

  // ----- BackgroundWork: a thread of the window's own; `done` comes through the event loop.
  void RunInBackground(std::function<void()> work,
                       std::function<void(std::exception_ptr)> done) override;

  // The widget of a named control; nullptr for Control::None.
  QWidget* Widget(Control c) const;
  FlatTabControl* PageControl1() const;
  // ComboBox19, whose droppedDown() is the event "list opened".
  DropDownComboBox* ComboBox19() const;
  // The file dialogs, built when first asked for.
  QFileDialog* OpenDialog1();
  QFileDialog* SaveDialog1();
  // ImageList1: picture 0 (success) and 1 (failure), 16 x 16 with transparency.
  const QPixmap& ImageListPicture(Picture picture) const;
  QTimer& Timer1() { return timer1_; }
  // The balloon tip, nullptr until the first one showed.
  BalloonTip* Balloon() const { return balloon_; }
  // The mark of a control's value (ValueMark), nullptr while it was never marked.
  QWidget* Mark(Control c) const { return c == Control::None ? nullptr : marks_[static_cast<std::size_t>(ControlIndex(c))]; }
  // The context menu of a control that shows a field, at `globalPos`: the values it could take
  // (ValueChoices), and for a box one types into the usual editing entries below them. It
  // pops up and returns at once (objectName "ValueMenu").
  QMenu* ShowValueMenu(Control c, const QPoint& globalPos);

  // How Send reaches the controllers: the program's link unless the window is given another
  // (nullptr: the program's again).
  void SetControllerLink(ControllerLink* link) { send_.SetLink(link); }
  // Whether a send is under way (its reports go out on a thread of their own).
  bool Sending() const { return send_.Running(); }
  WindowSend& Send() { return send_; }
  // The dialogs that Save, Open and the calculator ask through: the window's own, or others
  // (nullptr: the window's own again).
  void SetDialogs(WindowDialogs* dialogs);
  // How often the error sound has played.
  int ErrorSoundCount() const { return errorSounds_; }

  // Opens a file handed to the window from outside (the command line, a drop) as "Открыть"
  // opens it; a file that can't be opened leaves everything and the message box says why.
  void OpenGiven(const std::filesystem::path& file);
  // Several at once (the command line): the first, and a message names the others.
  void OpenGiven(std::span<const std::filesystem::path> files);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A balloon would no longer point at its control.
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Closing while a send is under way closes when it has ended; values neither saved nor sent
  // are asked about first.
  void closeEvent(QCloseEvent* event) override;
  // A .kcfg file dropped onto the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Build();
  void ConnectHandlers();
  // Runs one handler; an error that escapes it is shown and the window goes on.
  template <class Handler> void Run(Handler&& handler);

  // Connects a push button's click by the user to a handler.
  template <class Handler> void OnClick(Control button, Handler handler);
  WindowDialogs& Dialogs() { return dialogs_ != nullptr ? *dialogs_ : *this; }
  QFileDialog* NewFileDialog(const char* name, QFileDialog::AcceptMode mode);
  // Runs a file dialog; the file chosen, nothing when cancelled.
  std::optional<std::filesystem::path> RunFileDialog(QFileDialog* dialog,
                                                    const std::filesystem::path& start);
  void HideAnyBalloon();

  template <class W> W* As(Control c, bool ok(ControlKind), const char* what) const;
  // The line edit of an edit or a combo.
  QLineEdit* LineEdit(Control c) const;
  const ControlSpec& Spec(Control c) const;

  // The control whose widget (or a combo's line edit) `w` is; Control::None for another.
  Control ValueControlOf(const QObject* w) const;

  std::array<QWidget*, kControlCount> widgets_{};
  std::array<QWidget*, kControlCount> marks_{};
  std::array<QString, kControlCount> hints_{};
  std::string decimalSeparator_;
  Picture picture_ = Picture::None;
  std::array<QPixmap, 2> imageList1_;
  QTimer timer1_;
  QFileDialog* openDialog1_ = nullptr;
  QFileDialog* saveDialog1_ = nullptr;
  WindowDialogs* dialogs_ = nullptr;
  std::thread worker_;  // the last background work; joined before the next and at the end
  WindowSend send_{*this};
  BalloonTip* balloon_ = nullptr;
  int errorSounds_ = 0;
};

}  // namespace kvor
