/*
 * Keeps flat buttons and a stack of pages in step: a page's index is also its button's place in
 * tabs_ and id in the group. Clicks and shortcuts go through choose(), which switches the page and
 * emits tabChosen, while setCurrentIndex() switches silently. arrange() places everything from
 * rows() but never resizes the control, so its owner must apply NeededHeight().
 */
#include "ui/qt/FlatTabControl.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace kvor {
namespace {

constexpr int kGap = 2;     // between two buttons of a row, and between two rows
constexpr int kBorder = 2;  // around the pages and above the buttons

}  // namespace

FlatTabControl::FlatTabControl(QSize pageSize, int rowHeight, QWidget* parent)
    : QWidget(parent),
      pageSize_(pageSize),
      rowHeight_(rowHeight),
      stack_(new QStackedWidget(this)),
      group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  // idClicked comes from clicks, not from setChecked(), so setCurrentIndex() can press a button
  // without raising tabChosen.
  connect(group_, &QButtonGroup::idClicked, this, &FlatTabControl::choose);

  const auto shortcut = [this](QKeySequence keys, int delta) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [this, delta] { step(delta); });
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
  // Shift+Tab may arrive as Backtab or as Tab with Shift, so both are bound.
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

int FlatTabControl::addPage(QWidget* page, const QString& caption) {
  const int index = count();
  auto* button = new QToolButton(this);
  button->setText(caption);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  group_->addButton(button, index);
  tabs_.push_back(button);
  stack_->addWidget(page);
  // The stack opens its first page by itself; its button has to match.
  if (index == 0) button->setChecked(true);
  arrange();
  return index;
}

int FlatTabControl::indexOf(const QWidget* page) const {
  return stack_->indexOf(const_cast<QWidget*>(page));
}

QWidget* FlatTabControl::page(int index) const { return stack_->widget(index); }

int FlatTabControl::currentIndex() const { return stack_->currentIndex(); }

void FlatTabControl::setCurrentIndex(int index) {
  if (index < 0 || index >= count()) return;
  stack_->setCurrentIndex(index);
  tabs_[static_cast<std::size_t>(index)]->setChecked(true);
}

QString FlatTabControl::tabText(int index) const {
  const QToolButton* button = tabButton(index);
  return button != nullptr ? button->text() : QString();
}

void FlatTabControl::setTabText(int index, const QString& caption) {
  if (QToolButton* button = tabButton(index)) {
    button->setText(caption);
    arrange();
  }
}

QToolButton* FlatTabControl::tabButton(int index) const {
  return index >= 0 && index < count() ? tabs_[static_cast<std::size_t>(index)] : nullptr;
}

void FlatTabControl::choose(int index) {
  // A click on the open page's button ends here, without a signal.
  if (index == currentIndex()) return;
  setCurrentIndex(index);
  emit tabChosen(index);
}

void FlatTabControl::step(int delta) {
  if (count() == 0) return;
  // Adding count() keeps the sum from going negative: with 3 pages, -1 from page 0 gives (0 - 1 +
  // 3) % 3 = 2.
  choose((currentIndex() + delta + count()) % count());
}

std::vector<int> FlatTabControl::rows() const {
  // As many buttons in a row as fit, in page order; a button wider than the row has one alone.
  std::vector<int> row(tabs_.size(), 0);
  int r = 0, x = 0;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    const int w = tabs_[i]->sizeHint().width();
    // At width 100, buttons of 40, 40 and 30 get rows 0, 0, 1: the third would start at 84 and end
    // at 114. The x > 0 test keeps a too wide button from leaving an empty row before it.
    if (x > 0 && x + w > width()) {
      ++r;
      x = 0;
    }
    row[i] = r;
    x += w + kGap;
  }
  return row;
}

int FlatTabControl::rowCount() const {
  const std::vector<int> r = rows();
  return r.empty() ? 1 : r.back() + 1;
}

int FlatTabControl::NeededHeight() const {
  const int n = rowCount();
  // Borders lie above the buttons, between them and the pages, and below the pages. Two rows of 20
  // over pages of 300 need 2 + 40 + 2 + 2 + 300 + 2 = 348.
  return kBorder + n * rowHeight_ + (n - 1) * kGap + kBorder + pageSize_.height() + kBorder;
}

void FlatTabControl::arrange() {
  // Hidden, the rows are laid out when it shows: a window being built adds its pages one by one.
  if (!isVisible()) {
    arrangeWhenShown_ = true;
    return;
  }
  arrangeWhenShown_ = false;
  // Measured from the bottom, so extra height goes to the button rows; a control that is too short
  // puts the pages at 0.
  const int pageTop = std::max(0, height() - pageSize_.height() - kBorder);
  stack_->setGeometry((width() - pageSize_.width()) / 2, pageTop, pageSize_.width(),
                      pageSize_.height());
  const std::vector<int> row = rows();
  int x = 0;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (i > 0 && row[i] != row[i - 1]) x = 0;
    QToolButton* button = tabs_[i];
    const int w = std::min(button->sizeHint().width(), width());
    button->setGeometry(x, kBorder + row[i] * (rowHeight_ + kGap), w, rowHeight_);
    // A child added to a window already on show stays hidden until shown.
    button->show();
    x += w + kGap;
  }
}

void FlatTabControl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (arrangeWhenShown_) arrange();
}

void FlatTabControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void FlatTabControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Both can change the buttons' size hints, and with them the rows.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) arrange();
}

}  // namespace kvor
