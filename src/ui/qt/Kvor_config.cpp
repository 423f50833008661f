#include "ui/qt/Kvor_config.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <utility>
#include <stdexcept>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay usable
#endif
#include <windows.h>
#endif

#include "platform/UserFolders.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Pressure_calibration.h"
#include "ui/SendWords.h"
#include "ui/qt/Application.h"
#include "ui/qt/BalloonTip.h"
#include "ui/qt/FlatTabControl.h"
#include "ui/ResultPictures.h"
#include "ui/ValueState.h"

namespace kvor {
namespace {

// QLineEdit's own "no limit".
constexpr int kNoMaxLength = 32767;

// Small push buttons ("R", 17 x 13) have no room for the style's padding around the caption.
constexpr const char* kTightButton = "QPushButton { padding: 0px; }";

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string U(const QString& text) { return text.toStdString(); }

std::size_t Slot(Control c) { return static_cast<std::size_t>(ControlIndex(c)); }

// A hint is plain text: a stored name such as "<b>" must not turn the tool tip into markup.
QString ToolTipText(const QString& hint) {
  if (!Qt::mightBeRichText(hint)) return hint;
  return QStringLiteral("<p style='white-space:pre'>") + hint.toHtmlEscaped() +
         QStringLiteral("</p>");
}

// "name|pattern|name|pattern" into Qt's name filters "name (pattern)". Where the file system
// knows no extensions of its own, "*.*" would hide the files without a dot: there it is "*".
QStringList NameFilters(const char* vclFilter) {
  const QStringList parts = QString::fromUtf8(vclFilter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
#if !defined(_WIN32)
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
#endif
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return filters;
}

QString FromPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

std::filesystem::path ToPath(const QString& file) {
#if defined(_WIN32)
  return std::filesystem::path(file.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

// Red texts, or the usual ones again inside a red parent.
void SetRed(QWidget* w, bool red) {
  QPalette palette = w->palette();
  const QPalette usual = QApplication::palette(w);
  palette.setColor(QPalette::WindowText, red ? QColor(Qt::red) : usual.color(QPalette::WindowText));
  palette.setColor(QPalette::Text, red ? QColor(Qt::red) : usual.color(QPalette::Text));
  w->setPalette(palette);
}

bool SameTypeface(const FontSpec& a, const FontSpec& b) {
  return a.face == b.face && a.pixels == b.pixels && a.bold == b.bold && a.italic == b.italic;
}

// A panel or a page shows no text of its own: it takes the typeface that most of its children
// use (`inherited` where no other is used more), so that they inherit it instead of each
// getting a font of its own. Its colour stays the inherited one.
FontSpec ContainerFont(Control container, const FontSpec& inherited) {
  const FontSpec* best = &inherited;
  int bestCount = 0;
  for (const ControlSpec& candidate : WindowLayout()) {
    if (candidate.parent != container) continue;
    int count = 0;
    for (const ControlSpec& child : WindowLayout()) {
      if (child.parent == container && SameTypeface(child.font, candidate.font)) ++count;
    }
    const bool inheritedCount = SameTypeface(candidate.font, inherited);
    if (count > bestCount || (count == bestCount && inheritedCount)) {
      best = &candidate.font;
      bestCount = count;
    }
  }
  FontSpec font = *best;
  font.red = inherited.red;
  return font;
}

Qt::Alignment ToQt(TextAlign align) {
  switch (align) {
    case TextAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

int FindItem(const QComboBox* box, const QString& text) {
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i) == text) return i;
  }
  return -1;
}

// The program's text is never cut to the number of characters the user may type: the limit
// is raised for a longer text and goes back to the design's for a shorter one.
void SetEditText(QLineEdit* edit, const QString& text, int designMaxLength) {
  const int design = designMaxLength > 0 ? designMaxLength : kNoMaxLength;
  const int limit = std::max(design, static_cast<int>(std::min<qsizetype>(text.size(), kNoMaxLength)));
  if (limit > edit->maxLength()) edit->setMaxLength(limit);
  edit->setText(text);
  if (limit < edit->maxLength()) edit->setMaxLength(limit);
}

[[noreturn]] void Refuse(const char* what, Control c) {
  throw std::invalid_argument(std::string(what) + " does not apply to " + ControlName(c));
}

// The mark of a value that differs from its default: a sibling drawn above its control that the
// mouse goes through.

class ValueMark final : public QWidget {
 public:
  explicit ValueMark(QWidget* control) : QWidget(control->parentWidget()) {
    setObjectName(control->objectName() + QStringLiteral("Mark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->x(), control->y(), kValueMarkSize, kValueMarkSize);
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corner;
    corner.moveTo(0, 0);
    corner.lineTo(width(), 0);
    corner.lineTo(0, height());
    corner.closeSubpath();
    painter.fillPath(corner, QColor(kValueMarkColour.red, kValueMarkColour.green, kValueMarkColour.blue));
  }
};

}  // namespace

namespace {

// Whether QComboBox would change the current item for this key without opening its list.
bool ChoosesWithoutTheList(const QKeyEvent& event, bool editable) {
  const Qt::KeyboardModifiers held = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:  // Alt+Down opens the list; with Ctrl the key goes to the line edit
      return held == Qt::NoModifier;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      return !editable;
    case Qt::Key_Space:  // opens the list
      return false;
    default: {
      // The search for an item by its first letters.
      const QString text = event.text();
      return !editable && !text.isEmpty() && text.front().isPrint();
    }
  }
}

}  // namespace

bool DropDownComboBox::AboutToChoose() {
  refused_ = false;
  emit droppedDown();
  return !refused_;
}

void DropDownComboBox::showPopup() {
  if (AboutToChoose()) QComboBox::showPopup();
}

void DropDownComboBox::keyPressEvent(QKeyEvent* event) {
  if (ChoosesWithoutTheList(*event, isEditable()) && !AboutToChoose()) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void DropDownComboBox::wheelEvent(QWheelEvent* event) {
  if (!view()->isVisible() && !AboutToChoose()) {
    event->accept();
    return;
  }
  QComboBox::wheelEvent(event);
}

namespace {

// The family to ask for: the wanted one where it is installed, else its nearest installed
// look-alike. Asking for a missing family first would make fontconfig sort its fallbacks for
// every font the window uses.
QString InstalledFamily(const QStringList& wanted) {
  for (const QString& family : wanted) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return wanted.front();
}

}  // namespace

QFont ToQFont(const FontSpec& spec) {
  // Tahoma has no metric twin among the free fonts. Liberation Sans comes within a few pixels
  // of it for the window's texts; DejaVu Sans runs some 15% wider (16 hex digits of a sensor id
  // would no longer fit their box).
  static const QString serif = InstalledFamily({QStringLiteral("Times New Roman"),
                                                QStringLiteral("Liberation Serif")});
  static const QString sans = InstalledFamily({QStringLiteral("Tahoma"),
                                               QStringLiteral("Liberation Sans"),
                                               QStringLiteral("DejaVu Sans")});
  QFont font(spec.face == FontFace::TimesNewRoman ? serif : sans);
  font.setStyleHint(spec.face == FontFace::TimesNewRoman ? QFont::Serif : QFont::SansSerif);
  font.setPixelSize(spec.pixels);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  return font;
}

template <class Handler> void TForm1::Run(Handler&& handler) {
  try {
    handler();
    // Whatever the user did may have changed the values on screen.
    ShowValueState(*this);
  } catch (...) {
    ShowErrorDialog(this, CurrentErrorMessage());
  }
}

TForm1::TForm1(QString decimalSeparator, QWidget* parent)
    : QWidget(parent), decimalSeparator_(U(decimalSeparator)) {
  Build();
  ConnectHandlers();
  Run([this] { FormCreate(*this); });
  // What the controllers hold, as far as this computer knows.
  Run([this] { ReadTheRecordOfSends(*this, Dialogs(), *this); });
}

TForm1::~TForm1() {
  // A send under way ends within the time a report may take; its answer is then dropped.
  if (worker_.joinable()) worker_.join();
}

void TForm1::RunInBackground(std::function<void()> work,
                             std::function<void(std::exception_ptr)> done) {
  if (worker_.joinable()) worker_.join();  // the one before has ended: its answer is here
  worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
    const std::exception_ptr error = RunCatching(work);
    QMetaObject::invokeMethod(
        this, [this, done = std::move(done), error] { Run([&] { done(error); }); },
        Qt::QueuedConnection);
  });
}

void TForm1::Build() {
  const FrameSpec& frame = WindowFrame();
  setObjectName(QStringLiteral("TForm1"));
  setWindowTitle(QString::fromUtf8(frame.designCaption));
  // A fixed single border with system menu, minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(frame.clientWidth, frame.clientHeight);
  setAcceptDrops(true);
  setFont(ToQFont(frame.baseFont));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().topLeft());
  }

  // The font each widget passes on to its children.
  std::array<FontSpec, kControlCount> passedOn{};
  const auto passedOnBy = [&](Control parent) -> const FontSpec& {
    return parent == Control::None ? frame.baseFont : passedOn[Slot(parent)];
  };

  for (const ControlSpec& s : WindowLayout()) {
    QWidget* parent = s.parent == Control::None ? this : widgets_[Slot(s.parent)];
    if (parent == nullptr) throw std::logic_error("layout: a parent comes after its child");
    const QString text = QString::fromUtf8(s.text);
    QWidget* w = nullptr;
    switch (s.kind) {
      case ControlKind::Edit:
      case ControlKind::MaskedEdit: {
        auto* edit = new QLineEdit(parent);
        if (s.kind == ControlKind::MaskedEdit) edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(s.maxLength > 0 ? s.maxLength : kNoMaxLength);
        edit->setText(text);
        if (s.upperCase) {
          // What the user types or pastes, not what the program sets.
          connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
            const QString upper = typed.toUpper();
            if (upper == typed) return;
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
          });
        }
        w = edit;
        break;
      }
      case ControlKind::List:
      case ControlKind::Combo: {
        QComboBox* box = s.id == Control::ComboBox19 ? new DropDownComboBox(parent)
                                                      : new QComboBox(parent);
        for (const char* item : s.items) box->addItem(QString::fromUtf8(item));
        if (s.kind == ControlKind::Combo) {
          box->setEditable(true);
          box->setInsertPolicy(QComboBox::NoInsert);
        }
        box->setCurrentIndex(s.itemIndex < box->count() ? s.itemIndex : -1);
        if (s.kind == ControlKind::Combo && s.itemIndex < 0) box->setEditText(text);
        w = box;
        break;
      }
      case ControlKind::CheckBox: {
        auto* check = new QCheckBox(Q(MarkedCaption(s.id, s.text)), parent);
        check->setChecked(s.checked);
        w = check;
        break;
      }
      case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(Q(MarkedCaption(s.id, s.text)), parent);
        radio->setChecked(s.checked);
        w = radio;
        break;
      }
      case ControlKind::PushButton: {
        // No default button: Enter in an edit does nothing, and no button is drawn as if it did.
        auto* button = new QPushButton(Q(MarkedCaption(s.id, s.text)), parent);
        button->setAutoDefault(false);
        button->setDefault(false);
        if (s.place.height < 20) button->setStyleSheet(QString::fromLatin1(kTightButton));
        w = button;
        break;
      }
      case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(ToQt(s.align));
        if (s.lines > 1) {
          // Its words wrap, from the top.
          label->setWordWrap(true);
          label->setAlignment((ToQt(s.align) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        }
        w = label;
        break;
      }
      case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(3);
        w = panel;
        break;
      }
      case ControlKind::Page: {
        auto* tabs = qobject_cast<FlatTabControl*>(parent);
        if (tabs == nullptr) throw std::logic_error("layout: a page outside the tab control");
        w = new QWidget;
        tabs->addPage(w, Q(MarkedCaption(s.id, s.text)));
        break;
      }
      case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setScaledContents(true);
        w = picture;
        break;
      }
      case ControlKind::TabControl:
        // One row of tabs in the design: what the place leaves above the pages and borders.
        w = new FlatTabControl(QSize(kPageClientWidth, kPageClientHeight),
                               s.place.height - kPageClientHeight - 3 * kTabBorder, parent);
        break;
    }
    // A widget inherits its parent's font and colours: it gets its own only where they differ
    // (a font set on a widget costs a layout of its text, and a list builds its drop-down list
    // at once to pass the font on to it).
    const FontSpec& inherited = passedOnBy(s.parent);
    const bool container = s.kind == ControlKind::Panel || s.kind == ControlKind::Page;
    const FontSpec font = container ? ContainerFont(s.id, inherited) : s.font;
    if (!SameTypeface(font, inherited)) w->setFont(ToQFont(font));
    if (font.red != inherited.red) SetRed(w, font.red);
    if (s.kind != ControlKind::Page) w->setGeometry(s.place.x, s.place.y, s.place.width, s.place.height);
    if (s.id != Control::None) {
      w->setObjectName(QString::fromUtf8(ControlName(s.id)));
      widgets_[Slot(s.id)] = w;
      passedOn[Slot(s.id)] = font;
      if (*s.hint != '\0') SetHint(s.id, s.hint);
    }
  }

  // Every tab in sight: the window grows by the rows of tabs that the captions need beyond the
  // design's one; the pages and the side panel keep their places.
  FlatTabControl* tabs = PageControl1();
  const Place& design = LayoutOf(Control::PageControl1).place;
  const int extra = std::max(0, tabs->NeededHeight() - design.height);
  tabs->setGeometry(design.x, design.y, design.width, design.height + extra);
  setFixedSize(frame.clientWidth, frame.clientHeight + extra);

  // The components without a place on screen.
  imageList1_[0] = QPixmap(pictures::kSendSucceeded);
  imageList1_[1] = QPixmap(pictures::kSendFailed);
  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(frame.timerInterval);

}

// The file dialogs are built when they are first needed: each one runs a model of the file
// system over its folder, which a start in a crowded folder would wait for.
QFileDialog* TForm1::OpenDialog1() {
  if (openDialog1_ == nullptr) openDialog1_ = NewFileDialog("OpenDialog1", QFileDialog::AcceptOpen);
  return openDialog1_;
}

QFileDialog* TForm1::SaveDialog1() {
  if (saveDialog1_ == nullptr) {
    saveDialog1_ = NewFileDialog("SaveDialog1", QFileDialog::AcceptSave);
    saveDialog1_->setDefaultSuffix(QString::fromUtf8(WindowFrame().defaultSuffix));
    // Save asks its own question before it overwrites a file.
    saveDialog1_->setOption(QFileDialog::DontConfirmOverwrite, true);
  }
  return saveDialog1_;
}

QFileDialog* TForm1::NewFileDialog(const char* name, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(this);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setNameFilters(NameFilters(WindowFrame().dialogFilter));
  return dialog;
}

void TForm1::ConnectHandlers() {
  // Only what the user does reaches the handlers: every setter of the program blocks the
  // widget's signals while it changes the widget.
  connect(PageControl1(), &FlatTabControl::tabChosen, this,
          [this] { Run([this] { PageControl1Change(*this); }); });
  connect(static_cast<QCheckBox*>(Widget(Control::CheckBox1)), &QCheckBox::clicked, this,
          [this] { Run([this] { CheckBox1Click(*this); }); });

  const auto onChange = [this](Control c, void (*handler)(Controls&)) {
    connect(static_cast<QComboBox*>(Widget(c)), &QComboBox::currentIndexChanged, this,
            [this, handler] { Run([this, handler] { handler(*this); }); });
  };
  for (const ListChange& h : ListChangeHandlers()) onChange(h.list, h.handler);

  Widget(Control::ComboBox26)->installEventFilter(this);
  Widget(Control::ComboBox28)->installEventFilter(this);

  // What the user types or picks into a control that shows a field: the title and the marks
  // follow at once; its context menu offers the values it could take.
  for (const Control c : ValueControls()) {
    QWidget* w = Widget(c);
    w->installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      connect(edit, &QLineEdit::textEdited, this, [this] { Run([] {}); });
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
      if (box->isEditable()) {
        box->lineEdit()->installEventFilter(this);
        connect(box, &QComboBox::editTextChanged, this, [this] { Run([] {}); });
      } else if (ListChangeHandler(c) == nullptr) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Run([] {}); });
      }
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      connect(check, &QCheckBox::clicked, this, [this] { Run([] {}); });
    }
  }

  connect(&timer1_, &QTimer::timeout, this, [this] { Run([this] { Timer1Timer(*this); }); });

  // Ctrl+O and Ctrl+S: "Открыть" and "Сохранить", as a click on them (Alt with their
  // underlined letters presses them too).
  for (const CtrlShortcut& k : CtrlShortcuts()) {
    const Control button = k.button;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(k.key)), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, button] {
      auto* push = static_cast<QPushButton*>(Widget(button));
      if (push->isEnabled()) push->click();
    });
  }

  // The actions.
  OnClick(Control::Button5, [this] { Button5Click(*this, Dialogs(), send_); });
  OnClick(Control::Button4, [this] { Button4Click(*this, Dialogs()); });
  OnClick(Control::Button3, [this] { Button3Click(*this, Dialogs()); });
  OnClick(Control::Button6, [this] { Button6Click(*this); });
  OnClick(Control::Button7, [this] { Button7Click(*this, Dialogs()); });
  OnClick(Control::Button8, [this] { Button8Click(*this, Dialogs()); });
  OnClick(Control::Button1, [this] { Button1Click(*this); });

  // The series selector: what is on show is taken before the list opens (or another series
  // is chosen without it); a refused series stays on show.
  connect(ComboBox19(), &DropDownComboBox::droppedDown, this, [this] {
    bool taken = false;
    Run([this, &taken] { taken = ComboBox19DropDown(*this); });
    if (!taken) ComboBox19()->RefuseChoice();
  });
}

template <class Handler> void TForm1::OnClick(Control button, Handler handler) {
  connect(static_cast<QPushButton*>(Widget(button)), &QPushButton::clicked, this,
          [this, handler] { Run(handler); });
}

void TForm1::SetDialogs(WindowDialogs* dialogs) { dialogs_ = dialogs; }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    if (watched == Widget(Control::ComboBox26)) Run([this] { ComboBox26MouseEnter(*this); });
    if (watched == Widget(Control::ComboBox28)) Run([this] { ComboBox28MouseEnter(*this); });
  }
  // The context menu of a value: a right click (a context menu event), the menu key and
  // Shift+F10 (whether or not the platform makes a context menu event of them).
  if (event->type() == QEvent::ContextMenu) {
    if (const Control c = ValueControlOf(watched); c != Control::None) {
      ShowValueMenu(c, static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Menu ||
        (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier) != 0)) {
      if (const Control c = ValueControlOf(watched); c != Control::None) {
        const QWidget* w = Widget(c);
        ShowValueMenu(c, w->mapToGlobal(QPoint(0, w->height())));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

Control TForm1::ValueControlOf(const QObject* w) const {
  for (const Control c : ValueControls()) {
    const QWidget* widget = Widget(c);
    if (widget == w) return c;
    if (const auto* box = qobject_cast<const QComboBox*>(widget); box != nullptr && box->lineEdit() == w) return c;
  }
  return Control::None;
}

QMenu* TForm1::ShowValueMenu(Control c, const QPoint& globalPos) {
  // One key may come as a key press and as a context menu event: one menu.
  if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      open != nullptr && open->objectName() == QLatin1String("ValueMenu")) {
    return open;
  }
  QWidget* w = Widget(c);
  QLineEdit* edit = qobject_cast<QLineEdit*>(w);
  if (auto* box = qobject_cast<QComboBox*>(w); box != nullptr && box->isEditable()) edit = box->lineEdit();
  QMenu* menu = edit != nullptr ? edit->createStandardContextMenu() : new QMenu(this);
  menu->setObjectName(QStringLiteral("ValueMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
  std::vector<ValueChoice> choices;
  Run([&] { choices = ValueChoices(*this, c); });
  for (const ValueChoice& choice : choices) {
    auto* action = new QAction(Q(choice.label), menu);
    action->setEnabled(choice.enabled);
    connect(action, &QAction::triggered, this, [this, c, choice] { Run([&] { TakeValueChoice(*this, c, choice); }); });
    menu->insertAction(first, action);
  }
  if (first != nullptr && !choices.empty()) menu->insertSeparator(first);
  menu->popup(globalPos);
  return menu;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // An error on the way keeps the window, so that what it shows is not lost.
  bool close = false;
  Run([&] { close = MayClose(*this, Dialogs(), send_, [this] { QTimer::singleShot(0, this, [this] { this->close(); }); }); });
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ----- lookups

const ControlSpec& TForm1::Spec(Control c) const { return LayoutOf(c); }

QWidget* TForm1::Widget(Control c) const {
  return c == Control::None ? nullptr : widgets_[Slot(c)];
}

FlatTabControl* TForm1::PageControl1() const {
  return static_cast<FlatTabControl*>(Widget(Control::PageControl1));
}

DropDownComboBox* TForm1::ComboBox19() const {
  return static_cast<DropDownComboBox*>(Widget(Control::ComboBox19));
}

const QPixmap& TForm1::ImageListPicture(Picture picture) const {
  return imageList1_[picture == Picture::Failure ? 1 : 0];
}

template <class W> W* TForm1::As(Control c, bool ok(ControlKind), const char* what) const {
  if (!ok(Spec(c).kind)) Refuse(what, c);
  return static_cast<W*>(widgets_[Slot(c)]);
}

// ----- Controls

std::string TForm1::Caption() const { return U(windowTitle()); }
void TForm1::SetCaption(std::string_view text) { setWindowTitle(Q(text)); }

std::string TForm1::Text(Control c) const {
  QWidget* w = As<QWidget>(c, KindHasText, "Text");
  switch (Spec(c).kind) {
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
      return U(static_cast<QLineEdit*>(w)->text());
    case ControlKind::Label:
      return U(static_cast<QLabel*>(w)->text());
    case ControlKind::List: {
      const auto* box = static_cast<QComboBox*>(w);
      return box->currentIndex() >= 0 ? U(box->currentText()) : std::string();
    }
    case ControlKind::Combo:
      return U(static_cast<QComboBox*>(w)->currentText());
    case ControlKind::Page:
      return UnmarkedCaption(U(PageControl1()->tabText(PageControl1()->indexOf(w))));
    default:
      return UnmarkedCaption(U(static_cast<QAbstractButton*>(w)->text()));
  }
}

void TForm1::SetText(Control c, std::string_view text) {
  QWidget* w = As<QWidget>(c, KindHasText, "SetText");
  const ControlSpec& s = Spec(c);
  const QString value = Q(text);
  const QSignalBlocker blocker(w);
  switch (s.kind) {
    case ControlKind::Edit:
    case ControlKind::MaskedEdit:
      SetEditText(static_cast<QLineEdit*>(w), value, s.maxLength);
      break;
    case ControlKind::Label:
      static_cast<QLabel*>(w)->setText(value);
      break;
    case ControlKind::List: {
      // A list shows only its items: a text selects the item that has it, or nothing.
      auto* box = static_cast<QComboBox*>(w);
      box->setCurrentIndex(FindItem(box, value));
      break;
    }
    case ControlKind::Combo: {
      auto* box = static_cast<QComboBox*>(w);
      box->setCurrentIndex(FindItem(box, value));
      box->setEditText(value);
      break;
    }
    case ControlKind::Page:
      PageControl1()->setTabText(PageControl1()->indexOf(w), Q(MarkedCaption(c, text)));
      break;
    default:
      static_cast<QAbstractButton*>(w)->setText(Q(MarkedCaption(c, text)));
      break;
  }
}

int TForm1::ItemIndex(Control c) const {
  const auto* box = As<QComboBox>(c, KindHasItems, "ItemIndex");
  // The typed text of a combo selects the item that has exactly this text, or none.
  if (Spec(c).kind == ControlKind::Combo) return FindItem(box, box->currentText());
  return box->currentIndex();
}

void TForm1::SetItemIndex(Control c, int index) {
  auto* box = As<QComboBox>(c, KindHasItems, "SetItemIndex");
  const QSignalBlocker blocker(box);
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

std::vector<std::string> TForm1::Items(Control c) const {
  const auto* box = As<QComboBox>(c, KindHasItems, "Items");
  std::vector<std::string> items;
  items.reserve(static_cast<std::size_t>(box->count()));
  for (int i = 0; i < box->count(); ++i) items.push_back(U(box->itemText(i)));
  return items;
}

void TForm1::SetItems(Control c, std::span<const std::string> items) {
  auto* box = As<QComboBox>(c, KindHasItems, "SetItems");
  const QSignalBlocker blocker(box);
  box->clear();
  for (const std::string& item : items) box->addItem(Q(item));
  box->setCurrentIndex(-1);
}

bool TForm1::Checked(Control c) const {
  return As<QAbstractButton>(c, KindHasCheck, "Checked")->isChecked();
}

void TForm1::SetChecked(Control c, bool checked) {
  auto* button = As<QAbstractButton>(c, KindHasCheck, "SetChecked");
  const QSignalBlocker blocker(button);
  if (!checked && button->autoExclusive()) {
    // An exclusive radio button refuses to be unchecked on its own.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  } else {
    button->setChecked(checked);
  }
}

bool TForm1::Enabled(Control c) const {
  return !As<QWidget>(c, [](ControlKind) { return true; }, "Enabled")
              ->testAttribute(Qt::WA_Disabled);
}

void TForm1::SetEnabled(Control c, bool enabled) {
  As<QWidget>(c, [](ControlKind) { return true; }, "SetEnabled")->setEnabled(enabled);
}

std::string TForm1::Hint(Control c) const {
  Spec(c);
  return U(hints_[Slot(c)]);
}

void TForm1::SetHint(Control c, std::string_view text) {
  Spec(c);
  QWidget* w = widgets_[Slot(c)];
  const QString before = w->toolTip();
  hints_[Slot(c)] = Q(text);
  w->setToolTip(ToolTipText(hints_[Slot(c)]));
  // A tooltip on show keeps its text by itself: the reason of a failed send would stay up
  // beside the picture that Timer1 has cleared.
  if (QToolTip::isVisible() && !before.isEmpty() && QToolTip::text() == before &&
      w->toolTip() != before) {
    if (w->toolTip().isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(QCursor::pos(), w->toolTip(), w);
    }
  }
}

QLineEdit* TForm1::LineEdit(Control c) const {
  QWidget* w = As<QWidget>(c, KindIsTyped, "a typed text");
  if (auto* box = qobject_cast<QComboBox*>(w)) return box->lineEdit();
  return static_cast<QLineEdit*>(w);
}

void TForm1::SelectAll(Control c) { LineEdit(c)->selectAll(); }

std::string TForm1::SelectedText(Control c) const { return U(LineEdit(c)->selectedText()); }

Control TForm1::Focused() const {
  for (const QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    if (const std::optional<Control> c = ControlByName(U(w->objectName()));
        c.has_value() && widgets_[Slot(*c)] == w) {
      return *c;
    }
  }
  return Control::None;
}

void TForm1::SetFocus(Control c) {
  As<QWidget>(c, KindTakesFocus, "SetFocus")->setFocus(Qt::OtherFocusReason);
}

int TForm1::ActivePage() const { return PageControl1()->currentIndex(); }

void TForm1::SetActivePage(int page) {
  if (page < 0 || page >= kPageCount) return;
  // Opening a page from the program is no tab change of the user's: tabChosen stays quiet.
  PageControl1()->setCurrentIndex(page);
}

void TForm1::ShowPicture(Picture picture) {
  picture_ = picture;
  auto* image = static_cast<QLabel*>(Widget(Control::Image1));
  if (picture == Picture::None) {
    image->clear();
  } else {
    image->setPixmap(ImageListPicture(picture));
  }
}

bool TForm1::Timer1Running() const { return timer1_.isActive(); }

void TForm1::StartTimer1() {
  // QTimer::start would begin the interval again.
  if (!timer1_.isActive()) timer1_.start();
}

void TForm1::StopTimer1() { timer1_.stop(); }

void TForm1::ErrorSound() {
  ++errorSounds_;
#if defined(_WIN32)
  MessageBeep(MB_ICONERROR);
#else
  QApplication::beep();
#endif
}

// ----- WindowDialogs

std::optional<std::filesystem::path> TForm1::RunOpenDialog(const std::filesystem::path& start) {
  std::optional<std::filesystem::path> chosen = RunFileDialog(OpenDialog1(), start);
  openDialog1_ = nullptr;  // gone with its run
  return chosen;
}

std::optional<std::filesystem::path> TForm1::RunSaveDialog(const std::filesystem::path& start) {
  std::optional<std::filesystem::path> chosen = RunFileDialog(SaveDialog1(), start);
  saveDialog1_ = nullptr;
  return chosen;
}

// Every run has a dialog of its own, which goes when the run ends: a dialog used before keeps
// the last file chosen selected in its list, and would put that name back into the emptied
// name box, so that what the user types next is appended to it.
std::optional<std::filesystem::path> TForm1::RunFileDialog(QFileDialog* dialog,
                                                           const std::filesystem::path& start) {
  const std::unique_ptr<QFileDialog> owned(dialog);
  // In the folder of the file last opened or saved, its name in the name box and selected, so
  // that typing replaces it, as the platform's dialogs start; before the first, the working
  // folder and an empty name box.
  const QFileInfo last(start.empty() ? QString() : FromPath(start));
  const std::filesystem::path documents = DocumentsFolder();
  dialog->setDirectory(!start.empty()       ? last.absolutePath()
                       : documents.empty() ? QDir::homePath()
                                           : FromPath(documents));
  if (auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    QTimer::singleShot(0, nameBox, [nameBox, name = last.fileName()] {
      nameBox->setText(name);
      nameBox->selectAll();
      nameBox->setFocus(Qt::OtherFocusReason);
    });
  } else if (!start.empty()) {
    dialog->selectFile(last.fileName());
  }

  // Wide enough for its columns: every column's heading and contents whole ("Дата изменения"
  // runs longer than the English heading the dialog's size was made for), the dialog as much
  // wider as they need, within the screen.
  const auto fitColumns = [dialog] {
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    for (int i = 1; i < header->count(); ++i) {
      const int need = std::max({header->sectionSizeHint(i), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(i),
                                        header->sectionSize(i)});
      header->resizeSection(i, need);
    }
    const int missing = header->length() - view->viewport()->width();
    if (missing <= 0) return;
    const QScreen* screen = dialog->screen();
    const int widest = screen != nullptr ? screen->availableGeometry().width() : dialog->width() + missing;
    dialog->resize(std::min(dialog->width() + missing, widest), dialog->height());
  };
  QTimer::singleShot(0, dialog, fitColumns);
  connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog, fitColumns] {
    QTimer::singleShot(0, dialog, fitColumns);
  });
  if (auto* model = dialog->findChild<QFileSystemModel*>()) {
    connect(model, &QFileSystemModel::directoryLoaded, dialog, fitColumns);
  }

  const bool accepted = dialog->exec() == QDialog::Accepted;
  // A completion list that was open when the dialog closed (a name typed and taken with Enter)
  // would stay on screen and keep every key of the window to itself.
  for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
    if (edit->completer() != nullptr && edit->completer()->popup() != nullptr) {
      edit->completer()->popup()->hide();
    }
  }
  if (!accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return ToPath(dialog->selectedFiles().constFirst());
}

void TForm1::OpenGiven(const std::filesystem::path& file) {
  Run([this, &file] { OpenGivenFile(*this, Dialogs(), send_, file); });
}

void TForm1::OpenGiven(std::span<const std::filesystem::path> files) {
  Run([this, files] { OpenGivenFiles(*this, Dialogs(), send_, files); });
}

std::vector<std::filesystem::path> FilesFromArguments(const QStringList& arguments) {
  qsizetype first = 1;
  if (first < arguments.size() && arguments[first] == QLatin1String("--")) ++first;
  std::vector<std::filesystem::path> files;
  for (qsizetype i = first; i < arguments.size(); ++i) {
    if (!arguments[i].isEmpty()) files.push_back(ToPath(arguments[i]));
  }
  return files;
}

void OpenFileFromArguments(TForm1& window, const QStringList& arguments) {
  std::vector<std::filesystem::path> files = FilesFromArguments(arguments);
  if (files.empty()) return;
  // Once the window shows, so that a message box or a balloon has a window to stand on.
  QTimer::singleShot(0, &window, [&window, files = std::move(files)] { window.OpenGiven(files); });
}

std::optional<std::filesystem::path> DroppedConfigFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return std::nullopt;
  const QString file = url.toLocalFile();
  // Any other file would also be read, and every group it does not hold would fall back to its
  // defaults: only a configuration file is taken.
  if (QFileInfo(file).suffix().compare(QString::fromUtf8(WindowFrame().defaultSuffix),
                                       Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return ToPath(file);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedConfigFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedConfigFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::filesystem::path> file = DroppedConfigFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Not inside the drop: the program that dragged waits until it has been answered.
  QTimer::singleShot(0, this, [this, path = *file] { OpenGiven(path); });
}

void TForm1::ShowBalloon(Control at, BalloonKind kind, std::string_view title,
                         std::string_view text) {
  QWidget* target = As<QWidget>(at, [](ControlKind) { return true; }, "ShowBalloon");
  if (balloon_ == nullptr) balloon_ = new BalloonTip(this);
  balloon_->ShowAt(target, kind, Q(title), Q(text));
}

void TForm1::HideBalloon(Control at) {
  if (balloon_ != nullptr && balloon_->Target() != nullptr && balloon_->Target() == Widget(at)) {
    balloon_->hide();
  }
}

void TForm1::HideAnyBalloon() {
  if (balloon_ != nullptr) balloon_->hide();
}

bool TForm1::Marked(Control c) const {
  Spec(c);
  const QWidget* mark = marks_[Slot(c)];
  return mark != nullptr && !mark->isHidden();
}

void TForm1::SetMarked(Control c, bool marked) {
  Spec(c);
  QWidget*& mark = marks_[Slot(c)];
  if (mark == nullptr) {
    if (!marked) return;
    mark = new ValueMark(widgets_[Slot(c)]);
  }
  mark->setVisible(marked);
}

void TForm1::moveEvent(QMoveEvent* event) {
  HideAnyBalloon();
  QWidget::moveEvent(event);
}

void TForm1::hideEvent(QHideEvent* event) {
  HideAnyBalloon();
  QWidget::hideEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) HideAnyBalloon();
  QWidget::changeEvent(event);
}

bool TForm1::AskYesNo(std::string_view question) {
  // No is the default: Enter pressed without reading overwrites nothing and replaces nothing.
  return QMessageBox::warning(this, Q(kWarningTitle), Q(question), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

SaveChoice TForm1::AskSaveChanges(std::string_view question) {
  QMessageBox box(QMessageBox::Warning, Q(kWarningTitle), Q(question), QMessageBox::NoButton, this);
  QPushButton* save = box.addButton(Q(kSaveCaption), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(Q(kDontSaveCaption), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Q(kCancelCaption), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);  // also what closing the box answers
  box.exec();
  if (box.clickedButton() == save) return SaveChoice::Save;
  if (box.clickedButton() == discard) return SaveChoice::DontSave;
  return SaveChoice::Cancel;
}

void TForm1::ShowNotice(std::string_view message) {
  QMessageBox::information(this, windowTitle(), Q(message));
}

void TForm1::Beep() { QApplication::beep(); }

void TForm1::ShowError(std::string_view message) { ShowErrorDialog(this, Q(message)); }

std::optional<std::size_t> TForm1::ChooseController(std::string_view question,
                                                    std::span<const std::string> rows) {
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("ChooseController"));
  dialog.setWindowTitle(QString::fromUtf8(kChooseControllerTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(Q(question), &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("controllerList"));
  for (const std::string& row : rows) list->addItem(Q(row));
  list->setCurrentRow(0);
  // Wide enough for the longest row, tall enough for all of them up to a screenful.
  const int rowHeight = std::max(list->sizeHintForRow(0), 1);
  list->setMinimumWidth(std::min(list->sizeHintForColumn(0) + 4 * list->frameWidth() + 24, 900));
  list->setMinimumHeight(rowHeight * std::min<int>(static_cast<int>(rows.size()), 10) + 4 * list->frameWidth());
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Cancel)->setText(Q(kCancelCaption));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  list->setFocus(Qt::OtherFocusReason);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return static_cast<std::size_t>(list->currentRow());
}

}  // namespace kvor
