// FlatTabControl: the window's tab control. One flat button per page above the pages; the open
// page's button is pressed in. The buttons that don't fit into one row go on into the next, so
// that every caption shows whole and every tab is in sight; the control is as tall as its rows
// need (NeededHeight), the pages at its bottom.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace kvor {

class FlatTabControl final : public QWidget {
  Q_OBJECT
 public:
  // Every page gets `pageSize`, at the bottom of the control; a row of buttons is `rowHeight`
  // high.
  FlatTabControl(QSize pageSize, int rowHeight, QWidget* parent = nullptr);

  // Adds a page (the control takes it) with its caption; returns its index.
  int addPage(QWidget* page, const QString& caption);
  int count() const { return static_cast<int>(tabs_.size()); }
  int indexOf(const QWidget* page) const;
  QWidget* page(int index) const;

  int currentIndex() const;
  // Opens a page from the program: tabChosen() is not raised.
  void setCurrentIndex(int index);

  QString tabText(int index) const;
  void setTabText(int index, const QString& caption);

  // The button of a page (for the tests).
  QToolButton* tabButton(int index) const;
  // The rows of buttons at the control's width, and the height that they and the pages take.
  int rowCount() const;
  int NeededHeight() const;

 signals:
  // The user brought another page to the front: a click on its button, or Ctrl+Tab,
  // Ctrl+Shift+Tab, Ctrl+PgDown, Ctrl+PgUp.
  void tabChosen(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void choose(int index);
  void step(int delta);
  // The row of each button, first row first, for the control's width.
  std::vector<int> rows() const;
  void arrange();

  QSize pageSize_;
  int rowHeight_;
  QStackedWidget* stack_;
  QButtonGroup* group_;
  std::vector<QToolButton*> tabs_;
  bool arrangeWhenShown_ = false;
};

}  // namespace kvor
