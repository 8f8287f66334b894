#include "app/widgets/bottom_sheet.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/utils/tolerant_clamp.h"

namespace {

constexpr int kCardRadius = 20;
constexpr int kMaxCardWidth = 720;

// The rounded card; paints its own background so the dimmed window shows at its corners.
class SheetCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r.adjusted(0, 0, 0, kCardRadius), kCardRadius, kCardRadius);
        p.fillPath(path, AppTheme::current().colors.surface);
    }
};

// The 40 x 4 grab handle; dragging it resizes the sheet.
class GrabHandle : public QWidget {
public:
    explicit GrabHandle(BottomSheet* sheet)
        : QWidget(sheet->card())
        , sheet_(sheet)
    {
        setFixedHeight(20);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = AppTheme::current().colors.onSurfaceVariant;
        c.setAlphaF(0.4f);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, 8, 40, 4), 2, 2);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        startY_ = e->globalPosition().y();
        startFraction_ = sheet_->heightFraction();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const double window = std::max(1, sheet_->height());
        sheet_->dragTo(startFraction_ + (startY_ - e->globalPosition().y()) / window);
    }

private:
    BottomSheet* sheet_;
    double startY_ = 0;
    double startFraction_ = 0;
};

} // namespace

BottomSheet::BottomSheet(QWidget* context, Heights heights)
    : QWidget(context ? context->window() : nullptr)
    , heights_(heights)
    , fraction_(heights.open)
{
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    card_ = new SheetCard(this);
    card_->setObjectName(QStringLiteral("bottomSheetCard"));
    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(16, 0, 16, 8);
    v->setSpacing(0);
    handle_ = new GrabHandle(this);
    v->addWidget(handle_);
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    v->addLayout(body_, 1);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { finish(-1); });
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    place();
}

BottomSheet::~BottomSheet()
{
    // A sheet torn down with its window still answers its waiter.
    finish(-1);
}

void BottomSheet::dragTo(double fraction)
{
    fraction_ = tolerantClamp(fraction, heights_.min, heights_.max);
    place();
}

void BottomSheet::finish(int result)
{
    if (finished_)
        return;
    finished_ = true;
    hide();
    emit finished(result);
}

QCoro::Task<int> BottomSheet::run(BottomSheet* sheet)
{
    // Connected before the sheet is shown, so no way of closing is missed.
    QCoro::Task<int> closed = [](BottomSheet* s) -> QCoro::Task<int> {
        const int result = co_await qCoro(s, &BottomSheet::finished);
        co_return result;
    }(sheet);
    sheet->place();
    sheet->show();
    sheet->raise();
    sheet->setFocus();
    const int result = co_await std::move(closed);
    sheet->deleteLater();
    co_return result;
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!backdrop_.isNull() && backdrop_.deviceIndependentSize().toSize() == size())
        p.drawPixmap(0, 0, backdrop_);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    if (!card_->geometry().contains(event->position().toPoint()))
        finish(-1);
}

// Escape reaches the sheet itself when the shortcut did not take it (the window not the
// active one yet, as right after it opened over another application).
void BottomSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::setVisible(bool visible)
{
    if (visible && !isVisible())
        bringSurfacesUnder();
    QWidget::setVisible(visible);
    if (!visible)
        restoreSurfaces();
}

// A live page with a transparent background (and a layer drawn over it) is composed
// above every plain widget of the window, whatever their order: the sheet would open
// blank under it. While the sheet shows, such surfaces go under the plain widgets, and
// the sheet draws the window as it looked (taken before it showed) under its dimming.
void BottomSheet::bringSurfacesUnder()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    QList<QWidget*> above;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && w->testAttribute(Qt::WA_AlwaysStackOnTop) && !isAncestorOf(w))
            above << w;
    if (above.isEmpty())
        return;
    backdrop_ = window->grab();
    for (QWidget* w : above) {
        w->setAttribute(Qt::WA_AlwaysStackOnTop, false);
        lowered_ << w;
    }
}

void BottomSheet::restoreSurfaces()
{
    for (const QPointer<QWidget>& w : std::exchange(lowered_, {})) {
        if (w) {
            w->setAttribute(Qt::WA_AlwaysStackOnTop, true);
            w->update();
        }
    }
    backdrop_ = QPixmap();
}

void BottomSheet::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const int w = std::min(width(), kMaxCardWidth);
    const int h = int(height() * fraction_);
    card_->setGeometry((width() - w) / 2, height() - h, w, h);
}
