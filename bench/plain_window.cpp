// A plain Qt window with the configurator's mix of widgets, the yardstick of the start-up
// benchmark: the same controls (kinds, parents, places, texts and items of the window's
// layout table) on the same nine pages, but built as any Qt program builds its widgets, with
// Qt's default font, a QTabWidget and nothing else: no fonts of its own, no dialogs, no
// translations, no icon, no settings shown.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <array>

#include "ui/Layout.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using kvor::ControlKind;
  const kvor::FrameSpec& frame = kvor::WindowFrame();

  QWidget window;
  window.setWindowTitle(QString::fromUtf8(frame.runCaption));
  window.setFixedSize(frame.clientWidth, frame.clientHeight);
  std::array<QWidget*, kvor::kControlCount> widgets{};
  for (const kvor::ControlSpec& s : kvor::WindowLayout()) {
    QWidget* parent = s.parent == kvor::Control::None
                          ? &window
                          : widgets[static_cast<std::size_t>(kvor::ControlIndex(s.parent))];
    const QString text = QString::fromUtf8(s.text);
    QWidget* w = nullptr;
    switch (s.kind) {
      case ControlKind::Edit:
      case ControlKind::MaskedEdit:
        w = new QLineEdit(text, parent);
        break;
      case ControlKind::List:
      case ControlKind::Combo: {
        auto* box = new QComboBox(parent);
        for (const char* item : s.items) box->addItem(QString::fromUtf8(item));
        box->setEditable(s.kind == ControlKind::Combo);
        w = box;
        break;
      }
      case ControlKind::CheckBox: w = new QCheckBox(text, parent); break;
      case ControlKind::RadioButton: w = new QRadioButton(text, parent); break;
      case ControlKind::PushButton: w = new QPushButton(text, parent); break;
      case ControlKind::Label:
      case ControlKind::Picture:
        w = new QLabel(text, parent);
        break;
      case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        w = panel;
        break;
      }
      case ControlKind::Page:
        w = new QWidget;
        static_cast<QTabWidget*>(parent)->addTab(w, text);
        break;
      case ControlKind::TabControl: w = new QTabWidget(parent); break;
    }
    if (s.kind != ControlKind::Page) w->setGeometry(s.place.x, s.place.y, s.place.width, s.place.height);
    if (s.id != kvor::Control::None) widgets[static_cast<std::size_t>(kvor::ControlIndex(s.id))] = w;
  }
  window.show();
  return QApplication::exec();
}
