#pragma once
// The work area's view tool bar: select, hand, the scroll-and-clock lock, zoom out, the
// zoom percentage with its menu, zoom in and fit. Buttons of 30 × 28 with 19 px glyphs;
// an active tool is filled with the accent at 14 % and outlined in it. Updated in place
// by refresh() on every build of the desk.

#include <QWidget>

class PcLayout;
class QAbstractButton;
class QMenu;
class QPainter;
class QRectF;

class PcViewTools : public QWidget {
public:
    static constexpr double kZoomStep = 1.25;

    explicit PcViewTools(PcLayout& layout, QWidget* parent = nullptr);

    void refresh();
    // The zoom as the label shows it ("100%").
    static QString zoomLabel(double zoom);
    QAbstractButton* tool(const QString& name) const;   // "select", "hand", "lock", "out", "zoom", "in", "fit"
    QMenu* zoomMenu() const { return zoomMenu_; }

private:
    QAbstractButton* addTool(const QString& name, const QString& tooltip, void (*glyph)(QPainter&, const QRectF&));
    void chooseZoom(double value);

    PcLayout& layout_;
    QMenu* zoomMenu_ = nullptr;
};
