#include "app/widgets/live_dialog_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kLiveFieldPad = 12;
constexpr int kLiveFieldLabelRise = 14;

} // namespace

LiveDialogField::LiveDialogField(const LiveFieldDecoration& decoration, const ZqTextStyle& textStyle, QWidget* parent)
    : QWidget(parent)
    , decoration_(decoration)
    , edit_(new QLineEdit(this))
{
    const ZqColors& c = ZqColors::of(this);
    edit_->setFrame(false);
    edit_->setFont(textStyle.font);
    // The app's sheet sizes, frames and pads every line edit; a sheet of the editor's own
    // wins over it, so the field shows the text style its dialog asked for and only the
    // outline this field draws.
    const int px = textStyle.font.pixelSize() > 0 ? textStyle.font.pixelSize() : qRound(textStyle.font.pointSizeF() * 96.0 / 72.0);
    edit_->setStyleSheet(
        QStringLiteral("QLineEdit { font-size: %1px; background: transparent; border: none; padding: 0; }").arg(px));
    edit_->setPlaceholderText(decoration_.hint);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, textStyle.color);
    pal.setColor(QPalette::PlaceholderText, ZqText::color(c.textMuted));
    pal.setColor(QPalette::Highlight, ZqText::color(c.red, 0.3));
    pal.setColor(QPalette::HighlightedText, textStyle.color);
    edit_->setPalette(pal);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusProxy(edit_);
}

void LiveDialogField::setError(bool error)
{
    error_ = error;
    update();
}

bool LiveDialogField::labelFloats() const
{
    return !decoration_.label.isEmpty() && (edit_->hasFocus() || !edit_->text().isEmpty());
}

QSize LiveDialogField::sizeHint() const
{
    const int rise = decoration_.label.isEmpty() ? 0 : kLiveFieldLabelRise;
    return {200, edit_->sizeHint().height() + 2 * kLiveFieldPad + rise};
}

void LiveDialogField::placeEditor()
{
    const int rise = decoration_.label.isEmpty() ? 0 : kLiveFieldLabelRise;
    int suffixWidth = 0;
    if (!decoration_.suffix.isEmpty())
        suffixWidth = QFontMetrics(ZqText::font(13, 400)).horizontalAdvance(decoration_.suffix) + 6;
    const int h = edit_->sizeHint().height();
    edit_->setGeometry(kLiveFieldPad, rise + (height() - rise - h) / 2, std::max(0, width() - 2 * kLiveFieldPad - suffixWidth), h);
}

void LiveDialogField::resizeEvent(QResizeEvent*)
{
    placeEditor();
}

bool LiveDialogField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void LiveDialogField::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focus = edit_->hasFocus();
    const int rise = decoration_.label.isEmpty() ? 0 : kLiveFieldLabelRise;
    qreal pen = focus ? 1.5 : 1.0;
    QColor outline = ZqText::color(c.border);
    if (error_)
        outline = ZqText::color(c.redText);
    else if (!isEnabled())
        outline = ZqText::color(c.border, 0.5);
    else if (focus)
        outline = ZqText::color(c.red);
    p.setPen(QPen(outline, pen));
    p.setBrush(ZqText::color(c.panelHi));
    const QRectF box = QRectF(0, rise, width(), height() - rise).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.drawRoundedRect(box, 10, 10);
    const ZqTextStyle muted = ZqText::sub(c).sized(13);
    if (!decoration_.label.isEmpty()) {
        p.setFont(labelFloats() ? ZqText::font(13, 400) : muted.font);
        p.setPen(labelFloats() ? ZqText::color(c.red) : muted.color);
        if (labelFloats())
            p.drawText(QRect(2, 0, width() - 4, rise), Qt::AlignLeft | Qt::AlignVCenter, decoration_.label);
        else if (edit_->text().isEmpty() && decoration_.hint.isEmpty())
            p.drawText(edit_->geometry(), Qt::AlignLeft | Qt::AlignVCenter, decoration_.label);
    }
    if (!decoration_.suffix.isEmpty()) {
        p.setFont(muted.font);
        p.setPen(muted.color);
        p.drawText(QRect(edit_->geometry().right() + 6, int(box.top()), width() - edit_->geometry().right() - 6 - kLiveFieldPad,
                         int(box.height())),
                   Qt::AlignVCenter | Qt::AlignRight, decoration_.suffix);
    }
}
