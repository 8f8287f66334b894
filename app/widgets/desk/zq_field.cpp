/*
 * Wraps a Qt text editor in a frame that this code paints itself. The constructor creates either
 * line_ or box_ and leaves the other null, and the remaining methods pick the editor by testing
 * line_. User edits travel from the editor's signals to edited() and submitted(), while focus
 * changes arrive through the event filter and repaint the frame.
 */
#include "app/widgets/desk/zq_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_inner_edit.h"
#include "app/widgets/desk/zq_text.h"

namespace {

// The field's outline; the editor inside draws no frame of its own.
class ZqFieldFrame : public QWidget {
public:
    // The field passes itself while still under construction, so the pointer is just stored here
    // and first used when painting.
    ZqFieldFrame(const ZqField* field, QWidget* parent)
        : QWidget(parent)
        , field_(field)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focus = field_->hasFieldFocus();
        const qreal pen = focus ? 1.5 : 1.0;
        p.setPen(QPen(ZqText::color(focus ? c.accent : c.border), pen));
        p.setBrush(ZqText::color(c.panel));
        // The stroke is centred on its path, so the rectangle shrinks by half the pen width to
        // keep the outline inside the widget: 0.75 px a side with focus, 0.5 px without.
        p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 5, 5);
    }

private:
    const ZqField* field_;
};

} // namespace

ZqField::ZqField(int maxLines, QWidget* parent)
    : QWidget(parent)
    , frame_(new ZqFieldFrame(this, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(3);
    column->addWidget(frame_);
    auto* inner = new QVBoxLayout(frame_);
    inner->setContentsMargins(6, 3, 6, 3);
    if (maxLines <= 1) {
        line_ = new QLineEdit(frame_);
        line_->setFrame(false);
        inner->addWidget(line_);
        // textEdited fires for user input but not for setText(), so this branch needs no
        // settingText_ check.
        connect(line_, &QLineEdit::textEdited, this, &ZqField::edited);
        connect(line_, &QLineEdit::returnPressed, this, [this] { emit submitted(line_->text()); });
        line_->installEventFilter(this);
    } else {
        box_ = new QPlainTextEdit(frame_);
        box_->setFrameShape(QFrame::NoFrame);
        box_->setTabChangesFocus(true);
        inner->addWidget(box_);
        // textChanged also fires when the program replaces the text, hence the flag that setText()
        // raises.
        connect(box_, &QPlainTextEdit::textChanged, this, [this] {
            if (!settingText_)
                emit edited(box_->toPlainText());
        });
        box_->installEventFilter(this);
    }
    // Must run before the height is worked out, because it sets the font that is measured below.
    style();
    if (box_) {
        const int lineHeight = QFontMetrics(box_->font()).lineSpacing();
        // With a line spacing of 16, three lines and a document margin of 4, the box is 48 + 8 + 2
        // = 58 px high.
        box_->setFixedHeight(lineHeight * maxLines + 2 * int(box_->document()->documentMargin()) + 2);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZqField::style()
{
    const ZqColors& c = ZqColors::of(this);
    const ZqTextStyle body = ZqText::body(c);
    QWidget* editor = line_ ? static_cast<QWidget*>(line_) : box_;
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, ZqText::color(c.panel));
    pal.setColor(QPalette::Text, body.color);
    pal.setColor(QPalette::PlaceholderText, ZqText::color(c.textMuted));
    pal.setColor(QPalette::Highlight, ZqText::color(c.accent, 0.3));
    pal.setColor(QPalette::HighlightedText, body.color);
    editor->setPalette(pal);
    editor->setFont(body.font);
    editor->setAutoFillBackground(false);
    if (line_)
        ZqInnerEdit::apply(line_, body.font, body.color, ZqText::color(c.accent, 0.3));
    else
        box_->viewport()->setAutoFillBackground(false);
}

void ZqField::setLabel(const QString& label)
{
    // The label is created on the first call and put at index 0, above the frame; later calls just
    // replace its text.
    if (!label_) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        const ZqTextStyle s = ZqText::label(ZqColors::of(this));
        l->setFont(s.font);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, s.color);
        l->setPalette(pal);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, l);
        label_ = l;
    }
    static_cast<QLabel*>(label_)->setText(label);
}

void ZqField::setHint(const QString& hint)
{
    if (line_)
        line_->setPlaceholderText(hint);
    else
        box_->setPlaceholderText(hint);
}

void ZqField::setText(const QString& text)
{
    settingText_ = true;
    if (line_)
        line_->setText(text);
    else
        box_->setPlainText(text);
    settingText_ = false;
}

QString ZqField::text() const
{
    return line_ ? line_->text() : box_->toPlainText();
}

bool ZqField::hasFieldFocus() const
{
    return line_ ? line_->hasFocus() : box_->hasFocus();
}

bool ZqField::eventFilter(QObject* watched, QEvent* event)
{
    // The event is watched, not consumed, so the editor still handles it. update() schedules the
    // paint, which then asks hasFieldFocus() for the new state.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        frame_->update();
    return QWidget::eventFilter(watched, event);
}
