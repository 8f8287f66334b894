/*
 * Draws one source's level as a rounded bar, repainting whenever AudioLevels reports a change.
 * Show and hide events take and give back the hold on the shared poll, so a hidden bar does not
 * keep it running.
 */
#include "app/widgets/desk/level_bar.h"

#include "app/config/zq_colors.h"
#include "app/services/live/audio_levels.h"

#include <QPainter>
#include <QPainterPath>

LevelBar::LevelBar(QString tag, bool audioOn, QWidget* parent) : QWidget(parent), tag_(std::move(tag)), audioOn_(audioOn)
{
    setFixedSize(kWidth, kHeight);
    connect(&AudioLevels::instance(), &AudioLevels::changed, this, qOverload<>(&QWidget::update));
}

double LevelBar::level() const
{
    return audioOn_ ? LevelMeterHold::lenient(AudioLevels::instance().levelOf(tag_)) : 0.0;
}

// Both limits belong to the lower colour: exactly 0.6 is green and exactly 0.9 is amber.
QColor LevelBar::colorFor(double level, const QWidget* at)
{
    const ZqColors& c = ZqColors::of(at);
    if (level > 0.9)
        return QColor::fromRgba(c.red);
    if (level > 0.6)
        return QColor::fromRgba(c.amber);
    return QColor::fromRgba(kGreen);
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    QPainterPath track;
    track.addRoundedRect(all, kHeight / 2.0, kHeight / 2.0);
    p.fillPath(track, QColor(255, 255, 255, 40));
    const double shown = level();
    if (shown <= 0)
        return;
    // The clip keeps the square fill inside the track's round ends; a level of 0.5 fills 23 of the
    // 46 px.
    p.setClipPath(track);
    p.fillRect(QRectF(0, 0, all.width() * shown, all.height()), colorFor(shown, this));
}

void LevelBar::showEvent(QShowEvent* event)
{
    hold_.acquire();
    QWidget::showEvent(event);
}

void LevelBar::hideEvent(QHideEvent* event)
{
    hold_.release();
    QWidget::hideEvent(event);
}
