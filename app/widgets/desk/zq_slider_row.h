#pragma once

#include <QList>
#include <QWidget>

#include "app/widgets/desk/zq_icon.h"

class QSlider;

// A row of icon, label (92 px), slider and value text (46 px, right-aligned). While the
// slider is held, every move is reported through changed(); the release reports the
// last value through changeEnd(). A keyboard or wheel step (slider not held) reports
// both at once, so no change goes without its end. The slider shows the value clamped
// into min..max; with divisions it snaps to that many steps. The owner formats the
// value text and keeps min not above max.
class ZqSliderRow : public QWidget {
    Q_OBJECT
public:
    ZqSliderRow(const QString& label, double value, double min, double max, QWidget* parent = nullptr);

    void setValue(double value);
    void setRange(double min, double max);
    void setDivisions(int divisions);
    void setValueText(const QString& text);
    QString valueText() const { return valueText_; }
    void setIcon(const ZqIcon& icon);
    // Widens the label box of every row to the longest of their labels (never below the
    // standard 92 px), so a longer label is read whole and the sliders still line up.
    static void alignLabels(const QList<ZqSliderRow*>& rows);

    double value() const { return value_; }
    // The value the slider shows: value() clamped into min..max.
    double shownValue() const;
    QSlider* slider() const { return slider_; }

    QSize sizeHint() const override;

signals:
    void changed(double value);
    void changeEnd(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int steps() const;
    double valueAt(int position) const;
    void placeSlider();
    void syncSlider();

    QString label_;
    QString valueText_;
    ZqIcon icon_;
    double value_;
    double min_;
    double max_;
    int divisions_ = 0;
    int labelBox_;
    bool syncing_ = false;
    QSlider* slider_;
};
