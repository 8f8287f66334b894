#include "app/widgets/audio_editor_sheet/context_btn.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kContextIconSize = 16;
constexpr int kContextSpacing = 4;
constexpr int kContextPadX = 14;
constexpr int kContextPadY = 8;

QFont contextBtnFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return f;
}
} // namespace

ContextBtn::ContextBtn(AudioEditorIcons::Kind icon, QString label, QColor color, std::function<void()> onTap,
                       QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , label_(std::move(label))
    , color_(std::move(color))
    , onTap_(std::move(onTap))
{
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ContextBtn::sizeHint() const
{
    const QFontMetrics fm(contextBtnFont(font()));
    return {2 * kContextPadX + kContextIconSize + kContextSpacing + fm.horizontalAdvance(label_),
            2 * kContextPadY + std::max(kContextIconSize, fm.height())};
}

void ContextBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(kContextPadX, (height() - kContextIconSize) / 2,
                 AudioEditorIcons::pixmap(icon_, kContextIconSize, color_, devicePixelRatioF()));
    p.setFont(contextBtnFont(font()));
    p.setPen(color_);
    p.drawText(QRect(kContextPadX + kContextIconSize + kContextSpacing, 0, width(), height()),
               Qt::AlignLeft | Qt::AlignVCenter, label_);
}

void ContextBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}
