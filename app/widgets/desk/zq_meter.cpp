/*
 * Turns the current levels of a list of tags into one bar, handing a newly built painter to the
 * view each time AudioLevels reports a change. Showing and hiding the widget takes and gives back
 * the level hold.
 */
#include "app/widgets/desk/zq_meter.h"

#include "app/services/live/audio_levels.h"

#include <algorithm>

// The base is built with level 0 because tags_ and live_ are not set yet at that point; refresh()
// then puts in the real level.
ZqMeter::ZqMeter(QStringList tags, bool live, QWidget* parent)
    : DeskPainterView<ZqMeterPainter>(ZqMeterPainter(0, ZqColors::of(parent)), ZqMeterPainter::kHeight, parent)
    , tags_(std::move(tags))
    , live_(live)
{
    setObjectName(QStringLiteral("zqMeter.") + tags_.join(QLatin1Char(',')));
    refresh();
    connect(&AudioLevels::instance(), &AudioLevels::changed, this, [this] { refresh(); });
}

double ZqMeter::level() const
{
    if (!live_)
        return 0;
    double loudest = 0;
    for (const QString& tag : tags_)
        loudest = std::max(loudest, LevelMeterHold::lenient(AudioLevels::instance().levelOf(tag)));
    return loudest;
}

void ZqMeter::refresh()
{
    setPainter(ZqMeterPainter(level(), ZqColors::of(this)));
}

void ZqMeter::showEvent(QShowEvent* event)
{
    hold_.acquire();
    refresh();
    DeskPainterView<ZqMeterPainter>::showEvent(event);
}

void ZqMeter::hideEvent(QHideEvent* event)
{
    hold_.release();
    DeskPainterView<ZqMeterPainter>::hideEvent(event);
}
