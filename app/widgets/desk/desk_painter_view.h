#pragma once
// A fixed-height strip that draws one painter of the audio desk (ZqMeterPainter,
// PcMeterPainter, PcDbScale). The owner hands it a new painter on every level poll;
// the strip draws again only when the painter says it draws differently.

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <optional>

template<typename Painter>
class DeskPainterView : public QWidget {
public:
    DeskPainterView(Painter painter, double height, QWidget* parent = nullptr)
        : QWidget(parent), painter_(painter)
    {
        setFixedHeight(int(height + 0.5));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    // True when the new painter made the strip draw again.
    bool setPainter(const Painter& painter)
    {
        const bool changed = painter.shouldRepaint(painter_);
        painter_ = painter;
        if (changed)
            update();
        return changed;
    }
    const Painter& painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        painter_.paint(p, QSizeF(size()));
    }

private:
    Painter painter_;
};
