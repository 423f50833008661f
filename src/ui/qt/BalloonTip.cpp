#include "ui/qt/BalloonTip.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace kvor {
namespace {

constexpr int kArrowHeight = 10;
constexpr int kArrowWidth = 16;
constexpr int kArrowInset = 18;  // from the bubble's side to the arrow's point
constexpr int kRadius = 6;
constexpr int kMaxTextWidth = 320;

}  // namespace

BalloonTip::BalloonTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      icon_(new QLabel(this)),
      title_(new QLabel(this)),
      text_(new QLabel(this)) {
  setObjectName(QStringLiteral("BalloonTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setPalette(QToolTip::palette());
  setFont(QApplication::font("QTipLabel"));
  for (QLabel* label : {title_, text_}) {
    label->setTextFormat(Qt::PlainText);  // stored names must not turn into markup
    label->setWordWrap(true);
    label->setPalette(QToolTip::palette());
  }
  title_->setObjectName(QStringLiteral("BalloonTitle"));
  text_->setObjectName(QStringLiteral("BalloonText"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);

  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(title_);
  words->addWidget(text_);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(8);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(words);

  timeout_.setSingleShot(true);
  timeout_.setInterval(kNoticeBalloonMs);
  connect(&timeout_, &QTimer::timeout, this, &QWidget::hide);
  // A balloon floats above every window: it must not stay over the program the user went to.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) hide();
  });
}

QString BalloonTip::Title() const { return title_->text(); }
QString BalloonTip::Text() const { return text_->text(); }

void BalloonTip::ShowAt(QWidget* at, BalloonKind kind, const QString& title, const QString& text) {
  hide();
  if (at == nullptr || !at->isVisible()) return;
  target_ = at;
  kind_ = kind;
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_->setText(text);
  text_->setVisible(!text.isEmpty());
  // Short words on one line; longer ones wrap at the widest a balloon gets, and the label is
  // as tall as its wrapped lines: a layout asked for its size before it knows the labels' final
  // widths would give them the height of fewer lines and cut the rest off.
  for (QLabel* label : {title_, text_}) {
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(line) + 2);
    }
    const int width = std::min(widest, kMaxTextWidth);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
  }
  const QStyle::StandardPixmap picture =
      kind == BalloonKind::Notice || kind == BalloonKind::Sent ? QStyle::SP_MessageBoxInformation
                                                              : QStyle::SP_MessageBoxCritical;
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  icon_->setPixmap(style()->standardIcon(picture, nullptr, this).pixmap(iconSize));

  // Below the control, the arrow pointing up at its lower edge; above it where the screen
  // ends first. The bubble stays on the screen.
  const QRect control(at->mapToGlobal(QPoint(0, 0)), at->size());
  const QScreen* screen = at->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(4096, 4096));
  layout()->setContentsMargins(10, 8 + kArrowHeight, 10, 8);
  adjustSize();
  const int bodyHeight = height() - kArrowHeight;
  below_ = control.bottom() + height() <= room.bottom() || control.top() - height() < room.top();
  layout()->setContentsMargins(10, below_ ? 8 + kArrowHeight : 8, 10, below_ ? 8 : 8 + kArrowHeight);
  adjustSize();
  tip_ = QPoint(control.left() + std::min(control.width() / 2, 24), below_ ? control.bottom() : control.top());
  const int x = std::clamp(tip_.x() - kArrowInset, room.left(), std::max(room.left(), room.right() - width()));
  const int y = below_ ? tip_.y() : tip_.y() - bodyHeight - kArrowHeight;
  move(x, y);

  // The outline is the window's shape: no compositor is needed for the rounded corners.
  QPainterPath outline;
  const QRectF body(0, below_ ? kArrowHeight : 0, width(), bodyHeight);
  outline.addRoundedRect(body, kRadius, kRadius);
  const qreal ax = tip_.x() - x;
  QPolygonF arrow;
  if (below_) {
    arrow << QPointF(ax - kArrowWidth / 2.0, kArrowHeight + 1) << QPointF(ax, 0)
          << QPointF(ax + kArrowWidth / 2.0, kArrowHeight + 1);
  } else {
    arrow << QPointF(ax - kArrowWidth / 2.0, bodyHeight - 1) << QPointF(ax, height())
          << QPointF(ax + kArrowWidth / 2.0, bodyHeight - 1);
  }
  QPainterPath pointer;
  pointer.addPolygon(arrow);
  outline = outline.united(pointer);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
  outline_ = outline;

  show();
  raise();
  if (kind == BalloonKind::Notice) timeout_.start();
  // From the next event on: the click or key that made the balloon come is still being handled.
  // The result of a send stays with its picture, as a failure does.
  if (kind != BalloonKind::Failure && kind != BalloonKind::Sent) {
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) ListenToInput(true);
    });
  }
}

void BalloonTip::ListenToInput(bool on) {
  if (on == listening_) return;
  listening_ = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
      hide();  // the key or click goes on to its widget
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void BalloonTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outline_, palette().color(QPalette::ToolTipBase));
  painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
  painter.drawPath(outline_);
}

void BalloonTip::mousePressEvent(QMouseEvent* event) {
  event->accept();
  hide();
}

void BalloonTip::hideEvent(QHideEvent* event) {
  timeout_.stop();
  ListenToInput(false);
  QWidget::hideEvent(event);
}

}  // namespace kvor
