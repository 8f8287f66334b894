/*
 * Keeps a level bar in step with the shared AudioLevels. Its changed signal and each show lead to
 * refresh(), which builds a new painter from the current level and the look's colours and hands it
 * to the base view.
 */
#include "app/widgets/desk/pc_meter.h"

#include "app/config/zq_colors.h"
#include "app/services/live/audio_levels.h"

PcMeter::PcMeter(QString tag, bool live, QWidget* parent)
    : DeskPainterView<PcMeterPainter>(PcMeterPainter(0, 0, 0), PcMeterPainter::kHeight, parent)
    , tag_(std::move(tag))
    , live_(live)
{
    setObjectName(QStringLiteral("pcMeter.") + tag_);
    // Replaces the zero painter given to the base, since painterFor() needs tag_, live_ and the
    // constructed widget.
    setPainter(painterFor());
    connect(&AudioLevels::instance(), &AudioLevels::changed, this, [this] { refresh(); });
}

double PcMeter::fill() const
{
    const double level = live_ ? LevelMeterHold::lenient(AudioLevels::instance().levelOf(tag_)) : 0.0;
    return PcMeterPainter::fractionOf(level);
}

PcMeterPainter PcMeter::painterFor() const
{
    const ZqColors& c = ZqColors::of(this);
    return PcMeterPainter(fill(), c.well, c.green);
}

void PcMeter::refresh()
{
    setPainter(painterFor());
}

void PcMeter::showEvent(QShowEvent* event)
{
    hold_.acquire();
    // Shows the current level at once instead of waiting for the next changed signal.
    refresh();
    DeskPainterView<PcMeterPainter>::showEvent(event);
}

void PcMeter::hideEvent(QHideEvent* event)
{
    hold_.release();
    DeskPainterView<PcMeterPainter>::hideEvent(event);
}
