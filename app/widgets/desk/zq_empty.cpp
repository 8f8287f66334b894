/*
 * Stacks an icon on a round disc, a wrapped message and, on request, an action widget in one
 * centred column. The constructor builds the disc and the label and sets the label's font and
 * colour there, while the disc looks up its colours at every paint. setAction() later extends the
 * same column.
 */
#include "app/widgets/desk/zq_empty.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

class ZqEmptyDisc : public QWidget {
public:
    ZqEmptyDisc(const ZqIcon& icon, int iconPx, QWidget* parent)
        : QWidget(parent)
        , icon_(icon)
        , iconPx_(iconPx)
    {
        // The disc's diameter is twice the icon size, so a 16 px icon sits on a 32 px disc with 8
        // px around it.
        setFixedSize(2 * iconPx, 2 * iconPx);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(c.control));
        p.drawEllipse(rect());
        icon_.paint(p, rect(), iconPx_, ZqText::color(c.textMuted));
    }

private:
    ZqIcon icon_;
    int iconPx_;
};

} // namespace

ZqEmpty::ZqEmpty(const ZqIcon& icon, const QString& message, QWidget* parent, int iconPx)
    : QWidget(parent)
    , label_(new QLabel(message, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    column->addWidget(new ZqEmptyDisc(icon, iconPx, this), 0, Qt::AlignHCenter);
    column->addSpacing(6);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignHCenter);
    const ZqTextStyle s = ZqText::label(ZqColors::of(this));
    label_->setFont(s.font);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, s.color);
    label_->setPalette(pal);
    column->addWidget(label_);
}

void ZqEmpty::setAction(QWidget* action)
{
    // The cast relies on the constructor having installed a QVBoxLayout. Calling this again
    // appends a further widget below the earlier one.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addSpacing(8);
    column->addWidget(action, 0, Qt::AlignHCenter);
}
