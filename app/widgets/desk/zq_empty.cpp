#include "app/widgets/desk/zq_empty.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

class ZqEmptyDisc : public QWidget {
public:
    ZqEmptyDisc(const ZqIcon& icon, QWidget* parent)
        : QWidget(parent)
        , icon_(icon)
    {
        setFixedSize(32, 32);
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
        icon_.paint(p, rect(), 16, ZqText::color(c.textMuted));
    }

private:
    ZqIcon icon_;
};

} // namespace

ZqEmpty::ZqEmpty(const ZqIcon& icon, const QString& message, QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(message, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);
    column->addWidget(new ZqEmptyDisc(icon, this), 0, Qt::AlignHCenter);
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
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addSpacing(8);
    column->addWidget(action, 0, Qt::AlignHCenter);
}
