#include "app/widgets/audio_editor_sheet/action_chip.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kChipIconSize = 16;
constexpr int kChipSpacing = 5;
constexpr int kChipPadY = 9;

QFont actionChipFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}
} // namespace

ActionChip::ActionChip(AudioEditorIcons::Kind icon, QString label, QColor color, QColor borderColor,
                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , label_(std::move(label))
    , color_(std::move(color))
    , borderColor_(std::move(borderColor))
    , onTap_(std::move(onTap))
{
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ActionChip::sizeHint() const
{
    const QFontMetrics fm(actionChipFont(font()));
    const int contentH = std::max(kChipIconSize, fm.height());
    return {kChipIconSize + kChipSpacing + fm.horizontalAdvance(label_) + 24, contentH + 2 * kChipPadY};
}

void ActionChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borderColor_, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QFont f = actionChipFont(font());
    const QFontMetrics fm(f);
    const int total = kChipIconSize + kChipSpacing + fm.horizontalAdvance(label_);
    const int x = (width() - total) / 2;
    p.drawPixmap(x, (height() - kChipIconSize) / 2, AudioEditorIcons::pixmap(icon_, kChipIconSize, color_, devicePixelRatioF()));
    p.setFont(f);
    p.setPen(color_);
    p.drawText(QRect(x + kChipIconSize + kChipSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void ActionChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}
