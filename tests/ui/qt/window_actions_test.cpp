// The window's actions in the real window on the offscreen platform: the cases written once for
// any window and those for a real window (window_cases.h), acted out on the widgets as a user
// acts (a click on the button, a pick in the opened list), and what only this window has: the
// tooltip of the result picture, the real file dialogs and message boxes.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "gui_test_support.h"
#include "link/hid_common.h"
#include "settings/Def_global.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"
#include "ui/Pressure_calibration.h"
#include "ui/SendWords.h"
#include "ui/qt/BalloonTip.h"
#include "ui/qt/FlatTabControl.h"
#include "ui/qt/Kvor_config.h"
#include "window_cases.h"

namespace kvor {
namespace {

using C = Control;

QString Q(const char* text) { return QString::fromUtf8(text); }

// The real TForm1 with the scripted sender and dialogs; every action goes through the widgets.
class QtWindowUnderTest final : public ScriptedRealWindow<TForm1> {
 public:
  using ScriptedRealWindow::ScriptedRealWindow;

  // The balloon widget on show, with the control it points at.
  std::optional<Balloon> ShownBalloon() const override {
    const BalloonTip* tip = window_.Balloon();
    if (tip == nullptr || tip->Target() == nullptr) return std::nullopt;
    const std::optional<Control> at = ControlByName(tip->Target()->objectName().toStdString());
    if (!at) return std::nullopt;
    return Balloon{*at, tip->Kind(), tip->Title().toStdString(), tip->Text().toStdString()};
  }
  std::string Shown(Control c) const override { return ShownText(window_, c); }
  std::string ShownHint(Control c) const override { return window_.Widget(c)->toolTip().toStdString(); }
  void Settle() override { QApplication::processEvents(); }

  void Click(Control button) override {
    ClickAndGoOn(button);
    // A send's reports go out on a thread of their own; the window answers when they have.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.Sending(); }, 10000)) << "the send did not end";
  }
  void ClickAndGoOn(Control button) override {
    auto* push = qobject_cast<QAbstractButton*>(window_.Widget(button));
    ASSERT_NE(push, nullptr) << ControlName(button);
    CloseOpenList();
    ShowPageOf(button);
    ASSERT_TRUE(push->isVisible() && push->isEnabled()) << ControlName(button);
    QTest::mouseClick(push, Qt::LeftButton);
  }

  // The list is opened by a click (unless it is open already), the item reached with the
  // arrow keys and taken with Enter.
  void Pick(Control list, int index) override {
    QComboBox* box = Box(list);
    ASSERT_NE(box, nullptr) << ControlName(list);
    ASSERT_TRUE(index >= 0 && index < box->count()) << ControlName(list) << " " << index;
    QAbstractItemView* view = box->view();
    if (!view->isVisible()) {
      CloseOpenList();
      ShowPageOf(list);
      QTest::mouseClick(box, Qt::LeftButton);
    }
    ASSERT_TRUE(view->isVisible()) << "the list of " << ControlName(list) << " did not open";
    for (int steps = 0; view->currentIndex().row() != index && steps <= box->count(); ++steps) {
      QTest::keyClick(view, view->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(view->currentIndex().row(), index) << ControlName(list);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_FALSE(view->isVisible()) << ControlName(list);
    ASSERT_EQ(box->currentIndex(), index) << ControlName(list);
  }

  void OpenList(Control list) override {
    ASSERT_EQ(list, C::ComboBox19);
    CloseOpenList();
    ShowPageOf(list);
    QTest::mouseClick(Box(list), Qt::LeftButton);  // the list stays open for a pick
  }

  // Timer1 runs to the end of its interval at once, through its own timeout.
  void Timer1Elapses() override {
    QTimer& timer = window_.Timer1();
    if (!timer.isActive()) return;
    const int interval = timer.interval();
    timer.setInterval(1);  // starts the running timer again, now with 1 ms
    EXPECT_TRUE(QTest::qWaitFor([&timer] { return !timer.isActive(); }, 2000));
    timer.setInterval(interval);
  }

  // The window's close button: a close event, as the window manager sends it.
  bool Close() override {
    CloseOpenList();
    return window_.close();
  }

  // A right click on the control: the context menu event that it makes.
  std::vector<MenuEntry> ContextMenu(Control at) override {
    std::vector<MenuEntry> entries;
    QWidget* target = MenuTarget(at);
    if (target == nullptr) {
      ADD_FAILURE() << ControlName(at);
      return entries;
    }
    CloseOpenList();
    ShowPageOf(at);
    const QPoint inside(target->width() / 2, target->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, target->mapToGlobal(inside));
    QApplication::sendEvent(target, &event);
    QMenu* menu = OpenMenu();
    if (menu == nullptr) return entries;
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) entries.push_back({a->text().toStdString(), a->isEnabled()});
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    return entries;
  }

  // Shift+F10 on the focused control, the entry reached with the arrow keys, taken with Enter.
  void ChooseFromContextMenu(Control at, std::string_view label) override {
    QWidget* target = MenuTarget(at);
    ASSERT_NE(target, nullptr) << ControlName(at);
    CloseOpenList();
    ShowPageOf(at);
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    const QString wanted = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator() && a->text().startsWith(wanted)) chosen = a;
    }
    ASSERT_NE(chosen, nullptr) << "no entry " << label;
    ASSERT_TRUE(chosen->isEnabled()) << label;
    for (int steps = 0; menu->activeAction() != chosen && steps <= menu->actions().size(); ++steps) {
      QTest::keyClick(menu, Qt::Key_Down);
    }
    ASSERT_EQ(menu->activeAction(), chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
  }

  // Where the user's click or key goes: a combo one types into takes them in its line edit.
  QWidget* MenuTarget(Control at) const {
    QWidget* w = window_.Widget(at);
    if (auto* box = qobject_cast<QComboBox*>(w); box != nullptr && box->isEditable()) return box->lineEdit();
    return w;
  }
  static QMenu* OpenMenu() {
    QMenu* menu = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&menu] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return menu != nullptr && menu->isVisible();
    }, 2000)) << "no context menu";
    if (menu != nullptr) {
      EXPECT_EQ(menu->objectName(), QStringLiteral("ValueMenu"));
    }
    return menu;
  }

  // A user opens the page of a control by a click on its tab, which is always in sight.
  void ShowPageOf(Control c) {
    const int page = PageOf(c);
    if (page >= 0 && page != window_.ActivePage()) ClickTab(page);
  }
  void ClickTab(int page) override {
    CloseOpenList();
    FlatTabControl* tabs = window_.PageControl1();
    ASSERT_TRUE(tabs->tabButton(page)->isVisible()) << page;
    QTest::mouseClick(tabs->tabButton(page), Qt::LeftButton);
    ASSERT_EQ(window_.ActivePage(), page);
  }

  // A click into the box, Ctrl+A and Delete, then the keys of the text.
  void Type(Control c, std::string_view text) override {
    CloseOpenList();
    ShowPageOf(c);
    QWidget* w = window_.Widget(c);
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    if (auto* box = qobject_cast<QComboBox*>(w)) edit = box->lineEdit();
    ASSERT_NE(edit, nullptr) << ControlName(c);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    ASSERT_EQ(edit->text(), QString()) << ControlName(c);
    kvor::Type(edit, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

  // The keys go to the widget with the focus, as the keyboard sends them.
  void PressKeys(std::string_view keys) override {
    CloseOpenList();
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window_;
    const struct {
      std::string_view keys;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } named[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier},
    };
    const auto* key = std::find_if(std::begin(named), std::end(named), [keys](const auto& k) { return k.keys == keys; });
    if (key != std::end(named)) {
      QTest::keyClick(target, key->key, key->modifiers);
    } else if (keys.starts_with("Ctrl+") && keys.size() == 6) {
      QTest::keyClick(target, static_cast<Qt::Key>(keys[5]), Qt::ControlModifier);
    } else if (keys.starts_with("Alt+")) {
      const QString letter = QString::fromUtf8(keys.substr(4).data(), static_cast<qsizetype>(keys.size() - 4));
      // QTest::keyClick knows Latin keys only.
      QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(letter.toUpper().at(0).unicode()), letter,
                          Qt::AltModifier);
      // A button pressed by its letter shows itself pressed for a moment before it clicks.
      QTest::qWait(250);
    } else {
      FAIL() << keys;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_.Sending(); }, 10000)) << "the send did not end";
  }

  // The events that the mouse's coming and going make.
  void MouseEnters(Control c) override {
    CloseOpenList();
    ShowPageOf(c);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(window_.Widget(c), &enter);
  }
  void MouseLeaves(Control c) override {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window_.Widget(c), &leave);
  }

  void GiveFiles(const std::vector<std::filesystem::path>& files) override {
    window_.OpenGiven(std::span<const std::filesystem::path>(files));
  }
  void Drop(const std::filesystem::path& file) override {
    const QString path = QString::fromStdU16String(file.u16string());
    EXPECT_TRUE(DragAndDrop(&window_, {QUrl::fromLocalFile(path)})) << "the window does not take " << file;
  }

  bool RunUntil(const std::function<bool()>& done, int ms) override { return QTest::qWaitFor(done, ms); }
  // A timer of the window's own fires.
  bool HandlesItsEvents() override {
    const auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(10, &window_, [fired] { *fired = true; });
    return QTest::qWaitFor([fired] { return *fired; }, 2000);
  }
  bool IsOpen() const override { return window_.isVisible(); }
  bool ListOpen(Control list) const override { return Box(list)->view()->isVisible(); }

  // A list left open by OpenList is closed with Escape before the user does anything else.
  void CloseOpenList() override {
    for (C list : {C::ComboBox19, C::ComboBox35}) {
      QAbstractItemView* view = Box(list)->view();
      if (view->isVisible()) QTest::keyClick(view, Qt::Key_Escape);
    }
  }

  void ChooseSeries(SeriesChoice way) override {
    DropDownComboBox* box = window_.ComboBox19();
    switch (way) {
      case SeriesChoice::Down: QTest::keyClick(box, Qt::Key_Down); break;
      case SeriesChoice::End: QTest::keyClick(box, Qt::Key_End); break;
      case SeriesChoice::Digit: QTest::keyClick(box, Qt::Key_3); break;
      case SeriesChoice::Wheel: {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        break;
      }
      case SeriesChoice::List: QTest::mouseClick(box, Qt::LeftButton); break;
    }
  }

  QComboBox* Box(Control c) const { return qobject_cast<QComboBox*>(window_.Widget(c)); }
};

// Settings as at program start, the window as the program creates it (with the decimal
// separator of the Russian settings), shown and active.
class QtActions : public ::testing::Test {
 protected:
  QtActions() : window(StartedWindow(true)) {
    harness = std::make_unique<QtWindowUnderTest>(*window);
  }
  ~QtActions() override {
    harness->CloseOpenList();
    ExpectEveryScriptedAnswerTaken(*harness);
    harness.reset();
    window.reset();
    ResetToDefaults();
  }

  QWidget* W(C c) const { return window->Widget(c); }
  QString TextOf(C c) const { return QString::fromStdString(window->Text(c)); }

  OwnRecordOfSends record;  // before the window, which reads it as it comes up
  std::unique_ptr<TForm1> window;
  std::unique_ptr<QtWindowUnderTest> harness;
};

#define KVOR_WINDOW_CASE(name) \
  TEST_F(QtActions, name) { window_cases::name(*harness); }

KVOR_WINDOW_CASES(KVOR_WINDOW_CASE)
KVOR_REAL_WINDOW_CASES(KVOR_WINDOW_CASE)

// ----- what only the real window has

TEST_F(QtActions, TheReasonOfAFailedSendIsTheToolTipOfTheResultPicture) {
  harness->Sender().answers.push_back(LinkError::ReportRefused);
  harness->Sender().searches.push_back(ScriptedSender::Found({ScriptedSender::ReadyController(0)}));
  window->SetChecked(C::RadioButton2, true);
  window->SetActivePage(7);
  harness->Click(C::Button5);
  auto* image = static_cast<QLabel*>(W(C::Image1));
  EXPECT_EQ(image->pixmap().toImage(), window->ImageListPicture(Picture::Failure).toImage());
  const QString why = Q("Доставлено 0 из 1 отчёта\n"
                        "Отчёт 1 из 1 (PID, вкладка «ПИД»): контроллер не принял данные.\n"
                        "Не доставлена вкладка «ПИД».\n"
                        "Контроллер: /dev/hidraw0, порт 1-0.");
  EXPECT_EQ(image->toolTip(), why);

  // The mouse rests on the picture: the tooltip comes up with the reason.
  const QPoint inside(image->width() / 2, image->height() / 2);
  QHelpEvent help(QEvent::ToolTip, inside, image->mapToGlobal(inside));
  QApplication::sendEvent(image, &help);
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), why);

  // The reason goes with the picture, also from the screen.
  harness->Timer1Elapses();
  EXPECT_TRUE(image->pixmap().isNull());
  EXPECT_TRUE(image->toolTip().isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

// The mark of a value that differs from its default: a small triangle drawn over the corner
// of its control, above it, that the mouse goes through; nothing moves or changes its size.
TEST_F(QtActions, AMarkSitsOverTheCornerOfItsControlAndMovesNothing) {
  harness->ShowPageOf(C::Edit14);
  std::vector<QRect> before;
  for (const ControlSpec& spec : WindowLayout()) {
    if (spec.id != C::None) before.push_back(W(spec.id)->geometry());
  }
  harness->Type(C::Edit14, "88,8");
  QWidget* edit = W(C::Edit14);
  QWidget* mark = window->Mark(C::Edit14);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->parentWidget(), edit->parentWidget());
  EXPECT_EQ(mark->geometry().topLeft(), edit->geometry().topLeft());
  EXPECT_LE(mark->width(), 8);
  EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Drawn above the control, in its colour, and only in the corner.
  const QImage shot = window->grab().toImage();
  const QPoint corner = edit->mapTo(window.get(), QPoint(1, 1));
  EXPECT_EQ(shot.pixelColor(corner), QColor(0, 102, 204));
  EXPECT_NE(shot.pixelColor(edit->mapTo(window.get(), QPoint(mark->width(), mark->height()))), QColor(0, 102, 204));
  std::vector<QRect> after;
  for (const ControlSpec& spec : WindowLayout()) {
    if (spec.id != C::None) after.push_back(W(spec.id)->geometry());
  }
  EXPECT_EQ(after, before);

  // It stays on its page, and goes when the value is the default again.
  harness->ShowPageOf(C::Edit48);
  EXPECT_FALSE(mark->isVisible());
  EXPECT_TRUE(window->Marked(C::Edit14));
  harness->Type(C::Edit14, "99,1");
  EXPECT_FALSE(window->Marked(C::Edit14));
  EXPECT_TRUE(mark->isHidden());
}

// The menu key opens a value's context menu too; a box one types into keeps its editing entries
// below the values.
TEST_F(QtActions, TheMenuKeyOpensAValuesMenuWithTheEditingEntries) {
  harness->Type(C::Edit14, "88,8");
  auto* edit = static_cast<QLineEdit*>(W(C::Edit14));
  QTest::keyClick(edit, Qt::Key_Menu);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GT(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), Q("Значение по умолчанию: 99,1"));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_FALSE(actions[2]->isSeparator());  // the line edit's own entries
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
  EXPECT_EQ(edit->text(), QStringLiteral("88,8"));

  // A list has no editing entries.
  auto* list = static_cast<QComboBox*>(W(C::ComboBox17));
  harness->ShowPageOf(C::ComboBox17);
  QTest::keyClick(list, Qt::Key_Menu);
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), Q("Значение по умолчанию: Бел/Черн"));
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(QtActions, AnErrorEscapingAnActionIsShownAndTheWindowGoesOn) {
  FailingLink failing;
  window->SetControllerLink(&failing);
  QString shown = QStringLiteral("(no dialog)");
  WhenModal([&shown](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box == nullptr) return false;
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    shown = box->text();
    box->accept();
    return true;
  });
  harness->Click(C::Button5);
  EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown != QStringLiteral("(no dialog)"); }, 5000));
  EXPECT_EQ(shown, Q("Сбой передачи"));
  EXPECT_EQ(window->ShownPicture(), Picture::None);  // cleared before the send, then nothing
  EXPECT_FALSE(window->Timer1Running());
  EXPECT_TRUE(W(C::Button5)->isEnabled());

  // The next Send works as usual.
  window->SetControllerLink(&harness->Sender());
  harness->Click(C::Button5);
  EXPECT_EQ(window->ShownPicture(), Picture::Success);
}

// The real question which controller, answered as a user answers it.
TEST_F(QtActions, TheQuestionWhichControllerListsThemAndTakesTheOneChosen) {
  window->SetDialogs(nullptr);
  const std::vector<std::string> rows = {"«Plenvokar-O.D. <KVOR> », порт 1-1",
                                         "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-7"};
  QStringList listed;
  WhenModal([&listed](QWidget* w) {
    if (w->objectName() != QStringLiteral("ChooseController")) return false;
    EXPECT_EQ(w->windowTitle(), Q(kChooseControllerTitle));
    auto* list = w->findChild<QListWidget*>(QStringLiteral("controllerList"));
    if (list == nullptr) return false;
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    return true;
  });
  EXPECT_EQ(window->ChooseController(kChooseControllerQuestion, rows), std::optional<std::size_t>(1));
  EXPECT_EQ(listed, (QStringList{Q(rows[0].c_str()), Q(rows[1].c_str())}));

  WhenModal([](QWidget* w) {
    if (w->objectName() != QStringLiteral("ChooseController")) return false;
    QTest::keyClick(w, Qt::Key_Escape);
    return true;
  });
  EXPECT_EQ(window->ChooseController(kChooseControllerQuestion, rows), std::nullopt);
}

// The real save and open dialogs and the real overwrite question, answered as a user answers
// them: the folder chosen, the name typed, the button clicked.
class RealDialogs : public QtActions {
 protected:
  RealDialogs() { window->SetDialogs(nullptr); }

  // The next file dialog gets the file's whole path typed and taken with Enter; the user types
  // once the dialog is ready, its name box having the focus.
  void AnswerFileDialog(const QString& name) {
    WhenModal([this, name](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog == nullptr) return false;
      auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (nameEdit == nullptr) {
        ADD_FAILURE() << "no file name box";
        static_cast<QDialog*>(dialog)->reject();
        return true;
      }
      if (!nameEdit->hasFocus()) return false;
      nameEdit->clear();
      Type(nameEdit, dir.filePath(name));
      QTest::keyClick(nameEdit, Qt::Key_Return);
      return true;
    });
  }
  // The next message box is answered with `button`; its icon and text are kept.
  void AnswerMessageBox(QMessageBox::StandardButton button) {
    WhenModal([this, button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) return false;
      boxes.push_back({box->icon(), box->text(),
                       box->defaultButton() != nullptr ? box->standardButton(box->defaultButton())
                                                       : QMessageBox::NoButton});
      if (QAbstractButton* b = box->button(button)) {
        QTest::mouseClick(b, Qt::LeftButton);
      } else {
        ADD_FAILURE() << "no such button in the box: " << box->text().toStdString();
        box->reject();
      }
      return true;
    });
  }

  // The next question whether to save changed values is answered with the button of that text.
  void AnswerSaveChanges(const QString& button) {
    WhenModal([this, button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) return false;
      boxes.push_back({box->icon(), box->text(), QMessageBox::NoButton});
      ClickButton(box, button);
      return true;
    });
  }
  static void ClickButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in the box: " << box->text().toStdString();
    box->reject();
  }

  struct Box {
    QMessageBox::Icon icon;
    QString text;
    QMessageBox::StandardButton defaultButton;
  };
  QTemporaryDir dir;
  std::vector<Box> boxes;
};

TEST_F(RealDialogs, SaveAsksBeforeOverwritingAndOpenReadsTheFileBack) {
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath(QStringLiteral("column.kcfg")).toStdString();
  const std::vector<std::uint8_t> old = {'o', 'l', 'd', '\r', 0, 0xFF};
  WriteFileBytes(path, old);
  // Kept to its owner: a file others may read gets a warning after the save (a case of its own).
  QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  window->SetText(C::Edit14, "88,8");

  // No: the file stays as it was.
  AnswerFileDialog(QStringLiteral("column.kcfg"));
  AnswerMessageBox(QMessageBox::No);
  harness->Click(C::Button4);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].text, Q("Файл «column.kcfg» существует, перезаписать?"));
  EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);  // Enter changes nothing
  EXPECT_EQ(ReadFileBytes(path), old);

  // Yes: the settings are written, the suffix added to a name typed without it.
  AnswerFileDialog(QStringLiteral("column"));
  AnswerMessageBox(QMessageBox::Yes);
  harness->Click(C::Button4);
  ASSERT_EQ(boxes.size(), 2u);
  const std::vector<std::uint8_t> saved = WriteConfigImage(Settings);
  EXPECT_EQ(Settings.FST.fstk, 888);
  EXPECT_EQ(ReadFileBytes(path), saved);

  // Changed again, then opened: the file's settings come back.
  window->SetText(C::Edit14, "10");
  harness->Click(C::Button5);
  ASSERT_EQ(Settings.FST.fstk, 100);
  AnswerFileDialog(QStringLiteral("column.kcfg"));
  harness->Click(C::Button3);
  EXPECT_EQ(WriteConfigImage(Settings), saved);
  EXPECT_EQ(TextOf(C::Edit14), QStringLiteral("88,8"));
  EXPECT_EQ(boxes.size(), 2u);  // no other question: what changed was sent
  harness->Timer1Elapses();
}

// The question before changed values go: its three buttons, Esc and the box closed are
// "Отмена".
TEST_F(RealDialogs, TheQuestionBeforeChangedValuesGoHasItsThreeAnswers) {
  harness->Type(C::Edit14, "88,8");
  struct Way {
    const char* name;
    std::function<void(QMessageBox*)> answer;
    bool closes;
  };
  const Way ways[] = {
      {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"closed", [](QMessageBox* box) { box->close(); }, false},
      {"Отмена", [](QMessageBox* box) { ClickButton(box, Q("Отмена")); }, false},
      {"Не сохранять", [](QMessageBox* box) { ClickButton(box, Q("Не сохранять")); }, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QStringList buttons;
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) return false;
      boxes.push_back({box->icon(), box->text(), QMessageBox::NoButton});
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      way.answer(box);
      return true;
    });
    EXPECT_EQ(harness->Close(), way.closes);
    buttons.sort();  // the order on screen is the platform's
    EXPECT_EQ(buttons, (QStringList{Q("Не сохранять"), Q("Отмена"), Q("Сохранить")}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.back().text, Q(SaveChangesQuestion({}).c_str()));
    EXPECT_EQ(window->isVisible(), !way.closes);
  }
}

TEST_F(RealDialogs, EqualVoltagesAreRefusedInAMessageBox) {
  harness->ShowPageOf(C::Button7);
  window->SetText(C::Edit67, "2");
  window->SetText(C::Edit68, "2,000");
  const QString high = TextOf(C::Edit41), low = TextOf(C::Edit42);
  AnswerMessageBox(QMessageBox::Ok);
  harness->Click(C::Button7);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, Q(kSameVoltageMessage));
  EXPECT_EQ(TextOf(C::Edit41), high);
  EXPECT_EQ(TextOf(C::Edit42), low);
}

}  // namespace
}  // namespace kvor
