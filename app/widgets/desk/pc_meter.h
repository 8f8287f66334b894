#pragma once
// A mixer strip's level bar for one meter tag, on the desk's -60..0 dB mapping; empty
// while not live. It holds the level poll while shown and follows every poll.

#include "app/widgets/desk/desk_painter_view.h"
#include "app/widgets/desk/level_meter_hold.h"
#include "app/widgets/desk/pc_meter_painter.h"

#include <QString>

class PcMeter : public DeskPainterView<PcMeterPainter> {
public:
    PcMeter(QString tag, bool live, QWidget* parent = nullptr);

    QString tag() const { return tag_; }
    bool live() const { return live_; }
    // The lit fraction for the current levels.
    double fill() const;
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PcMeterPainter painterFor() const;

    QString tag_;
    bool live_;
    LevelMeterHold hold_;
};
