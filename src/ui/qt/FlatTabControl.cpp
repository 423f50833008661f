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

constexpr int kGap = 2;         // between two buttons of the row
constexpr int kArrowWidth = 16;
constexpr int kBorder = 2;      // around the pages and above the buttons

}  // namespace

FlatTabControl::FlatTabControl(QSize pageSize, QWidget* parent)
    : QWidget(parent),
      pageSize_(pageSize),
      stack_(new QStackedWidget(this)),
      group_(new QButtonGroup(this)),
      left_(new QToolButton(this)),
      right_(new QToolButton(this)) {
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idClicked, this, &FlatTabControl::choose);

  for (QToolButton* arrow : {left_, right_}) {
    arrow->setArrowType(arrow == left_ ? Qt::LeftArrow : Qt::RightArrow);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->hide();
  }
  connect(left_, &QToolButton::clicked, this, [this] {
    first_ = std::max(0, first_ - 1);
    arrange();
  });
  connect(right_, &QToolButton::clicked, this, [this] {
    if (lastFitting(first_) < count() - 1) ++first_;
    arrange();
  });

  const auto shortcut = [this](QKeySequence keys, int delta) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [this, delta] { step(delta); });
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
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
  ensureShown(index);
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
  if (index == currentIndex()) return;
  setCurrentIndex(index);
  emit tabChosen(index);
}

void FlatTabControl::step(int delta) {
  if (count() == 0) return;
  choose((currentIndex() + delta + count()) % count());
}

void FlatTabControl::ensureShown(int index) {
  if (index < first_) {
    first_ = index;
  } else {
    while (first_ < index && lastFitting(first_) < index) ++first_;
  }
  arrange();
}

int FlatTabControl::rowWidth() const {
  int total = 0;
  for (const QToolButton* button : tabs_) total += button->sizeHint().width() + kGap;
  return total - kGap;
}

int FlatTabControl::lastFitting(int first) const {
  const bool scrolls = rowWidth() > width();
  const int room = width() - (scrolls ? 2 * kArrowWidth + kGap : 0);
  int x = 0;
  int last = first - 1;
  for (int i = first; i < count(); ++i) {
    x += tabs_[static_cast<std::size_t>(i)]->sizeHint().width();
    if (x > room) break;
    last = i;
    x += kGap;
  }
  // A single button wider than the row still shows, cut, rather than nothing.
  return std::max(last, std::min(first, count() - 1));
}

void FlatTabControl::arrange() {
  // Hidden, the row is laid out when it shows: a window being built adds its pages one by one.
  if (!isVisible()) {
    arrangeWhenShown_ = true;
    return;
  }
  arrangeWhenShown_ = false;
  const int pageTop = std::max(0, height() - pageSize_.height() - kBorder);
  stack_->setGeometry((width() - pageSize_.width()) / 2, pageTop, pageSize_.width(),
                      pageSize_.height());
  const int buttonHeight = std::max(1, pageTop - 2 * kBorder);

  const bool scrolls = rowWidth() > width();
  if (!scrolls) first_ = 0;
  first_ = std::clamp(first_, 0, std::max(0, count() - 1));
  const int last = lastFitting(first_);
  int x = 0;
  for (int i = 0; i < count(); ++i) {
    QToolButton* button = tabs_[static_cast<std::size_t>(i)];
    if (i < first_ || i > last) {
      button->hide();
      continue;
    }
    const int w = std::min(button->sizeHint().width(), width());
    button->setGeometry(x, kBorder, w, buttonHeight);
    button->show();
    x += w + kGap;
  }
  left_->setVisible(scrolls);
  right_->setVisible(scrolls);
  if (scrolls) {
    left_->setGeometry(width() - 2 * kArrowWidth, kBorder, kArrowWidth, buttonHeight);
    right_->setGeometry(width() - kArrowWidth, kBorder, kArrowWidth, buttonHeight);
    left_->setEnabled(first_ > 0);
    right_->setEnabled(last < count() - 1);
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
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) arrange();
}

}  // namespace kvor
