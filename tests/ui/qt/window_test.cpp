// The Qt window: its widgets against the expected layout, its start-up state, and the handlers
// reached through the widgets as a user reaches them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QHeaderView>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExpectedLayout.h"
#include "same_controls.h"
#include "gui_test_support.h"
#include "ui_test_support.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"
#include "ui/FormState.h"
#include "ui/From_data_to_edit.h"
#include "ui/ValueState.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Kvor_config_logic.h"
#include "ui/Layout.h"
#include "ui/qt/Application.h"
#include "ui/qt/BalloonTip.h"
#include "ui/qt/FlatTabControl.h"
#include "ui/qt/Kvor_config.h"

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kvor {
namespace {

using namespace expected;
using C = Control;

QString Q(const char* text) { return QString::fromUtf8(text); }

// Settings as at program start, then the window as the program creates it (FormCreate runs in
// its constructor), with the decimal separator of the Russian settings.
class QtWindow : public ::testing::Test {
 protected:
  QtWindow() : window(StartedWindow(false)) {}
  ~QtWindow() override {
    window.reset();
    ResetToDefaults();
  }

  QWidget* W(C c) const { return window->Widget(c); }
  QComboBox* Box(C c) const { return static_cast<QComboBox*>(W(c)); }
  QLineEdit* Edit(C c) const { return static_cast<QLineEdit*>(W(c)); }
  QString LabelText(C c) const { return static_cast<QLabel*>(W(c))->text(); }

  std::unique_ptr<TForm1> window;
};

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// ----- the widgets

TEST_F(QtWindow, EveryControlIsAWidgetOfItsKindWithItsItemsMaxLengthAndHint) {
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const QList<QWidget*> found = window->findChildren<QWidget*>(Q(e.name));
    ASSERT_EQ(found.size(), 1);
    QWidget* w = found.front();
    const C id = *ControlByName(e.name);
    EXPECT_EQ(w, window->Widget(id));

    switch (e.kind) {
      case 'e':
      case 'm': {
        auto* edit = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), e.kind == 'm' ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(edit->maxLength(), e.maxLength > 0 ? e.maxLength : 32767);
        break;
      }
      case 'l':
      case 'c': {
        auto* box = qobject_cast<QComboBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isEditable(), e.kind == 'c');
        if (e.kind == 'c') {
          EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
        }
        QStringList items;
        for (const std::string& item : Split(e.items)) items << QString::fromStdString(item);
        EXPECT_EQ(Items(box), items);
        break;
      }
      case 'x': EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr); break;
      case 'r': EXPECT_NE(qobject_cast<QRadioButton*>(w), nullptr); break;
      case 'b': EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr); break;
      case 'L': EXPECT_NE(qobject_cast<QLabel*>(w), nullptr); break;
      case 'i': {
        auto* picture = qobject_cast<QLabel*>(w);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->hasScaledContents());
        break;
      }
      case 'P': {
        auto* panel = qobject_cast<QFrame*>(w);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->frameShape(), QFrame::Panel);
        EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
        EXPECT_EQ(panel->lineWidth(), 3);
        break;
      }
      case 'T': EXPECT_GE(window->PageControl1()->indexOf(w), 0); break;
      case 't': EXPECT_NE(qobject_cast<FlatTabControl*>(w), nullptr); break;
      default: ADD_FAILURE() << "kind " << e.kind;
    }

    // Parent: the window, a page of the tab control, or the named panel.
    if (*e.parent == '\0') {
      EXPECT_EQ(w->parentWidget(), window.get());
    } else if (e.kind != 'T') {
      QWidget* parent = window->findChild<QWidget*>(Q(e.parent));
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(w->parentWidget(), parent);
    }

    // The text beside the control stands in a label of the same parent.
    if (*e.beside != '\0') {
      bool beside = false;
      for (const QLabel* label : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        beside = beside || label->text() == Q(e.beside);
      }
      EXPECT_TRUE(beside) << e.beside;
    }
    EXPECT_EQ(w->toolTip().toStdString(), ExpectedHint(id));
  }
  EXPECT_EQ(static_cast<int>(std::size(kExpected)), kControlCount);
}

TEST_F(QtWindow, CaptionsAndDesignTexts) {
  for (const ExpectedText& t : kExpectedTexts) {
    SCOPED_TRACE(ControlName(t.c));
    QWidget* w = W(t.c);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // The caption, the letter of its accelerator marked.
      EXPECT_EQ(QString(button->text()).remove(QLatin1Char('&')), Q(t.text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      // Labels keep the design caption until a handler changes them.
      EXPECT_EQ(label->text(), Q(t.text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (LayoutOf(t.c).text[0] != '\0') {
        EXPECT_EQ(edit->text(), Q(t.text));
      }
    } else if (LayoutOf(t.c).kind == ControlKind::Page) {
      FlatTabControl* tabs = window->PageControl1();
      EXPECT_EQ(tabs->tabText(tabs->indexOf(w)), Q(t.text));
    }
  }
  for (int page = 0; page < kPageCount; ++page) {
    EXPECT_EQ(window->PageControl1()->page(page), W(PageControl(page))) << page;
  }
  same_controls::ExpectMarkedCaptions(*window, [this](C c) { return ShownText(*window, c); });
}

TEST_F(QtWindow, FrameFontsAndComponents) {
  // Taller than the design by the rows of tabs beyond one (24 pixels and a gap of 2 each).
  const int extra = (window->PageControl1()->rowCount() - 1) * 26;
  EXPECT_EQ(window->size(), QSize(818, 367 + extra));
  EXPECT_EQ(window->minimumSize(), QSize(818, 367 + extra));
  EXPECT_EQ(window->maximumSize(), QSize(818, 367 + extra));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(window->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());

  EXPECT_EQ(W(C::PageControl1)->geometry(), QRect(8, 8, 655, 361 + extra));
  EXPECT_EQ(W(C::Panel6)->geometry(), QRect(672, 8, 128, 346));
  EXPECT_EQ(W(C::Image1)->geometry(), QRect(40, 166, 41, 37));
  for (int page = kPageCount - 1; page >= 0; --page) {
    window->SetActivePage(page);
    EXPECT_EQ(W(PageControl(page))->size(), QSize(651, 331)) << page;
  }
  // The pages end within the window's client area.
  const QRect page0 = W(C::Tab_ChanelT)->geometry().translated(
      W(C::Tab_ChanelT)->parentWidget()->mapTo(window.get(), QPoint(0, 0)));
  EXPECT_LE(page0.bottom(), 366 + extra);

  // Times New Roman bold 15 px, or its metric twin; Tahoma, or a close fallback; with Cyrillic.
  struct FontRow { C c; QStringList families; int pixels; bool bold; };
  const FontRow fonts[] = {
      {C::Edit14, {"Times New Roman", "Liberation Serif"}, 15, true},
      {C::Label118, {"Times New Roman", "Liberation Serif"}, 15, true},
      {C::Edit2, {"Tahoma", "Liberation Sans", "DejaVu Sans"}, 11, false},
      {C::ComboBox1, {"Tahoma", "Liberation Sans", "DejaVu Sans"}, 13, false},
  };
  for (const FontRow& f : fonts) {
    const QFontInfo info(W(f.c)->font());
    EXPECT_TRUE(f.families.contains(info.family())) << ControlName(f.c) << " " << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), f.pixels) << ControlName(f.c);
    EXPECT_EQ(info.bold(), f.bold) << ControlName(f.c);
    EXPECT_TRUE(QFontMetrics(W(f.c)->font()).inFont(QChar(0x0416))) << ControlName(f.c);  // Ж
  }
  for (C red : {C::Label118, C::Edit41, C::Edit45}) {
    EXPECT_EQ(W(red)->palette().color(QPalette::WindowText), QColor(Qt::red)) << ControlName(red);
    EXPECT_EQ(W(red)->palette().color(QPalette::Text), QColor(Qt::red)) << ControlName(red);
  }

  // The components without a place.
  const QStringList filters = {
      Q("Файл конфигурации КВОР (*.kcfg)"),
#if defined(_WIN32)
      Q("Все (*.*)"),
#else
      Q("Все (*)"),
#endif
  };
  EXPECT_EQ(window->OpenDialog1()->nameFilters(), filters);
  EXPECT_EQ(window->SaveDialog1()->nameFilters(), filters);
  EXPECT_EQ(window->OpenDialog1()->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(window->SaveDialog1()->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(window->SaveDialog1()->defaultSuffix(), QStringLiteral("kcfg"));
  EXPECT_EQ(window->Timer1().interval(), 5000);
  EXPECT_FALSE(window->Timer1().isActive());
  for (Picture p : {Picture::Success, Picture::Failure}) {
    const QPixmap& picture = window->ImageListPicture(p);
    EXPECT_EQ(picture.size(), QSize(16, 16));
    EXPECT_TRUE(picture.hasAlphaChannel());
  }
  EXPECT_NE(window->ImageListPicture(Picture::Success).toImage(),
            window->ImageListPicture(Picture::Failure).toImage());

  // Without a separator given, the window takes the user's.
  const TForm1 users;
  EXPECT_EQ(users.DecimalSeparator(), QLocale::system().decimalPoint().toStdString());
}

// Every widget that shows a text has its row's font and colour, however it came by them
// (its own, or inherited from its panel or page).
TEST_F(QtWindow, EveryTextHasTheFontAndColourOfItsRow) {
  int checked = 0;
  for (const ControlSpec& s : WindowLayout()) {
    if (s.kind == ControlKind::Panel || s.kind == ControlKind::Page ||
        s.kind == ControlKind::Picture || s.kind == ControlKind::TabControl) {
      continue;
    }
    QWidget* w = nullptr;
    if (s.id != C::None) {
      w = W(s.id);
    } else {
      QWidget* parent = s.parent == C::None ? window.get() : W(s.parent);
      for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == Q(s.text) && label->pos() == QPoint(s.place.x, s.place.y)) w = label;
      }
    }
    ASSERT_NE(w, nullptr) << (s.id != C::None ? ControlName(s.id) : s.text);
    SCOPED_TRACE(s.id != C::None ? ControlName(s.id) : s.text);
    const QFont wanted = ToQFont(s.font);
    EXPECT_EQ(w->font().family(), wanted.family());
    EXPECT_EQ(w->font().pixelSize(), s.font.pixels);
    EXPECT_EQ(w->font().bold(), s.font.bold);
    EXPECT_EQ(w->font().italic(), s.font.italic);
    EXPECT_EQ(w->palette().color(QPalette::WindowText) == QColor(Qt::red), s.font.red);
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

// No caption, static text, item or shown value is cut at the window's sizes, with the fonts
// that this machine resolves.
TEST_F(QtWindow, EveryTextFitsItsPlace) {
  const auto fits = [](QWidget* w, const QString& text, int room) {
    const int need = w->fontMetrics().horizontalAdvance(text);
    EXPECT_LE(need, room) << w->objectName().toStdString() << " '" << text.toStdString() << "'";
  };
  // A text of several lines: its words wrapped into the label's width, the lines within its height.
  const auto fitsWrapped = [](QLabel* label, const QString& text) {
    const QRect room = label->contentsRect();
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000),
                                                          Qt::TextWordWrap | label->alignment(), text);
    EXPECT_LE(need.width(), room.width()) << text.toStdString();
    EXPECT_LE(need.height(), room.height()) << text.toStdString();
  };
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || label->window() != window.get()) continue;
    if (label->wordWrap()) {
      fitsWrapped(label, label->text());
      continue;
    }
    fits(label, label->text(), label->contentsRect().width());
    EXPECT_LE(label->fontMetrics().height(), label->height()) << label->text().toStdString();
  }
  // Each text of the line of what was sent, with a date of another year, the longest.
  auto* sent = static_cast<QLabel*>(W(C::Label119));
  EXPECT_TRUE(sent->wordWrap());
  for (const std::string& text : {std::string(kNeverSent), std::string(kChangedSinceSent),
                                  std::string(kNotEveryTabSent), SentAtText(1420070340000)}) {
    fitsWrapped(sent, Q(text.c_str()));
  }
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->window() != window.get()) continue;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    fits(button, QString::fromStdString(UnmarkedCaption(button->text().toStdString())), room.width());
  }
  for (QAbstractButton* check : window->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QCheckBox*>(check) == nullptr && qobject_cast<QRadioButton*>(check) == nullptr) {
      continue;
    }
    EXPECT_LE(check->sizeHint().width(), check->width()) << check->objectName().toStdString();
  }
  for (QComboBox* box : window->findChildren<QComboBox*>()) {
    if (box->window() != window.get()) continue;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    for (const QString& item : Items(box)) fits(box, item, field.width());
  }
  // The values shown at start-up, and a sensor id of the usual mix of digits and letters.
  window->SetText(C::Edit3, "28FFD4C1B2A3D5CD");
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
    if (edit->window() != window.get() || edit->parentWidget()->inherits("QComboBox")) continue;
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    fits(edit, edit->displayText(), edit->width() - 2 * frame - 2 * 2);  // QLineEdit's margins
  }
}

// ----- start-up

TEST_F(QtWindow, StartUpState) {
  EXPECT_EQ(window->windowTitle(), Q("КВОР конфигуратор 1.07"));
  EXPECT_EQ(window->PageControl1()->currentIndex(), 0);
  EXPECT_TRUE(window->PageControl1()->tabButton(0)->isChecked());
  EXPECT_TRUE(W(C::Tab_ChanelT)->isVisibleTo(window.get()));
  EXPECT_FALSE(W(C::Tab_Otbr)->isVisibleTo(window.get()));
  EXPECT_EQ(Box(C::ComboBox19)->currentText(), QStringLiteral("1"));
  EXPECT_EQ(Items(Box(C::ComboBox19)), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_TRUE(static_cast<QLabel*>(W(C::Image1))->pixmap().isNull());
  EXPECT_EQ(window->ShownPicture(), Picture::None);
  EXPECT_EQ(LabelText(C::Label118), QString());
  EXPECT_EQ(Edit(C::Edit14)->text(), QStringLiteral("99,1"));
  EXPECT_EQ(Edit(C::Edit2)->text(), QStringLiteral("280000000000001E"));
  EXPECT_EQ(Edit(C::Edit21)->text(), QStringLiteral("1,085"));
  EXPECT_EQ(Box(C::ComboBox35)->currentText(), QStringLiteral("Ain1"));
  EXPECT_TRUE(static_cast<QRadioButton*>(W(C::RadioButton1))->isChecked());
  EXPECT_FALSE(static_cast<QCheckBox*>(W(C::CheckBox1))->isChecked());
  EXPECT_FALSE(W(C::ComboBox24)->isEnabled());

  // Every control as the in-memory window shows it after the same start.
  FormState expected;
  FormCreate(expected);
  same_controls::ExpectSame(*window, expected);
}

// ----- Controls over the widgets

TEST_F(QtWindow, ControlsBehaveAsTheInMemoryWindow) {
  same_controls::BehaveAsTheInMemoryWindow(*window);

  // What the widgets show.
  EXPECT_EQ(Edit(C::Edit73)->text(), QStringLiteral("fourteen_chars"));
  EXPECT_EQ(Box(C::ComboBox9)->currentText(), QStringLiteral("9"));
  EXPECT_EQ(window->PageControl1()->currentIndex(), 7);
  EXPECT_FALSE(static_cast<QLabel*>(W(C::Image1))->pixmap().isNull());
  // Markup in a label or a hint shows as the text it is.
  EXPECT_EQ(static_cast<QLabel*>(W(C::Label108))->textFormat(), Qt::PlainText);
  QTextDocument tip;
  tip.setHtml(W(C::Edit15)->toolTip());
  EXPECT_EQ(tip.toPlainText(), Q(same_controls::kHintWithMarkup));
}

// What the user's typing leaves in an edit box with a maximum length is a case of the window's
// actions (window_cases.cpp).
TEST_F(QtWindow, TypingStopsAtTheMaxLengthButTheProgramsTextIsWhole) {
  // A longer text from the program stays whole, and the user can't make it longer still.
  window->SetText(C::Edit73, "fourteen_chars");
  QLineEdit* ssid = Edit(C::Edit73);
  ssid->end(false);
  Type(ssid, QStringLiteral("x"));
  EXPECT_EQ(ssid->text(), QStringLiteral("fourteen_chars"));
  // A shorter one brings the design's limit back.
  window->SetText(C::Edit73, "ssid");
  EXPECT_EQ(ssid->maxLength(), 13);
}

// ----- handlers

TEST_F(QtWindow, ProgramChangesRaiseNoHandler) {
  same_controls::ProgramChangesRaiseNoHandler(*window, [] { QApplication::processEvents(); },
                                              [this](C c) { return ShownText(*window, c); });
}

// Every tab's caption is in sight, whole, without scrolling, whichever page is open: the
// buttons that don't fit into one row go on in the next, above the pages, and the pages keep
// their places below the rows.
TEST_F(QtWindow, EveryTabCaptionIsWhollyVisible) {
  FlatTabControl* tabs = window->PageControl1();
  const auto check = [&](int open) {
    SCOPED_TRACE(open);
    const QRect page = W(PageControl(open))->geometry().translated(W(PageControl(open))->parentWidget()->pos());
    EXPECT_EQ(page.size(), QSize(651, 331));
    EXPECT_EQ(page.bottom(), tabs->height() - 3);  // at the control's bottom, inside its border
    EXPECT_LE(tabs->mapTo(window.get(), QPoint(0, tabs->height())).y(), window->height() + 2);
    std::vector<QRect> shown;
    for (int i = 0; i < tabs->count(); ++i) {
      QToolButton* b = tabs->tabButton(i);
      ASSERT_TRUE(b->isVisible()) << i;
      const QRect r = b->geometry();
      EXPECT_TRUE(tabs->rect().contains(r)) << i;
      EXPECT_LT(r.bottom(), page.top()) << i;  // above the pages
      EXPECT_GE(r.width(), b->sizeHint().width()) << i;
      EXPECT_GE(b->contentsRect().width(), b->fontMetrics().horizontalAdvance(b->text())) << i;
      for (const QRect& other : shown) EXPECT_FALSE(other.intersects(r)) << i;
      shown.push_back(r);
    }
  };
  for (int page : {0, 8, 4, 0}) {
    window->SetActivePage(page);
    check(page);
  }
  // Nine captions of this font take two rows at the control's width.
  EXPECT_EQ(tabs->rowCount(), 2);
  EXPECT_EQ(tabs->height(), tabs->NeededHeight());
  // The side panel stays where it was.
  EXPECT_EQ(W(C::Panel6)->geometry(), QRect(672, 8, 128, 346));
}

TEST_F(QtWindow, Timer1ClearsThePictureOnceAndAStartWhileItRunsChangesNothing) {
  window->ShowPicture(Picture::Success);
  auto* image = static_cast<QLabel*>(W(C::Image1));
  EXPECT_EQ(image->pixmap().toImage(), window->ImageListPicture(Picture::Success).toImage());

  window->Timer1().setTimerType(Qt::PreciseTimer);  // so that the remaining time is exact
  window->StartTimer1();
  const int remaining = window->Timer1().remainingTime();
  QTest::qWait(60);
  window->StartTimer1();
  EXPECT_TRUE(window->Timer1Running());
  EXPECT_LE(window->Timer1().remainingTime(), remaining - 40);  // not begun again

  window->Timer1().setInterval(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Timer1Running(); }, 2000));
  EXPECT_EQ(window->ShownPicture(), Picture::None);
  EXPECT_TRUE(image->pixmap().isNull());
}

TEST_F(QtWindow, ComboBox19ReportsTheOpeningOfItsListBeforeItOpens) {
  DropDownComboBox* box = window->ComboBox19();
  window->SetActivePage(4);
  int opened = 0;
  bool listShownAlready = true;
  QObject::connect(box, &DropDownComboBox::droppedDown, [&] {
    ++opened;
    listShownAlready = box->view()->isVisible();
  });
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(listShownAlready);
  EXPECT_TRUE(box->view()->isVisible());
  box->hidePopup();
}

// ----- dialogs

TEST_F(QtWindow, FileDialogs) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile old(dir.filePath(QStringLiteral("old.kcfg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  }
  const auto answer = [&](const QString& name, bool accept) {
    WhenModal([&dir, name, accept](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr) {
        ADD_FAILURE() << "unexpected dialog " << w->metaObject()->className();
        static_cast<QDialog*>(w)->reject();
        return true;
      }
      // The user goes to the folder and types the name.
      dialog->setDirectory(dir.path());
      auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (nameEdit == nullptr) {
        ADD_FAILURE() << "no file name box";
        static_cast<QDialog*>(dialog)->reject();
        return true;
      }
      nameEdit->setText(name);
      // A question of the dialog's own would come up inside accept(): none may.
      WhenModal(
          [dialog](QWidget* extra) {
            if (qobject_cast<QFileDialog*>(extra) != nullptr) return false;
            ADD_FAILURE() << "the file dialog asked: " << extra->metaObject()->className();
            static_cast<QDialog*>(extra)->reject();
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
            return true;
          },
          200);
      QDialog* asDialog = dialog;  // QFileDialog::accept is not public
      if (accept) {
        asDialog->accept();
      } else {
        asDialog->reject();
      }
      return true;
    });
  };
  const std::filesystem::path base(dir.path().toStdString());

  answer(QStringLiteral("conf"), true);
  EXPECT_EQ(window->RunSaveDialog({}), base / "conf.kcfg");
  answer(QStringLiteral("old.kcfg"), true);  // Save asks before it overwrites, not the dialog
  EXPECT_EQ(window->RunSaveDialog({}), base / "old.kcfg");
  answer(QStringLiteral("conf"), false);
  EXPECT_EQ(window->RunSaveDialog({}), std::nullopt);

  answer(QStringLiteral("old.kcfg"), true);
  EXPECT_EQ(window->RunOpenDialog({}), base / "old.kcfg");
  answer(QStringLiteral("old.kcfg"), false);
  EXPECT_EQ(window->RunOpenDialog({}), std::nullopt);
  // Let the guard of the last answer run out.
  QTest::qWait(250);
}

TEST_F(QtWindow, AskYesNoIsAWarningWithYesAndNo) {
  for (const bool yes : {true, false}) {
    QString text;
    WhenModal([&text, yes](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) return false;
      text = box->text();
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_NE(box->button(QMessageBox::No), nullptr);
      // Enter without reading answers No.
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      return true;
    });
    EXPECT_EQ(window->AskYesNo("Файл существует, перезаписать?"), yes);
    EXPECT_EQ(text, Q("Файл существует, перезаписать?"));
  }
}

TEST_F(QtWindow, TheFileDialogsAreBuiltWhenFirstNeeded) {
  EXPECT_TRUE(window->findChildren<QFileDialog*>().isEmpty());
}

// The Open dialog starts in the folder of the file last opened, its name selected and taking
// the keys: what the user types replaces it. The Save dialog starts the same way.
TEST_F(QtWindow, TheFileDialogsStartWithTheLastFileItsNameSelected) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString last = dir.filePath(QStringLiteral("last.kcfg"));
  {
    QFile file(last);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QString folder, name, selected;
    bool focused = false;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr) return false;
      auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (nameBox == nullptr || !nameBox->hasFocus()) return false;  // not ready yet
      folder = dialog->directory().absolutePath();
      name = nameBox->text();
      selected = nameBox->selectedText();
      focused = true;
      // Typed over the selection, a new name.
      QTest::keyClicks(nameBox, "new");
      name += QLatin1Char('|') + nameBox->text();
      static_cast<QDialog*>(dialog)->reject();
      return true;
    });
    const std::filesystem::path start(last.toStdString());
    const auto chosen = save ? window->RunSaveDialog(start) : window->RunOpenDialog(start);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_TRUE(focused);
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(name, QStringLiteral("last.kcfg|new"));
    EXPECT_EQ(selected, QStringLiteral("last.kcfg"));
  }
}

// The file dialogs show every column whole, headings included, in the program's Russian:
// "Дата изменения" is longer than the heading the dialog's size was made for.
TEST_F(QtWindow, TheFileDialogsShowTheirColumnsWhole) {
  QTranslator* russian = InstallQtTranslations(*qApp);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"колонна.kcfg", "a-rather-long-name-of-a-configuration.kcfg", "notes.txt"}) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  const std::filesystem::path start(dir.filePath(QStringLiteral("колонна.kcfg")).toStdString());
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    bool checked = false;
    QElapsedTimer clock;
    clock.start();
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr) return false;
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      // Both .kcfg files listed (the filter hides the other), and a moment to lay them out; a
      // dialog that never gets there is closed all the same, and the test fails.
      const bool loaded = view != nullptr && view->model()->rowCount(view->rootIndex()) >= 2;
      if ((!loaded || clock.elapsed() < 300) && clock.elapsed() < 8000) return false;
      if (!loaded) {
        static_cast<QDialog*>(dialog)->reject();
        return true;
      }
      QHeaderView* header = view->header();
      for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
            << view->model()->headerData(i, Qt::Horizontal).toString().toStdString();
      }
      EXPECT_LE(header->length(), view->viewport()->width());
      EXPECT_LE(dialog->width(), dialog->screen()->availableGeometry().width());
      checked = true;
      static_cast<QDialog*>(dialog)->reject();
      return true;
    }, 10000);
    EXPECT_EQ(save ? window->RunSaveDialog(start) : window->RunOpenDialog(start), std::nullopt);
    EXPECT_TRUE(checked);
  }
  delete russian;
}

// Before any file the dialogs start in the user's documents folder, with an empty name box:
// the XDG documents folder where user-dirs.dirs names one that is there, else the home folder;
// never the working folder (the program's, or whatever a launcher gave it).
TEST_F(QtWindow, WithoutALastFileTheDialogsStartInTheDocumentsFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  qunsetenv("XDG_CONFIG_HOME");
  QDir(home.path()).mkpath(QStringLiteral(".config"));
  QDir(home.path()).mkpath(QStringLiteral("Документы"));
  const auto startsIn = [&](bool save) {
    QString folder = QStringLiteral("(no dialog)"), name = QStringLiteral("(no dialog)");
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr) return false;
      auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (nameBox == nullptr || !nameBox->hasFocus()) return false;
      folder = dialog->directory().absolutePath();
      name = nameBox->text();
      static_cast<QDialog*>(dialog)->reject();
      return true;
    });
    EXPECT_EQ(save ? window->RunSaveDialog({}) : window->RunOpenDialog({}), std::nullopt);
    EXPECT_EQ(name, QString());
    return folder;
  };
  // No user-dirs.dirs: the home folder.
  EXPECT_EQ(startsIn(false), QDir(home.path()).absolutePath());
  {
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n");
  }
  EXPECT_EQ(startsIn(false), QDir(home.filePath(QStringLiteral("Документы"))).absolutePath());
  EXPECT_EQ(startsIn(true), QDir(home.filePath(QStringLiteral("Документы"))).absolutePath());
  EXPECT_NE(QDir::current().absolutePath(), QDir(home.filePath(QStringLiteral("Документы"))).absolutePath());
  // Named but not there: the home folder again.
  QDir(home.filePath(QStringLiteral("Документы"))).removeRecursively();
  EXPECT_EQ(startsIn(true), QDir(home.path()).absolutePath());
  qputenv("HOME", oldHome);
  if (!oldConfig.isEmpty()) qputenv("XDG_CONFIG_HOME", oldConfig);
}

// ----- balloon tips

TEST_F(QtWindow, ARefusalBalloonPointsAtItsControlAndGoesAtTheNextKeyOrClick) {
  window->SetText(C::Edit15, "95.0");
  const Refusal refused = Edit_to_data_FST(*window);
  ASSERT_EQ(refused, C::Edit15);
  window->SetActivePage(1);
  const auto show = [&] {
    ErrorSignal(*window, refused);
    QApplication::processEvents();  // the balloon listens from the next event on
  };
  show();
  BalloonTip* tip = window->Balloon();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->Target(), W(C::Edit15));
  EXPECT_EQ(tip->Kind(), BalloonKind::Refusal);
  EXPECT_EQ(tip->Title(), Q("Не число: дробную часть отделяет «,»"));
  EXPECT_EQ(tip->Text(), Q("Допустимо от 0,0 до 150,0"));
  // Its point on the lower edge of the control, the bubble below it, nothing of the window
  // moved to make room.
  const QRect control(W(C::Edit15)->mapToGlobal(QPoint(0, 0)), W(C::Edit15)->size());
  EXPECT_TRUE(control.adjusted(0, 0, 0, 1).contains(tip->Tip()));
  EXPECT_GE(tip->geometry().top(), control.bottom());
  EXPECT_EQ(W(C::Edit15)->geometry(), QRect(LayoutOf(C::Edit15).place.x, LayoutOf(C::Edit15).place.y,
                                           LayoutOf(C::Edit15).place.width,
                                           LayoutOf(C::Edit15).place.height));

  // The next key: it goes, and the key still reaches the control.
  ASSERT_EQ(Edit(C::Edit15)->cursorPosition(), 4);
  QTest::keyClick(window->windowHandle(), Qt::Key_Home);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(Edit(C::Edit15)->cursorPosition(), 0);
  // The next click, elsewhere.
  show();
  ASSERT_TRUE(tip->isVisible());
  QTest::mouseClick(W(C::Edit14), Qt::LeftButton);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(window->Focused(), C::Edit14);
}

TEST_F(QtWindow, ANoticeGoesByItselfAndAFailureStaysUntilHidden) {
  window->ShowBalloon(C::Button4, BalloonKind::Notice, kSavedBalloon, "колонна.kcfg");
  BalloonTip* tip = window->Balloon();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->Title(), Q(kSavedBalloon));
  EXPECT_EQ(tip->Text(), Q("колонна.kcfg"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(QTest::qWaitFor([tip] { return !tip->isVisible(); }, kNoticeBalloonMs + 2000));
  EXPECT_GE(clock.elapsed(), kNoticeBalloonMs * 9 / 10);  // a coarse timer may end 5% early

  // A failure stays, keys and clicks notwithstanding, until the program hides it; hiding another
  // control's balloon leaves it.
  window->ShowBalloon(C::Image1, BalloonKind::Failure, "", "Контроллер не найден");
  QApplication::processEvents();
  ASSERT_TRUE(tip->isVisible());
  QTest::keyClick(window->windowHandle(), Qt::Key_A);
  QTest::mouseClick(W(C::RadioButton2), Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_TRUE(tip->isVisible());
  window->HideBalloon(C::Button4);
  EXPECT_TRUE(tip->isVisible());
  window->HideBalloon(C::Image1);
  EXPECT_FALSE(tip->isVisible());
}

// A stored name such as "<b>" is shown as it is, never as markup.
TEST_F(QtWindow, ABalloonShowsItsTextPlain) {
  window->ShowBalloon(C::Button3, BalloonKind::Notice, kOpenedBalloon, "<b>x</b>.kcfg");
  ASSERT_NE(window->Balloon(), nullptr);
  for (const char* name : {"BalloonTitle", "BalloonText"}) {
    auto* label = window->Balloon()->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
  }
  EXPECT_EQ(window->Balloon()->Text(), QStringLiteral("<b>x</b>.kcfg"));
}

// ----- what the boxes show in the font they get

// Every sensor-id box shows any valid id whole: 16 of the widest hexadecimal digit of the font
// that the box actually gets (Tahoma where it is installed, else a look-alike), and the widest
// valid id made of it.
TEST_F(QtWindow, EverySensorIdBoxShowsTheWidestValidIdInItsFont) {
  for (const C c : {C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8, C::Edit9}) {
    SCOPED_TRACE(ControlName(c));
    QLineEdit* edit = Edit(c);
    const QFontMetrics metrics(edit->font());
    QChar widest = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
      if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest)) widest = digit;
    }
    const int hex = widest.isDigit() ? widest.unicode() - '0' : widest.unicode() - 'A' + 10;
    const std::uint64_t id =
        ValidSensorId(static_cast<std::uint8_t>(hex * 0x11), 0x111111111111ULL * static_cast<std::uint64_t>(hex));
    window->SetText(c, HexId(id));
    ASSERT_TRUE(Hex_to_rom(window->Text(c), *std::make_unique<std::uint64_t>()));
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const int room = edit->width() - 2 * frame - 2 * 2;  // QLineEdit's margins
    EXPECT_LE(metrics.horizontalAdvance(edit->text()), room) << edit->text().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(QString(16, widest)), room) << QString(widest).toStdString();
  }
}

// ----- a file from outside: the command line and a drop

class GivenFiles : public QtWindow {
 protected:
  GivenFiles() {
    EXPECT_TRUE(dir.isValid());
    window->SetDialogs(&dialogs);
    ControllerSettings stored = Settings;
    stored.FST.fstk = 444;
    std::ofstream out(Path("given.kcfg").toStdString(), std::ios::binary);
    const std::vector<std::uint8_t> image = WriteConfigImage(stored);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  ~GivenFiles() override { window->SetDialogs(nullptr); }

  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  // A drag of these files onto the window: whether the window takes it, and then lets it drop.
  bool Drop(const QList<QUrl>& urls) { return DragAndDrop(window.get(), urls); }

  QTemporaryDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(GivenFiles, TheCommandLinesFileIsOpenedAsOpenDoes) {
  EXPECT_TRUE(FilesFromArguments({"kvor-configurator"}).empty());
  EXPECT_EQ(FilesFromArguments({"kvor-configurator", "--", "-x.kcfg"}),
            std::vector<std::filesystem::path>{"-x.kcfg"});
  EXPECT_EQ(FilesFromArguments({"kvor-configurator", "a.kcfg", "", "b.kcfg"}),
            (std::vector<std::filesystem::path>{"a.kcfg", "b.kcfg"}));
  window->SetItemIndex(C::ComboBox19, 3);
  ShowSeries(*window, 3);
  OpenFileFromArguments(*window, {QStringLiteral("kvor-configurator"), Path("given.kcfg")});
  EXPECT_EQ(Settings.FST.fstk, 991) << "opened before the event loop ran";  // the start value
  EXPECT_TRUE(QTest::qWaitFor([] { return Settings.FST.fstk == 444; }, 2000));
  EXPECT_EQ(Edit(C::Edit14)->text(), QStringLiteral("44,4"));
  EXPECT_EQ(Box(C::ComboBox19)->currentIndex(), 0);
  EXPECT_TRUE(dialogs.errors.empty());
  ASSERT_NE(window->Balloon(), nullptr);
  EXPECT_EQ(window->Balloon()->Target(), W(C::Button3));
  EXPECT_EQ(window->Balloon()->Text(), QStringLiteral("given.kcfg"));
  // The dialogs start with it.
  dialogs.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(W(C::Button3), Qt::LeftButton);
  ASSERT_EQ(dialogs.openStarts.size(), 1u);
  EXPECT_EQ(dialogs.openStarts[0], std::filesystem::path(Path("given.kcfg").toStdString()));
}

// Of two files on the command line the first opens; a message names the other.
TEST_F(GivenFiles, OfSeveralFilesOnTheCommandLineTheFirstOpens) {
  QFile::copy(Path("given.kcfg"), Path("second.kcfg"));
  OpenFileFromArguments(*window, {QStringLiteral("kvor-configurator"), Path("given.kcfg"), Path("second.kcfg")});
  EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.notices.empty(); }, 2000));
  EXPECT_EQ(Settings.FST.fstk, 444);
  EXPECT_EQ(dialogs.notices, std::vector<std::string>{"Окно открывает один файл за раз. Не открыт: «second.kcfg»."});
  // The window's own message box for it: an information, with one button.
  window->SetDialogs(nullptr);
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box == nullptr) return false;
    text = box->text();
    icon = box->icon();
    box->accept();
    return true;
  });
  window->ShowNotice("Не открыт: «x.kcfg».");
  EXPECT_EQ(text, Q("Не открыт: «x.kcfg»."));
  EXPECT_EQ(icon, QMessageBox::Information);
}

TEST_F(GivenFiles, AnUnreadableFileOnTheCommandLineKeepsTheStartValuesAndSaysWhy) {
  const ControllerSettings before = Settings;
  OpenFileFromArguments(*window, {QStringLiteral("kvor-configurator"), Path("нет.kcfg")});
  EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.errors.empty(); }, 2000));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].rfind("Файл «нет.kcfg» не открыт: ", 0), 0u) << dialogs.errors[0];
  EXPECT_EQ(std::memcmp(&Settings, &before, sizeof Settings), 0);
  EXPECT_EQ(Edit(C::Edit14)->text(), QStringLiteral("99,1"));
}

TEST_F(GivenFiles, AConfigurationFileDroppedOntoTheWindowOpens) {
  // Not taken: another kind of file, two files, nothing local.
  {
    QFile other(Path("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(Drop({QUrl::fromLocalFile(Path("notes.txt"))}));
  EXPECT_FALSE(Drop({QUrl::fromLocalFile(Path("given.kcfg")), QUrl::fromLocalFile(Path("given.kcfg"))}));
  EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/given.kcfg"))}));
  EXPECT_EQ(Settings.FST.fstk, 991);

  ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("given.kcfg"))}));
  EXPECT_TRUE(QTest::qWaitFor([] { return Settings.FST.fstk == 444; }, 2000));
  EXPECT_EQ(Edit(C::Edit14)->text(), QStringLiteral("44,4"));
  EXPECT_TRUE(dialogs.errors.empty());

  // A name in capitals is one too; a file that went away meanwhile is said so.
  const QString upper = Path("GONE.KCFG");
  {
    QFile gone(upper);
    ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
  }
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(upper)});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  ASSERT_TRUE(QFile::remove(upper));
  QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !dialogs.errors.empty(); }, 2000));
  EXPECT_EQ(Settings.FST.fstk, 444);
}

// ----- errors that escape

class Thrower : public QObject {
 public:
  std::function<void()> fault;
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    if (fault) fault();
    return true;
  }
};

TEST(Application, AnErrorThatEscapesAnEventIsShownAndTheProgramGoesOn) {
  struct Row { std::function<void()> fault; const char* message; };
  const Row rows[] = {
      {[] { throw std::runtime_error("Деление на ноль"); }, "Деление на ноль"},
      {[] { throw 42; }, ""},  // no message
  };
  for (const Row& r : rows) {
    Thrower target;
    target.fault = r.fault;
    QString shown = QStringLiteral("(no dialog)");
    QString title;
    WhenModal([&shown, &title](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) return false;
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      shown = box->text();
      title = box->windowTitle();
      box->accept();
      return true;
    });
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    EXPECT_EQ(shown, Q(r.message));
    EXPECT_EQ(title, Q("КВОР конфигуратор 1.07"));
    // And the next event is handled as usual.
    target.fault = nullptr;
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &event));
    EXPECT_EQ(target.handled, 2);
  }
}

// The program's texts are Russian in every locale, and so are Qt's own; the locale still gives
// the decimal separator.
TEST(Application, QtsOwnTextsAreRussianInEveryLocale) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    QTranslator* russian = InstallQtTranslations(*app);
    ASSERT_NE(russian, nullptr);
    // The buttons of the overwrite question, and the title of the save dialog.
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), Q("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), Q("Нет"));
    EXPECT_EQ(QFileDialog::tr("Save As"), Q("Сохранить как"));
    const TForm1 window;
    EXPECT_EQ(window.DecimalSeparator(), QLocale::system().decimalPoint().toStdString());
    delete russian;
  }
  QLocale::setDefault(QLocale::system());
  // Without the translator Qt speaks English: the texts above came from it.
  const QMessageBox english(QMessageBox::Warning, QString(), QString(), QMessageBox::No);
  EXPECT_EQ(english.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("No"));
}

TEST(Application, TheIconComesWithTheProgram) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : {16, 32, 48, 64}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage picture = icon.pixmap(size).toImage();
    EXPECT_EQ(picture.size(), QSize(size, size));
    // Drawn, not empty: the corner is transparent, the still in the middle is not.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << size;
    EXPECT_GT(qAlpha(picture.pixel(size / 3, size * 3 / 4)), 200) << size;
  }
}

}  // namespace
}  // namespace kvor
