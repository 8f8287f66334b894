/*
 * Lays out the sections it is given as a scrolling page of tile grids and hands taps and pin
 * requests to the onChoose and onPin callbacks instead of acting on them. The constructor builds
 * the frame only; the page is built in showCentred, because the number of tiles per row depends on
 * the width worked out there. The scroll bar's signals drive the "More" pill: each change places
 * it again and shows or hides it, and a tap on it animates the same bar.
 */
#include "app/screens/live_studio/sources/source_picker_dialog.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/sources/source_picker_tile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {
namespace source_picker_dialog_parts {

// Height of the whole fading strip; the pill drawn inside it is 18 px high.
constexpr int kMorePillH = 30;
constexpr int kMoreStep = 200;
constexpr int kMoreMs = 220;

// Keeps the alpha, written first: 0xFF202020 becomes "#ff202020".
QString hexOf(std::uint32_t argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// The fade over the body's bottom with its small "More ↓" pill; a tap scrolls.
class MorePill : public QWidget {
public:
    MorePill(std::function<void()> tap, QWidget* parent) : QWidget(parent), tap_(std::move(tap))
    {
        setObjectName(QStringLiteral("sourcePickerMore"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Both stops use the panel colour and differ only in alpha, so the tiles fade into the
        // dialog's own background.
        QLinearGradient fade(0, 0, 0, height());
        QColor panel = QColor::fromRgba(c.panel);
        panel.setAlpha(0);
        fade.setColorAt(0, panel);
        panel.setAlpha(230);
        fade.setColorAt(1, panel);
        p.fillRect(rect(), fade);
        const QString text = QObject::tr("More") + QStringLiteral(" ↓");
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        // The 18 px added leave 9 px on either side of the text, which the rounded ends of radius
        // 9 take up.
        const int w = p.fontMetrics().horizontalAdvance(text) + 18;
        const QRectF pill((width() - w) / 2.0, height() - 22, w, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.accent));
        p.drawRoundedRect(pill, 9, 9);
        p.setPen(QColor::fromRgba(c.onAccent));
        p.drawText(pill, Qt::AlignCenter, text);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Accepted so that the release does not travel on to the scroll area behind.
        event->accept();
        if (tap_)
            tap_();
    }

private:
    std::function<void()> tap_;
};

} // namespace source_picker_dialog_parts
} // namespace

namespace spd = source_picker_dialog_parts;

SourcePickerDialog::SourcePickerDialog(std::vector<PickerSection> sections, QWidget* parent)
    : QDialog(parent), sections_(std::move(sections))
{
    setObjectName(QStringLiteral("sourcePickerDialog"));
    setWindowTitle(tr("Add source"));
    setModal(true);
    // Closing also deletes the dialog, so whoever keeps a pointer to it needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    const ZqColors& c = ZqColors::of(parent);
    // The id selector keeps the background on the dialog; a bare rule would pass down to its child
    // widgets.
    setStyleSheet(QStringLiteral("#sourcePickerDialog { background: %1; }").arg(spd::hexOf(c.panel)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 8, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(tr("Add source"), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(spd::hexOf(c.text)));
    head->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("sourcePickerClose"));
    close->setToolTip(tr("Close"));
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(16, QColor::fromRgba(c.textMuted)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);
    body_ = new QScrollArea(this);
    body_->setObjectName(QStringLiteral("sourcePickerBody"));
    body_->setFrameShape(QFrame::NoFrame);
    body_->setWidgetResizable(true);
    // A bar that is always there keeps the viewport width independent of the page's height, which
    // the width sum in showCentred relies on.
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(body_, 1);
    // A child of the scroll area but not of its page, so it stays put while the tiles scroll; no
    // layout manages it.
    more_ = new spd::MorePill([this] { scrollMore(); }, body_);
    more_->hide();
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateMore(); });
    // The range changes when the page or the viewport changes height, with no scrolling needed.
    connect(body_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateMore(); });
}

QWidget* SourcePickerDialog::buildSections(int width)
{
    const ZqColors& c = ZqColors::of(this);
    // The list only points at tiles owned by the page, and setWidget deletes the old page after
    // this returns.
    tiles_.clear();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(10);
    // n tiles need n widths but only n - 1 gaps, hence the gap added to the width. With tiles of
    // 100, a gap of 10 and a width of 320, 330 / 110 gives 3. At least 1, since the grid positions
    // divide by it.
    const int perRow = std::max(1, (width + kGap) / (SourcePickerTile::kW + kGap));
    for (const PickerSection& section : sections_) {
        auto* head = new QWidget(page);
        auto* row = new QHBoxLayout(head);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new QLabel(head);
        icon->setPixmap(ZqIcon(section.icon).toIcon(14, QColor::fromRgba(c.textMuted)).pixmap(14, 14));
        row->addWidget(icon);
        auto* title = new QLabel(section.title, head);
        // Plain text, so that a title holding markup is shown as written.
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(spd::hexOf(c.text)));
        row->addWidget(title);
        auto* count = new QLabel(QString::number(section.tiles.size()), head);
        count->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(spd::hexOf(c.textMuted)));
        row->addWidget(count);
        row->addStretch(1);
        column->addWidget(head);
        auto* rule = new QFrame(page);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(spd::hexOf(c.border)));
        column->addWidget(rule);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kGap);
        for (std::size_t i = 0; i < section.tiles.size(); ++i) {
            const PickerTile& t = section.tiles[i];
            auto* tile = new SourcePickerTile(t.label, t.hint, t.icon, !t.enabled, page);
            tile->setObjectName(QStringLiteral("sourcePickerTile"));
            // Held by value, so the callback carries its own action; onChoose itself is read at
            // tap time and may be set after the page is built.
            const PickerTile copy = t;
            tile->onTap = [this, copy] {
                if (onChoose)
                    onChoose(copy);
            };
            if (!t.key.isEmpty())
                tile->onSecondary = [this, key = t.key](const QPoint& at) {
                    if (onPin)
                        onPin(key, at);
                };
            // With 4 per row, the seventh tile (i = 6) lands in row 1, column 2.
            grid->addWidget(tile, int(i) / perRow, int(i) % perRow);
            tiles_.push_back(tile);
        }
        // The empty column after the last tile takes the spare width, keeping the tiles packed to
        // the left.
        grid->setColumnStretch(perRow, 1);
        column->addLayout(grid);
    }
    column->addStretch(1);
    return page;
}

void SourcePickerDialog::showCentred()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent window the size comes from 1280 x 800, and the dialog is not moved.
    QSize area = window ? window->size() : QSize(1280, 800);
    // A window taller than its screen still gives a dialog that fits on the screen.
    if (const QScreen* screen = window ? window->screen() : nullptr)
        area = area.boundedTo(screen->availableGeometry().size());
    const int w = std::min(kMaxW, int(area.width() * 0.9));
    const int h = int(area.height() * 0.85);
    // The body's width: the dialog's less its margins and the scrollbar.
    body_->setWidget(buildSections(w - 14 - 8 - body_->verticalScrollBar()->sizeHint().width() - 6));
    // Must follow setWidget, as the hint includes the page. Qt caps a scroll area's hint, so 400
    // px are added and the window's share limits the result: with h = 680, a hint of 200 gives 600
    // and one of 300 gives 680.
    resize(w, std::min(h, sizeHint().height() + 400));
    setMaximumSize(w, h);
    if (window)
        move(window->mapToGlobal(QPoint((area.width() - width()) / 2, (area.height() - height()) / 2)));
    show();
    // Known after the first frame is laid out.
    QTimer::singleShot(0, this, [this] { updateMore(); });
}

// Returns the first tile with that label in section order, or null; before showCentred there are
// none.
SourcePickerTile* SourcePickerDialog::tile(const QString& label) const
{
    const auto it = std::find_if(tiles_.begin(), tiles_.end(), [&](SourcePickerTile* t) { return t->label() == label; });
    return it == tiles_.end() ? nullptr : *it;
}

// Asks for the pill's own hidden flag, so the answer does not depend on the dialog being on
// screen.
bool SourcePickerDialog::moreShown() const
{
    return more_ && !more_->isHidden();
}

void SourcePickerDialog::scrollMore()
{
    QScrollBar* bar = body_->verticalScrollBar();
    // Stops at the end: from 500 with a maximum of 620 the target is 620, not 700.
    const int target = std::min(bar->maximum(), bar->value() + spd::kMoreStep);
    if (!scroller_) {
        scroller_ = new QVariantAnimation(this);
        scroller_->setEasingCurve(QEasingCurve::OutCubic);
        connect(scroller_, &QVariantAnimation::valueChanged, this,
                [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    }
    // A tap during a running scroll starts again from the place reached so far.
    scroller_->stop();
    scroller_->setDuration(spd::kMoreMs);
    scroller_->setStartValue(bar->value());
    scroller_->setEndValue(target);
    scroller_->start();
}

void SourcePickerDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeMore();
}

void SourcePickerDialog::placeMore()
{
    if (!more_)
        return;
    const QRect view = body_->viewport()->geometry();
    // QRect::bottom() is the last row inside, hence the + 1: a view of 400 rows from 0 puts the
    // strip at 370 to 399.
    more_->setGeometry(view.left(), view.bottom() - spd::kMorePillH + 1, view.width(), spd::kMorePillH);
    more_->raise();
}

void SourcePickerDialog::updateMore()
{
    const QScrollBar* bar = body_->verticalScrollBar();
    placeMore();
    // The last 8 px do not count as more: with a maximum of 620 the pill shows at 611 and is gone
    // at 612. A page that fits has a maximum of 0 and never shows it.
    more_->setVisible(bar->maximum() - bar->value() > 8);
}
