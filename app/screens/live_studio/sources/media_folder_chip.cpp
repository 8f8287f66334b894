/*
 * Draws one fixed-size chip with a name and a count, turning a left-button release into onTap and
 * a dropped library item into onDrop. The drag handlers share takes() as their test, and
 * dropHover_ links them to the painter: set on enter, cleared on leave and on drop. The chip
 * changes no library or selection state itself, and chosen_ is fixed at construction, so another
 * choice is shown by building new chips.
 */
#include "app/screens/live_studio/sources/media_folder_chip.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QEvent>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/pc_drop.h"
#include "app/widgets/desk/zq_text.h"

namespace {
namespace media_folder_chip_parts {

constexpr int kChipHeight = 26;
constexpr int kChipPad = 10;

QFont chipFont(const QWidget* at, bool bold)
{
    QFont font = at->font();
    font.setPixelSize(12);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace media_folder_chip_parts
} // namespace

namespace mfc = media_folder_chip_parts;

MediaFolderChip::MediaFolderChip(std::optional<QString> folderId, QString name, int count, bool chosen, QWidget* parent)
    : QWidget(parent)
    , folderId_(std::move(folderId))
    , name_(std::move(name))
    , count_(count)
    , chosen_(chosen)
{
    setObjectName(QStringLiteral("pcMediaFolderChip"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QString MediaFolderChip::label() const
{
    return name_ + QStringLiteral("  ") + QString::number(count_);
}

QSize MediaFolderChip::sizeHint() const
{
    // Measured as drawn: the name, the gap and the count, in the bold cut of a chosen chip.
    const QFontMetrics metrics(mfc::chipFont(this, true));
    const int needed = metrics.horizontalAdvance(name_) + kCountGap + metrics.horizontalAdvance(QString::number(count_));
    // Capped at 220 px: a name 150 wide with a count 14 wide gives 150 + 8 + 14 + 20 = 192, while
    // a longer name stops at 220 and is elided when painted.
    return QSize(std::min(220, needed + 2 * mfc::kChipPad), mfc::kChipHeight);
}

void MediaFolderChip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The family arrives with the window's font and style sheet, after construction.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setFixedSize(sizeHint());
}

bool MediaFolderChip::takes(const QMimeData* mime, const QObject* source)
{
    if (!source)
        return false;
    const std::optional<PcDrop> drop = PcDrop::fromMime(mime);
    return drop && !drop->guest() && !drop->id.isEmpty();
}

void MediaFolderChip::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px outline falls on whole pixels instead of blurring across
    // two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool accent = chosen_ || dropHover_;
    p.setPen(accent ? QPen(ZqText::color(c.accent), 1) : QPen(ZqText::color(c.border), 1));
    // Hover wins over chosen, so a chip that is already chosen still shows that it would take the
    // drop.
    p.setBrush(dropHover_ ? ZqText::color(c.accent, 0.18) : chosen_ ? ZqText::color(c.accent, 0.10) : QColor(Qt::transparent));
    p.drawRoundedRect(box, 6, 6);
    const QFont font = mfc::chipFont(this, chosen_);
    p.setFont(font);
    const QFontMetrics metrics(font);
    const QString count = QString::number(count_);
    const int countWidth = metrics.horizontalAdvance(count);
    const QRect text = rect().adjusted(mfc::kChipPad, 0, -mfc::kChipPad, 0);
    p.setPen(ZqText::color(c.text));
    p.drawText(text.adjusted(0, 0, -countWidth - kCountGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(name_, Qt::ElideRight, text.width() - countWidth - kCountGap));
    p.setPen(ZqText::color(c.textMuted));
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, count);
}

void MediaFolderChip::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be inside the chip, so pressing and sliding off cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
        onTap();
}

void MediaFolderChip::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takes(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    dropHover_ = true;
    update();
    event->acceptProposedAction();
}

void MediaFolderChip::dragLeaveEvent(QDragLeaveEvent*)
{
    dropHover_ = false;
    update();
}

void MediaFolderChip::dropEvent(QDropEvent* event)
{
    // Cleared before the checks because Qt sends no leave event after a drop; a refused drop would
    // otherwise leave the chip highlighted.
    dropHover_ = false;
    update();
    const std::optional<PcDrop> drop = PcDrop::fromMime(event->mimeData());
    if (!takes(event->mimeData(), event->source()) || !drop) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onDrop)
        onDrop(drop->id);
}
