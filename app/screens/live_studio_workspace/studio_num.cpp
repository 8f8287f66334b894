/*
 * Implements a number field that turns typing, arrow buttons, arrow keys and the wheel into one
 * clamped number. Typed text goes through commit and steps go through stepBy; both end in set,
 * which updates the text and calls onChanged_. value_ changes only in setValue, so the owner has
 * to send the accepted number back. Until then, further changes are still compared with the old
 * value.
 */
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/widgets/panel_wheel.h"

#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_inner_edit.h"
#include "app/widgets/desk/zq_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

StudioNum::StudioNum(const ZqColors& c, double value, Range range, std::function<void(double)> onChanged,
                     QWidget* parent)
    : QWidget(parent), value_(value), range_(range), onChanged_(std::move(onChanged)), line_(new QLineEdit(this))
{
    PanelWheel::takesWheel(this);
    line_->setText(format(value_));
    line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Keys, focus changes and wheel turns over the text reach the line edit first, so they are
    // caught there by eventFilter.
    line_->installEventFilter(this);
    ZqInnerEdit::apply(line_, ZqText::font(12, 400), ZqText::color(c.text), ZqText::color(c.select));
    setStyleSheet(QStringLiteral("StudioNum{background:%1;border:1px solid %2;border-radius:4px;}"
                                 "QToolButton{border:none;background:transparent;padding:0;margin:0;border-radius:0;color:%3;}")
                      .arg(ZqText::color(c.control).name(), ZqText::color(c.border).name(),
                           ZqText::color(c.mutedInk).name()));
    // Without this attribute a QWidget subclass does not paint the background and border from its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    connect(line_, &QLineEdit::returnPressed, this, [this] { commit(); });

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(arrowButton(Qt::UpArrow, 1));
    arrows->addWidget(arrowButton(Qt::DownArrow, -1));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 1, 1);
    row->setSpacing(2);
    row->addWidget(line_, 1);
    row->addLayout(arrows);
    setFixedHeight(26);
}

QToolButton* StudioNum::arrowButton(Qt::ArrowType arrow, int direction)
{
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setFixedSize(14, 11);
    // The keyboard stays in the text while an arrow is clicked, so no FocusOut commit comes before
    // the step.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    connect(b, &QToolButton::clicked, this, [this, direction] {
        // clicked carries no modifiers, so the present state of Shift is asked for. Held buttons
        // repeat, and each repeat asks anew.
        stepBy(direction, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    });
    return b;
}

QString StudioNum::format(double v) const
{
    return QString::number(v, 'f', std::max(range_.decimals, 0));
}

QString StudioNum::text() const
{
    return line_->text();
}

std::optional<double> StudioNum::parse(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void StudioNum::setValue(double value)
{
    value_ = value;
    // Half-typed text is kept; a field whose number was taken with Return (still with
    // the keyboard) shows what comes next, an undo for one.
    if (!line_->hasFocus() || !line_->isModified())
        line_->setText(format(value_));
}

void StudioNum::commit()
{
    // A decimal comma is taken as a point: "1,5" commits 1.5. Text that still does not parse is
    // replaced by the current value and nothing is reported.
    const auto n = parse(line_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')));
    if (!n) {
        line_->setText(format(value_));
        return;
    }
    set(*n);
}

void StudioNum::set(double number)
{
    // The text shows the number rounded to the field's decimals, while the callback gets it
    // unrounded. setText also clears the modified flag, so leaving the field after Return does not
    // commit a second time.
    const double clamped = tolerantClamp(number, range_.min, range_.max);
    line_->setText(format(clamped));
    if (std::abs(clamped - value_) > 1e-9 && onChanged_)
        onChanged_(clamped);
}

// With 1.00 shown and a step of 0.05, one step down gives 0.95, or 0.50 with tenfold.
void StudioNum::stepBy(int direction, bool tenfold)
{
    // Steps start from what the field shows; a half-typed text that is no number starts
    // from the value instead.
    const double base = parse(line_->text()).value_or(value_);
    set(base + direction * range_.step * (tenfold ? 10.0 : 1.0));
}

bool StudioNum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == line_) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                stepBy(k->key() == Qt::Key_Up ? 1 : -1, k->modifiers() & Qt::ShiftModifier);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field commits only what was typed: clicking in and away after an
            // undo elsewhere must not put the undone number back.
            if (line_->isModified())
                commit();
        } else if (event->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StudioNum::wheelEvent(QWheelEvent* event)
{
    // Only the sign is used, so one event makes one step however far it scrolled. A wheel notch up
    // has angleDelta 120, which gives dy = -100 and a step up.
    const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() * 100.0 / 120.0 : -event->pixelDelta().y();
    if (dy != 0.0)
        stepBy(dy < 0 ? 1 : -1, event->modifiers() & Qt::ShiftModifier);
    // Accepted even without vertical movement, so the event does not travel on to the parent
    // widget.
    event->accept();
}
