// BalloonTip: the window's balloon tip, a bubble with an icon, a bold title and a text whose
// point rests on a control. It floats over the window (a tool-tip window of its own), so it
// needs no room in the layout, and it never takes the focus.
#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/Controls.h"

class QLabel;

namespace kvor {

class BalloonTip final : public QWidget {
  Q_OBJECT
 public:
  explicit BalloonTip(QWidget* owner);

  // Points at `at` (a widget on show) and shows; a Notice goes by itself after
  // kNoticeBalloonMs. Refusals and notices go at the next key press or mouse click of the
  // program, which still reaches its widget; a click on the balloon closes any kind, and so
  // does the user's going to another program.
  void ShowAt(QWidget* at, BalloonKind kind, const QString& title, const QString& text);
  // The widget pointed at while the balloon shows, nullptr when hidden.
  QWidget* Target() const { return isVisible() ? target_ : nullptr; }
  BalloonKind Kind() const { return kind_; }
  QString Title() const;
  QString Text() const;
  // The point of the arrow, in global coordinates.
  QPoint Tip() const { return tip_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ListenToInput(bool on);

  QLabel* icon_;
  QLabel* title_;
  QLabel* text_;
  QPointer<QWidget> target_;
  BalloonKind kind_ = BalloonKind::Notice;
  QTimer timeout_;
  QPoint tip_;
  QPainterPath outline_;
  bool below_ = true;  // the bubble hangs below its control, the arrow on top
  bool listening_ = false;
};

}  // namespace kvor
