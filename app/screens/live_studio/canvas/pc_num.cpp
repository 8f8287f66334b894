/*
 * A text field with two stacked arrows turns typing, clicks, keys and the wheel into numbers for
 * the owner's callback. Arrow clicks, the Up and Down keys and the wheel end in step(), while
 * Enter and focus loss end in commit(). Neither changes spec_.value; that happens when the owner
 * calls set(). While the field has focus its text may therefore run ahead of the value, and step()
 * counts from that text.
 */
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/widgets/panel_wheel.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_inner_edit.h"
#include "app/widgets/desk/zq_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace {
namespace pc_num_parts {

constexpr int kHeight = 24;
constexpr int kArrowW = 12;
constexpr int kLabelX = 4;

// The small bold caption inside the field ("X", "W", "°").
QFont labelFont(QFont font)
{
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

// One of the two arrows: a single step per click (no repeat while held), with the Shift
// the click itself carries.
class PcNumArrow : public QWidget {
public:
    PcNumArrow(PcNum& field, bool up) : QWidget(&field), field_(field), up_(up)
    {
        setObjectName(up ? QStringLiteral("pcNumUp") : QStringLiteral("pcNumDown"));
    }

protected:
    // Taking the press makes this arrow receive the release that follows and keeps the press from
    // reaching the field behind it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the arrow does nothing, so a click can be called off by sliding away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            field_.step(up_, event->modifiers() & Qt::ShiftModifier);
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZqColors& c = ZqColors::of(this);
        const QColor ink = QColor::fromRgba(field_.spec().on ? c.text : c.textMuted);
        const QPointF m = QRectF(rect()).center();
        QPainterPath tri;
        // The sign flips one shape: with d = -1 the flat side lies 1.75 below the centre and the
        // tip 2.25 above it, and with d = 1 it is the reverse.
        const double d = up_ ? -1 : 1;
        tri.moveTo(m.x() - 3.5, m.y() - 1.75 * d);
        tri.lineTo(m.x() + 3.5, m.y() - 1.75 * d);
        tri.lineTo(m.x(), m.y() + 2.25 * d);
        tri.closeSubpath();
        p.fillPath(tri, field_.spec().on ? ink : QColor(ink.red(), ink.green(), ink.blue(), 110));
    }

private:
    PcNum& field_;
    bool up_;
};

} // namespace pc_num_parts
} // namespace

namespace pnp = pc_num_parts;

PcNum::PcNum(QWidget* parent) : QWidget(parent)
{
    PanelWheel::takesWheel(this);
    setObjectName(QStringLiteral("pcNum"));
    setFixedHeight(pnp::kHeight);
    edit_ = new QLineEdit(this);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    const ZqColors& c = ZqColors::of(parent);
    ZqInnerEdit::apply(edit_, ZqText::font(11.5, 400), ZqText::color(c.text), ZqText::color(c.accent, 0.3));
    edit_->installEventFilter(this);
    // Enter commits; leaving the field commits too (focus-out in the filter).
    connect(edit_, &QLineEdit::returnPressed, this, [this] { commit(); });
    // Both arrows must exist before set() runs at the end, since it places and repaints them.
    up_ = new pnp::PcNumArrow(*this, true);
    down_ = new pnp::PcNumArrow(*this, false);
    set(spec_);
}

PcNum::~PcNum()
{
    // The field losing its focus as it goes must not report to an owner that may be gone.
    edit_->removeEventFilter(this);
    edit_->disconnect(this);
}

QSize PcNum::sizeHint() const
{
    return QSize(90, pnp::kHeight);
}

QString PcNum::fmt(double value, int decimals)
{
    return QString::number(value, 'f', std::max(decimals, 0));
}

std::optional<double> PcNum::parse(const QString& text, bool commas)
{
    QString t = text.trimmed();
    // A comma is a decimal point here, not a group mark: "1,5" gives 1.5, while "1,234.5" becomes
    // "1.234.5" and is refused.
    if (commas)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Qt reads "inf" and "nan" as numbers; a scene never stores them.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void PcNum::set(Spec spec)
{
    spec_ = std::move(spec);
    edit_->setReadOnly(!spec_.on);
    const Qt::CursorShape cursor = spec_.on ? Qt::PointingHandCursor : Qt::ArrowCursor;
    up_->setCursor(cursor);
    down_->setCursor(cursor);
    if (!edit_->hasFocus())
        edit_->setText(fmt(spec_.value, spec_.decimals));
    placeParts();
    update();
    up_->update();
    down_->update();
}

void PcNum::step(bool up, bool shift)
{
    if (!spec_.on)
        return;
    const double size = (shift ? 10.0 : 1.0) * (up ? 1 : -1);
    // Commas are not converted here, so with "1,5" typed the step starts from spec_.value. With
    // "12" typed over a value of 10, Shift and up give 22.
    const double base = parse(edit_->text(), false).value_or(spec_.value);
    const double next = base + size;
    // Written before the report, so that an unfocused field ends up showing what the owner sets
    // from onChange, such as a clamped value.
    edit_->setText(fmt(next, spec_.decimals));
    if (spec_.onChange)
        spec_.onChange(next);
}

void PcNum::commit()
{
    const std::optional<double> typed = parse(edit_->text(), true);
    // With a value of 10, "12,5" reports 12.5, while "10" or "abc" reports nothing and the text
    // goes back to the value. Enter followed by focus loss does not report twice once the owner
    // has taken the value.
    if (typed && spec_.on && std::abs(*typed - spec_.value) > 1e-9) {
        if (spec_.onChange)
            spec_.onChange(*typed);
        return;
    }
    edit_->setText(fmt(spec_.value, spec_.decimals));
}

bool PcNum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusOut) {
            commit();
            update();
        } else if (event->type() == QEvent::FocusIn) {
            update();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (spec_.on && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                step(key->key() == Qt::Key_Up, key->modifiers() & Qt::ShiftModifier);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PcNum::wheelEvent(QWheelEvent* event)
{
    // Disabled, the wheel belongs to the panel around it.
    if (!spec_.on) {
        event->ignore();
        return;
    }
    event->accept();
    // Each event makes one step whatever its distance; the pixel delta counts only when the angle
    // has no vertical part.
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    if (dy == 0)
        return;
    step(dy > 0, event->modifiers() & Qt::ShiftModifier);
}

void PcNum::resizeEvent(QResizeEvent*)
{
    placeParts();
}

int PcNum::labelWidth() const
{
    // As wide as the caption itself: a fixed column took the digits' room in the
    // narrowest panels.
    return spec_.label.isEmpty() ? 0 : QFontMetrics(pnp::labelFont(font())).horizontalAdvance(spec_.label) + 2;
}

// At 90 by 24 without a label the edit takes x 4 to 78 and the arrows the last 12 pixels, each 11
// high, which leaves a row free for the frame at the top and bottom.
void PcNum::placeParts()
{
    const int h = height();
    const int left = pnp::kLabelX + labelWidth();
    edit_->setGeometry(left, 0, std::max(width() - left - pnp::kArrowW, 0), h);
    up_->setGeometry(width() - pnp::kArrowW, 1, pnp::kArrowW, h / 2 - 1);
    down_->setGeometry(width() - pnp::kArrowW, h / 2, pnp::kArrowW, h / 2 - 1);
}

void PcNum::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZqColors& c = ZqColors::of(this);
    QPainterPath frame;
    // Half a pixel inward puts the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(frame, QColor::fromRgba(c.control));
    p.setPen(QPen(QColor::fromRgba(edit_->hasFocus() ? c.accent : c.border), 1));
    p.drawPath(frame);
    p.setFont(pnp::labelFont(font()));
    p.setPen(QColor::fromRgba(c.textMuted));
    p.drawText(QRectF(pnp::kLabelX, 0, labelWidth(), height()), Qt::AlignVCenter | Qt::AlignLeft, spec_.label);
}
