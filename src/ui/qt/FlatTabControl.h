// FlatTabControl: the window's tab control. One flat button per page in a row above the pages;
// the open page's button is pressed in. When the buttons don't all fit into the row, two arrows
// scroll it by whole buttons, so that every caption that shows shows whole.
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
  // Every page gets `pageSize`, at the bottom of the control; the row of buttons takes the rest.
  explicit FlatTabControl(QSize pageSize, QWidget* parent = nullptr);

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

  // The button of a page, and the two arrows (for the tests).
  QToolButton* tabButton(int index) const;
  QToolButton* scrollLeftButton() const { return left_; }
  QToolButton* scrollRightButton() const { return right_; }
  // The first page whose button shows in the row.
  int firstShownTab() const { return first_; }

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
  void ensureShown(int index);
  // The last page whose button fits when the row starts at page `first`.
  int lastFitting(int first) const;
  int rowWidth() const;
  void arrange();

  QSize pageSize_;
  QStackedWidget* stack_;
  QButtonGroup* group_;
  std::vector<QToolButton*> tabs_;
  QToolButton* left_;
  QToolButton* right_;
  int first_ = 0;
  bool arrangeWhenShown_ = false;
};

}  // namespace kvor
