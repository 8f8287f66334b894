#include "app/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text))
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    refit();
}

void ElidedLabel::setFullText(QString text)
{
    full_ = std::move(text);
    setToolTip(full_);
    refit();
}

// The whole line's height in the label's own font, so descenders are never cut.
QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {0, fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(full_) + m.left() + m.right(), minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void ElidedLabel::refit()
{
    const int room = width() > 0 ? width() : fontMetrics().horizontalAdvance(full_);
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, room));
}
