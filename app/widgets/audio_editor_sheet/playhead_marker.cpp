/*
 * Paints the cursor mark from back to front: the bar's glow, the bar, the dot's glow, the dot.
 * placeAt() and paintEvent() rely on the same side room, so the bar stays where the caller put it.
 */
#include "app/widgets/audio_editor_sheet/playhead_marker.h"

#include <QPainter>

#include <cmath>

#include "app/widgets/audio_editor_sheet/collapsed_waveform_painter.h"
#include "app/widgets/audio_editor_sheet/glow_cache.h"

namespace {
constexpr double kMarkerDotDiameter = 10;
constexpr double kMarkerDotRise = 2; // the dot reaches this far above the bar's top
constexpr double kMarkerTopRoom = 6;
} // namespace

PlayheadMarker::PlayheadMarker(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PlayheadMarker::placeAt(double barLeft, int height)
{
    // For barLeft 100 the widget starts at 84 and is 34 wide, so the bar, 16 pixels in, lands on
    // 100.
    setGeometry(int(std::lround(barLeft)) - kSideRoom, 0, kBarWidth + 2 * kSideRoom, height);
}

void PlayheadMarker::paintEvent(QPaintEvent*)
{
    const QColor red = QColor::fromRgba(CollapsedWaveformPainter::kSeamRed);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double centre = kSideRoom + kBarWidth / 2.0;
    // This gives 6 + 5 - 2 = 9. The dot's centre then falls at 9 - 2 + 5 = 12, so the dot spans 7
    // to 17 and overlaps the bar.
    const double barTop = kMarkerTopRoom + kMarkerDotDiameter / 2 - kMarkerDotRise;
    QColor glowRed = red;
    glowRed.setAlpha(120);
    const QImage& barGlow = GlowCache::verticalLine(glowRed, kBarWidth, 4);
    // Only the height is stretched; the glow keeps its own width, so its blur is not distorted.
    p.drawImage(QRectF(centre - barGlow.width() / 2.0, barTop, barGlow.width(), height() - barTop), barGlow);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawRoundedRect(QRectF(kSideRoom, barTop, kBarWidth, height() - barTop), 1, 1);
    const QPointF dot(centre, barTop - kMarkerDotRise + kMarkerDotDiameter / 2);
    glowRed.setAlpha(150);
    const QImage& dotGlow = GlowCache::disc(glowRed, kMarkerDotDiameter, 4);
    p.drawImage(QPointF(dot.x() - dotGlow.width() / 2.0, dot.y() - dotGlow.height() / 2.0), dotGlow);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(red);
    p.drawEllipse(dot, kMarkerDotDiameter / 2, kMarkerDotDiameter / 2);
}
