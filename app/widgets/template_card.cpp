/*
 * Draws one tappable tile in stacked layers and sorts each left-button release into a heart,
 * assign or plain tap. The card paints only a rounded background, plus a placeholder icon when
 * there is no picture. The picture is a child widget and so covers whatever its parent paints,
 * which is why the marks are drawn by a second child kept above it. That child hands its painter
 * back to the card, so all marks are drawn from the card's options. Painting and hit testing share
 * the same heart rectangle and the same mode tests.
 */
#include "app/widgets/template_card.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/config/app_theme.h"
#include "app/services/template_converter.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/cached_image.h"

// Badge, heart and assign marks drawn over the picture; mouse events pass to the card.
class TemplateCard::Overlay : public QWidget {
public:
    explicit Overlay(TemplateCard* card) : QWidget(card), card_(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        card_->paintOverlay(p);
    }

private:
    // Not owned: the card is this widget's Qt parent and deletes it.
    TemplateCard* card_;
};

TemplateCard::TemplateCard(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    setCursor(Qt::PointingHandCursor);
    if (options_.imageUrl) {
        image_ = new CachedImage(*options_.imageUrl, CachedImage::Fit::fill, this);
        // The picture stays a mouse target, so the card gets a release over it only when the
        // picture lets the event through.
        image_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    overlay_ = new Overlay(this);
}

bool TemplateCard::heartShown() const
{
    return options_.onFavouriteTap && !assignMode();
}

QRect TemplateCard::heartRect() const
{
    // For a card 120 px wide this gives x = 94, leaving 4 px free at the right edge.
    return QRect(width() - 4 - 22, 4, 22, 22);
}

void TemplateCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 10, 10);
    // A widget mask takes whole pixels, hence the integer polygon. The radius must match the tile
    // painted behind, or the corners would differ.
    const QRegion region(clip.toFillPolygon().toPolygon());
    if (image_) {
        image_->setGeometry(rect());
        image_->setMask(region);
    }
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void TemplateCard::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(tile, c.surfaceContainerHigh);
    if (!image_) {
        const QRect icon(width() / 2 - 14, height() / 2 - 14, 28, 28);
        p.drawPixmap(icon, BrowseIcons::dashboard(28, c.outlineVariant));
    }
}

void TemplateCard::paintOverlay(QPainter& p)
{
    const ThemeColors& c = AppTheme::current().colors;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 10, 10);
    // The dereference relies on assignMode() being tested first.
    if (assignMode() && !*options_.assignSelected)
        p.fillPath(tile, QColor(0, 0, 0, int(255 * 0.30)));
    if (options_.showFreeBadge) {
        QFont f = font();
        f.setPixelSize(8);
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        const QFontMetrics fm(f);
        // Measured with the badge font, so the size and letter spacing must be set before this.
        const QRectF badge(4, 4, fm.horizontalAdvance(QStringLiteral("FREE")) + 10, fm.height() + 4);
        QPainterPath shadow;
        shadow.addRoundedRect(badge.translated(0, 1), 4, 4);
        p.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.25)));
        QLinearGradient g(badge.topLeft(), badge.topRight());
        g.setColorAt(0, QColor(0xFF2E7D32u));
        g.setColorAt(1, QColor(0xFF43A047u));
        QPainterPath path;
        path.addRoundedRect(badge, 4, 4);
        p.fillPath(path, g);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("FREE"));
    }
    if (heartShown()) {
        const QRect disc = heartRect();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.35)));
        p.drawEllipse(disc);
        const QColor colour = options_.isFavourite ? QColor(0xFFE53935u) : QColor(Qt::white);
        // The 22 px disc less 4 px on each side leaves 14 px, the size asked of the icon.
        p.drawPixmap(disc.adjusted(4, 4, -4, -4), BrowseIcons::heart(14, colour, options_.isFavourite));
    }
    if (assignMode()) {
        const bool selected = *options_.assignSelected;
        if (selected) {
            p.setPen(QPen(c.primary, 2.5));
            p.setBrush(Qt::NoBrush);
            // Insetting by half the 2.5 px pen keeps the whole stroke inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 10, 10);
        }
        const QRect mark(width() - 6 - 22, 6, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(selected ? c.primary : QColor(0, 0, 0, int(255 * 0.45)));
        p.drawEllipse(mark);
        const QRect icon = mark.adjusted(3, 3, -3, -3);
        if (options_.assignBusy) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts sixteenths of a degree anticlockwise from three o'clock, so this starts at
            // the top and leaves the upper right quarter open.
            p.drawArc(icon.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
        } else {
            // Lock wins over selection: a locked, selected card shows the lock on the primary
            // colour.
            const QPixmap pm = options_.assignLocked ? BrowseIcons::lock(16, Qt::white)
                               : selected            ? BrowseIcons::check(16, Qt::white)
                                                     : BrowseIcons::plus(16, Qt::white);
            p.drawPixmap(icon, pm);
        }
    }
}

void TemplateCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the card cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A failed picture takes its own taps (retry) until its retries are used up.
    if (image_ && image_->state() == CachedImage::State::failed && image_->retriesLeft() > 0
        && !heartRect().contains(event->position().toPoint()))
        return;
    // Tested before the card's own actions, so a heart tap does not also open the card.
    if (heartShown() && heartRect().contains(event->position().toPoint())) {
        options_.onFavouriteTap();
        return;
    }
    if (assignMode()) {
        if (!options_.assignLocked && !options_.assignBusy && options_.onAssignTap)
            options_.onAssignTap();
        // Returns even when locked or busy, so a tap in assign mode never reaches onTap.
        return;
    }
    // Recorded before onTap runs; a missing id or an empty name skips only the recording.
    if (options_.subcategoryId && options_.subcategoryName && !options_.subcategoryName->isEmpty())
        TemplateConverter::saveRecentSubcategory(*options_.subcategoryId, *options_.subcategoryName);
    if (options_.onTap)
        options_.onTap();
}
