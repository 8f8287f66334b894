/*
 * Builds the sheet card and runs it as an awaitable dialog. show() creates the sheet, lets the
 * builder fill it, hands it to a ZqOverlay together with a placement function, and then waits for
 * the overlay's run to finish. Both the body and the close button end it through close(), which
 * passes the result on to the overlay. The link back is overlay_, set in show() after the builder
 * has returned.
 */
#include "app/widgets/desk/zq_sheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/live_look_follower.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kZqSheetRadius = 18;
constexpr int kZqSheetMaxWidth = 720;

// The 36 x 4 handle bar.
class ZqSheetHandle : public QWidget {
public:
    explicit ZqSheetHandle(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(ZqColors::of(this).border));
        // Centred by hand: on a 720 px wide sheet the bar starts at x = 342.
        p.drawRoundedRect(QRectF((width() - 36) / 2.0, 0, 36, 4), 2, 2);
    }
};

// The sheet's close button: a 20 px close icon in the muted colour.
class ZqSheetCloseButton : public QAbstractButton {
public:
    explicit ZqSheetCloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(28, 28);
        setToolTip(QStringLiteral("Close"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ZqIcon(ZqIcon::Glyph::close).paint(p, rect(), 20, ZqText::color(ZqColors::of(this).textMuted));
    }
};

} // namespace

ZqSheet::ZqSheet(const QString& title, QWidget* parent)
    : QWidget(parent)
    , close_(new ZqSheetCloseButton(this))
{
    const ZqColors& c = ZqColors::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ZqSheetHandle(this));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 6);
    auto* titleLabel = new QLabel(title, this);
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    const ZqTextStyle style = ZqText::title(c);
    titleLabel->setFont(style.font);
    QPalette pal = titleLabel->palette();
    pal.setColor(QPalette::WindowText, style.color);
    titleLabel->setPalette(pal);
    header->addWidget(titleLabel, 1);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // close_ is stored as a QWidget, which has no clicked signal, hence the cast.
    connect(static_cast<QAbstractButton*>(close_), &QAbstractButton::clicked, this, [this] { close(std::nullopt); });
    // It stays open while its body changes the look (the desk's More sheet).
    LiveLookFollower::attach(this);
}

void ZqSheet::setBody(QWidget* body)
{
    // The first body stays for the sheet's life; a second one or null is ignored and not
    // reparented.
    if (body_ || !body)
        return;
    body_ = body;
    // The cast holds because the constructor installs a QVBoxLayout. Stretch 1 gives the body the
    // height left under the header.
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

void ZqSheet::close(std::optional<QVariant> result)
{
    if (overlay_)
        overlay_->finish(std::move(result));
}

void ZqSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The shape runs 18 px past the bottom edge, so its lower rounding is clipped away and just
    // the top corners look round.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kZqSheetRadius), kZqSheetRadius, kZqSheetRadius);
    p.fillPath(path, ZqText::color(ZqColors::of(this).panel));
}

QCoro::Task<std::optional<QVariant>> ZqSheet::show(QWidget* at, const QString& title,
                                                   const std::function<QWidget*(ZqSheet* sheet)>& builder)
{
    // Goes null if the widget is destroyed while the sheet is open; the raw pointer could not
    // tell.
    QPointer<QWidget> opener(at);
    auto* sheet = new ZqSheet(title);
    // overlay_ is still null here, so a close() called from inside the builder does nothing.
    if (builder)
        sheet->setBody(builder(sheet));
    auto placement = [](const QSize& area, QWidget* card) {
        // In a 1000 x 800 area a tall sheet gets w = 720 and h = 736, placed at x = 140, y = 64.
        const int w = std::min(area.width(), kZqSheetMaxWidth);
        const int h = std::min(card->sizeHint().height(), int(area.height() * kMaxHeightShare));
        // The on-screen keyboard, which would lift the sheet, has no height here.
        return QRect((area.width() - w) / 2, area.height() - h, w, h);
    };
    auto* overlay = new ZqOverlay(at, sheet, placement, QColor(0, 0, 0, 0x8A));
    sheet->overlay_ = overlay;
    auto task = ZqOverlay::run(overlay);
    // title and builder are references and may dangle once this suspends, so use them above this
    // point only.
    std::optional<QVariant> result = co_await task;
    if (!opener)
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<std::optional<QVariant>> showZqSheet(QWidget* at, const QString& title,
                                                 const std::function<QWidget*(ZqSheet* sheet)>& builder)
{
    return ZqSheet::show(at, title, builder);
}
