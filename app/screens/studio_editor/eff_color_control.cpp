/*
 * Draws a row of colour discs from TrackingEffectEditor's swatches and reports the one pressed.
 * Painting and hit testing share effSwatchRect, and sizeHint repeats its margins and gaps, so the
 * two must change together. A press stores the colour, schedules a repaint and then calls onPick.
 */
#include "app/screens/studio_editor/eff_color_control.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/screens/studio_editor/tracking_effect_editor.h"

namespace {

constexpr int kEffSwatch = 24;
constexpr int kEffSwatchGap = 6;

QRect effSwatchRect(int i)
{
    // Each step is 30 px, so disc 2 starts at x = 4 + 60 = 64.
    return {4 + i * (kEffSwatch + kEffSwatchGap), 4, kEffSwatch, kEffSwatch};
}

} // namespace

EffColorControl::EffColorControl(std::uint32_t selected, QWidget* parent)
    : QWidget(parent)
    , selected_(selected)
{
    setObjectName(QStringLiteral("effColorControl"));
    setMinimumSize(sizeHint());
}

QSize EffColorControl::sizeHint() const
{
    const int n = int(TrackingEffectEditor::swatches().size());
    // Seven swatches give 8 + 168 + 36 = 212 by 32 px.
    return {8 + n * kEffSwatch + (n - 1) * kEffSwatchGap, kEffSwatch + 8};
}

int EffColorControl::swatchAt(QPoint pos) const
{
    // The whole square cell counts as a hit, corners included; the gaps do not.
    for (int i = 0; i < int(TrackingEffectEditor::swatches().size()); ++i)
        if (effSwatchRect(i).contains(pos))
            return i;
    return -1;
}

void EffColorControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& colours = TrackingEffectEditor::swatches();
    for (int i = 0; i < int(colours.size()); ++i) {
        // The inset is half the 3 px ring, which keeps the ring inside its cell.
        const QRectF r = QRectF(effSwatchRect(i)).adjusted(1.5, 1.5, -1.5, -1.5);
        const bool on = colours[size_t(i)] == selected_;
        p.setBrush(QColor::fromRgba(colours[size_t(i)]));
        p.setPen(on ? QPen(QColor(0x21, 0x96, 0xF3), 3) : QPen(QColor(255, 255, 255, 60), 1));
        p.drawEllipse(r);
    }
}

void EffColorControl::mousePressEvent(QMouseEvent* e)
{
    const int i = swatchAt(e->position().toPoint());
    if (i < 0)
        return;
    selected_ = TrackingEffectEditor::swatches()[size_t(i)];
    update();
    if (onPick)
        onPick(selected_);
}
