#pragma once
// The band at the top of the layout properties that arranges the selection group: the
// count of a group of two or more, the six alignments, even spacing for three or more
// and the drawing-order moves while the group holds a box or a text. Empty (no height)
// without an edited scene or a group; built again only when the group changed.

#include "app/utils/turn_once.h"

#include <QString>
#include <QWidget>

class PcLayout;
class QPainter;

class PcArrangeStrip : public QWidget {
public:
    // Which drawing each button carries, in the strip's order.
    enum class Glyph {
        alignLeft, alignCentre, alignRight, alignTop, alignMiddle, alignBottom,
        spreadAcross, spreadDown, front, forward, backward, back
    };

    explicit PcArrangeStrip(PcLayout& layout, QWidget* parent = nullptr);

    void refresh();
    static void paintGlyph(QPainter& p, Glyph glyph, double size, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString signature() const;
    void build();

    PcLayout& layout_;
    QWidget* body_ = nullptr;
    QString shown_;
    TurnOnce turn_;
};
