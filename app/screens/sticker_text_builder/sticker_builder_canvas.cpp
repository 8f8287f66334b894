/*
 * Draws the sticker editor and turns keys, pasted text and input method commits into edits of the
 * shared builder state. Edits change the end of the text and then call the owner's callback; no
 * edit path here calls update(), so the redraw after typing rests on that callback. Painting reads
 * the state afresh, fits the canvas into the widget, lets the sticker painter draw the text and
 * places the caret and placeholder from what it returns. Focus decides which editing marks appear.
 */
#include "app/screens/sticker_text_builder/sticker_builder_canvas.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/screens/sticker_text_builder/sticker_builder_state.h"
#include "app/screens/sticker_text_builder/sticker_text_painter.h"
#include "app/widgets/checker_painter.h"

namespace {

const QColor kCanvasTeal(0x00, 0x96, 0x88);

} // namespace

// Keeps a reference to the state, which must outlive this widget. The callback must hold a
// function, because edits call it without a check.
StickerBuilderCanvas::StickerBuilderCanvas(StickerBuilderState& state, std::function<void()> textChanged, QWidget* parent)
    : QWidget(parent), state_(state), textChanged_(std::move(textChanged))
{
    setObjectName(QStringLiteral("stickerBuilderCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute, composed text would not reach inputMethodEvent().
    setAttribute(Qt::WA_InputMethodEnabled);
    setMinimumSize(200, 120);
}

// A 500 by 500 sticker in an 832 by 432 widget has 800 by 400 free; the ratio 2 exceeds 1, so the
// canvas is 400 by 400 at (216, 16). An 800 by 300 sticker has ratio 2.67 and takes the full
// width.
QRectF StickerBuilderCanvas::canvasRect() const
{
    const QRectF free = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const double w = std::max(1, state_.stickerCanvasW), h = std::max(1, state_.stickerCanvasH);
    if (free.width() <= 0 || free.height() <= 0)
        return {};
    // Relatively wider free space: the canvas takes the full height, else the full width.
    QSizeF size = free.width() / free.height() > w / h ? QSizeF(free.height() * w / h, free.height())
                                                       : QSizeF(free.width(), free.width() * h / w);
    return {free.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

// The 400 pixel canvas above gives 0.8 for a 500 pixel sticker; an empty canvas gives 0.
double StickerBuilderCanvas::displayScale() const { return canvasRect().width() / std::max(1, state_.stickerCanvasW); }

void StickerBuilderCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xFF212121u));
    const QRectF canvas = canvasRect();
    if (canvas.isEmpty())
        return;
    const bool focused = hasFocus();
    // A soft shadow under the frame, and a teal glow while typing.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        // Six faint layers overlap, reaching 12 pixels out at first and 2 at last, so the shadow
        // darkens towards the frame.
        p.drawRoundedRect(canvas.translated(0, 4).adjusted(-i * 2, -i * 2, i * 2, i * 2), 6 + i * 2, 6 + i * 2);
    }
    if (focused) {
        p.setBrush(QColor(kCanvasTeal.red(), kCanvasTeal.green(), kCanvasTeal.blue(), 40));
        p.drawRoundedRect(canvas.adjusted(-6, -6, 6, 6), 10, 10);
    }
    QPainterPath clip;
    clip.addRoundedRect(canvas, 6, 6);
    p.save();
    p.setClipPath(clip);
    // Until restore() the origin is the canvas corner and the clip cuts at its rounded edge.
    p.translate(canvas.topLeft());
    if (state_.canvasMode() == StickerBuilderState::CanvasMode::none)
        CheckerPainter::twoColour(QColor(0xFFE0E0E0u), QColor(0xFFBDBDBDu)).paint(p, canvas.size().toSize() + QSize(1, 1));
    const StickerTextPainter::Drawn drawn = StickerTextPainter::paint(p, state_, canvas.size(), displayScale());
    // rightToLeft() therefore tells the direction as of the last paint.
    rightToLeft_ = drawn.rightToLeft;
    if (state_.text.isEmpty() && !focused) {
        const QString hint = QStringLiteral("☝  Tap to start typing");
        const QFontMetrics fm(font());
        const QRectF pill(QPointF(0, 0), QSizeF(fm.horizontalAdvance(hint) + 32, fm.height() + 16));
        const QRectF placed = pill.translated(QPointF(canvas.width(), canvas.height()) / 2 - pill.center());
        p.setPen(Qt::NoPen);
        // Dark enough that the white hint reads on the light squares of the see-through ground.
        p.setBrush(QColor(0, 0, 0, 170));
        p.drawRoundedRect(placed, 12, 12);
        p.setPen(Qt::white);
        p.drawText(placed, Qt::AlignCenter, hint);
    }
    if (focused) {
        if (state_.text.isEmpty()) {
            p.setPen(state_.canvasMode() == StickerBuilderState::CanvasMode::none ? QColor(0, 0, 0, 115) : QColor(255, 255, 255, 138));
            p.drawText(drawn.textBox, Qt::AlignCenter, QStringLiteral("Type here..."));
        }
        p.fillRect(QRectF(drawn.caretTop, QSizeF(2, drawn.caretHeight)), QColor::fromRgba(state_.textColor));
        const QString badge = QStringLiteral("✎ Editing");
        const QFontMetrics fm(font());
        const QRectF b(6, 6, fm.horizontalAdvance(badge) + 14, fm.height() + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kCanvasTeal.red(), kCanvasTeal.green(), kCanvasTeal.blue(), 200));
        p.drawRoundedRect(b, 6, 6);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, badge);
    }
    // The frame needs widget coordinates again, and the clip would cut off the outer half of its
    // stroke.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(focused ? QPen(QColor(kCanvasTeal.red(), kCanvasTeal.green(), kCanvasTeal.blue(), 150), 2) : QPen(QColor(255, 255, 255, 26), 1));
    p.drawRoundedRect(canvas, 6, 6);
}

void StickerBuilderCanvas::mousePressEvent(QMouseEvent* event)
{
    if (canvasRect().contains(event->position()) && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void StickerBuilderCanvas::insert(const QString& text)
{
    state_.text += text;
    textChanged_();
}

// Enter is tested before the printable check because its own text is a carriage return, which
// would fail there.
void StickerBuilderCanvas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insert(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace) {
        if (!state_.text.isEmpty()) {
            // A surrogate pair goes as one character.
            const qsizetype cut = state_.text.size() >= 2 && state_.text.back().isLowSurrogate() ? 2 : 1;
            // For "A" followed by an emoji of two UTF-16 units, this leaves "A" rather than half a
            // pair.
            state_.text.chop(cut);
            textChanged_();
        }
    } else if (event->matches(QKeySequence::Paste)) {
        insert(QApplication::clipboard()->text());
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        insert(event->text());
    } else {
        // The base class ignores the key so that a parent can use it; returning here keeps
        // accept() from undoing that.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StickerBuilderCanvas::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed is not stored; it enters the sticker when committed.
    if (!event->commitString().isEmpty())
        insert(event->commitString());
    event->accept();
}

QVariant StickerBuilderCanvas::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return true;
    if (query == Qt::ImSurroundingText)
        return state_.text;
    // Counted in UTF-16 units, and at the end because insert() appends there.
    if (query == Qt::ImCursorPosition)
        return int(state_.text.size());
    return QWidget::inputMethodQuery(query);
}

void StickerBuilderCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void StickerBuilderCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
