#pragma once
// The Audio tab's segmented meter for the loudest of its tags, linear; empty while not
// live. It holds the level poll while shown and follows every poll.

#include "app/widgets/desk/desk_painter_view.h"
#include "app/widgets/desk/level_meter_hold.h"
#include "app/widgets/desk/zq_meter_painter.h"

#include <QStringList>

class ZqMeter : public DeskPainterView<ZqMeterPainter> {
public:
    ZqMeter(QStringList tags, bool live, QWidget* parent = nullptr);

    bool live() const { return live_; }
    double level() const;
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList tags_;
    bool live_;
    LevelMeterHold hold_;
};
