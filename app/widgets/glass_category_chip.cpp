/*
 * Paints a category chip in one pass: glass plate, placeholder when there is no picture address,
 * name, chevron and finally the rim. The picture is a child widget placed over the same square the
 * placeholder would fill, so the two share the 4 px inset and the corner radius of 5.
 */
#include "app/widgets/glass_category_chip.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTextLayout>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glass_plate.h"

GlassCategoryChip::GlassCategoryChip(double width, double imageSize, std::optional<QString> imageUrl, QString name,
                                     QWidget* parent)
    : QWidget(parent), imageSize_(imageSize), name_(std::move(name))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The extra 8 is 4 px above and below the picture; the shadow room comes below that. An
    // imageSize of 40 gives 48 + 8 = 56.
    setFixedSize(int(std::round(width)), int(std::round(imageSize + 8)) + kShadowRoom);
    if (imageUrl) {
        image_ = new CachedImage(*imageUrl, CachedImage::Fit::cover, this);
        image_->setGeometry(4, 4, int(imageSize), int(imageSize));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, imageSize, imageSize), 5, 5);
        // A child paints its whole rectangle, so the mask is what rounds the picture's corners.
        image_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
}

void GlassCategoryChip::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(0.5, 0.5, width() - 1, imageSize_ + 8 - 1);
    GlassPlate::paint(p, plate, GlassPlate::Look::chip, c.dark);
    if (!image_) {
        QColor fill = c.primary;
        fill.setAlphaF(0.08);
        QPainterPath square;
        square.addRoundedRect(QRectF(4, 4, imageSize_, imageSize_), 5, 5);
        p.fillPath(square, fill);
        QColor icon = c.primary;
        icon.setAlphaF(0.4);
        const QPointF mid(4 + imageSize_ / 2, 4 + imageSize_ / 2);
        p.drawPixmap(QRectF(mid.x() - 9, mid.y() - 9, 18, 18).toRect(), BrowseIcons::category(18, icon));
    }
    const double textLeft = 4 + imageSize_ + 8;
    // The chevron is 16 wide and ends 8 before the right edge. In a chip 200 wide with a picture
    // of 40 the text runs from 52 to 176.
    const double chevronLeft = width() - 4 - 4 - 16;
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.onSurface);
    const QRectF textBox(textLeft, 4, chevronLeft - textLeft, imageSize_);
    // Two lines at most, the second cut with an ellipsis.
    const QFontMetricsF fm(f);
    QString text = name_;
    const QStringList words = name_.split(QLatin1Char(' '));
    QString first;
    int used = 0;
    // Words go to the first line while they fit. The first word is taken even when it is too wide,
    // so the line is never left empty by a long word.
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (fm.horizontalAdvance(candidate) > textBox.width() && !first.isEmpty())
            break;
        first = candidate;
    }
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    const QString second = fm.elidedText(rest, Qt::ElideRight, textBox.width());
    // With nothing left over the name stays on one line, which is then the one to be shortened.
    text = rest.isEmpty() ? fm.elidedText(first, Qt::ElideRight, textBox.width()) : first + QLatin1Char('\n') + second;
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
    p.drawPixmap(QRectF(chevronLeft, 4 + imageSize_ / 2 - 8, 16, 16).toRect(), BrowseIcons::chevron(16, c.outline, true));
    GlassPlate::paintRim(p, plate, GlassPlate::Look::chip, c.dark);
}
